#pragma once
// A shipped level loaded as the game loads it, on a phone-sized screen, with a finger that taps
// the controls by name and an ear on the null audio backend.

#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shipped {

using namespace platform;

inline constexpr float kFrame = 1.0f / 60.0f;

inline bool ProjectSettingsLoaded() {
    Resources::SetRoot(CROWD_ASSETS_DIR);
    return LoadGlobalProjectSettings();
}

struct ShippedRace {
    bool settings = ProjectSettingsLoaded();  // before the world, which takes them
    World world;

    explicit ShippedRace(const std::string& scene = "race1") {
        EXPECT_TRUE(settings);
        world.screen = {540, 960};
        world.Module<Input>();
        EXPECT_TRUE(world.Module<SceneLoader>().LoadScene(scene)) << scene;
        world.Tick(kFrame);
    }
    /// A finger down and up on the centre of the named control, one frame each.
    void Tap(const std::string& name) {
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
        for (const PlayedCue& c : world.FindModule<Audio>()->played())
            if (c.name == cue) out.push_back(c.time);
        return out;
    }
};

}  // namespace shipped
