#pragma once
// A shipped scene loaded as the game loads it, in the shared test world: by default on a
// phone-sized screen with the input module ahead of the scene and one frame run, with a finger
// that taps the controls by name and an ear on the null audio backend.
//
//   ShippedScene race;                                        // race1, as the window shows it
//   ShippedScene golden("race2", ShippedScene::Setup::Bare, 7);  // the bare world, seeded

#include "platform/audio/Audio.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ShippedScene : GameTestWorld {
    enum class Setup {
        /// A 540 x 960 screen and the input module first, as in the game's window, and one frame
        /// run after the load.
        Phone,
        /// The scene loaded into the world as it is.
        Bare,
    };

    /// `seed`, when given, seeds the world's random numbers before the scene loads.
    explicit ShippedScene(const std::string& scene = "race1", Setup setup = Setup::Phone,
                          std::optional<std::uint64_t> seed = std::nullopt) {
        const bool phone = setup == Setup::Phone;
        if (seed) world.random.SetSeed(*seed);
        if (phone) {
            world.screen = {540, 960};
            world.Module<platform::Input>();
        }
        loaded = world.Module<platform::SceneLoader>().LoadScene(scene);
        EXPECT_TRUE(loaded) << scene;
        if (phone) world.Tick(kFrame);
    }
    /// Whether the scene loaded.
    bool loaded = false;

    /// A finger down and up on the centre of the named control, one frame each.
    void Tap(const std::string& name) {
        using namespace platform;
        SceneObject* control = world.Find(name);
        ASSERT_TRUE(control && control->activeInHierarchy()) << name;
        const Rect r = control->GetComponent<RectTransform>()->screenRect();
        const Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        world.Module<Input>().ScriptPointer(PointerPhase::Down, centre, world.time.unscaledTime);
        world.Tick(kFrame);
        world.Module<Input>().ScriptPointer(PointerPhase::Up, centre, world.time.unscaledTime);
        world.Tick(kFrame);
    }
    /// The world times at which the cue was heard.
    std::vector<double> TimesOf(const std::string& cue) const {
        std::vector<double> out;
        for (const platform::PlayedCue& c : world.FindModule<platform::Audio>()->played())
            if (c.name == cue) out.push_back(c.time);
        return out;
    }
};
