#include "app/ModeReplay.h"

#include "app/HeadlessRun.h"
#include "controllers/DeckPilot.h"
#include "crowd/StickPilot.h"
#include "formation/RunnerPilot.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"

#include <initializer_list>

using namespace platform;

namespace crowdrace {

namespace {

// The shown button that calls one of `methods`: what a player's tap would reach.
Button* ShownButton(World& world, std::initializer_list<const char*> methods) {
    for (Button* b : world.FindObjectsOfType<Button>())
        for (const char* m : methods)
            if (b->method == m && b->interactable && b->sceneObject().activeInHierarchy()) return b;
    return nullptr;
}

// The race's result screen restarts the level; the runner's and the arena's play again.
constexpr std::initializer_list<const char*> kReplay = {"Restart", "PlayAgain"};
// The race's main menu and the arena's start menu; the runner starts by itself.
constexpr std::initializer_list<const char*> kStart = {"StartGame", "StartRound"};

}  // namespace

ModeReplay::ModeReplay(World& world) : world_(world) {}

bool ModeReplay::PlayOne(ReplayRound& out) {
    out = {};
    // A fresh level has fresh pilots: the bots take them again each round.
    RunnerPilot::EngageAll(world_);
    StickPilot::EngageAll(world_);
    Tovrin::DeckPilot::EngageAll(world_);
    if (Button* start = ShownButton(world_, kStart)) start->Click();
    out.frames += PlayFrames(world_, FramesFor(300), [this] { return !ShownButton(world_, kReplay); });
    Button* again = ShownButton(world_, kReplay);
    out.decided = again != nullptr;
    if (!again) {
        Log::Error("mode replay: no result screen with a replay button after 300 s");
        return false;
    }
    out.frames += PlayFrames(world_, FramesFor(1.5));
    again = ShownButton(world_, kReplay);
    if (!again) {
        Log::Error("mode replay: the replay button went away before it was pressed");
        return false;
    }
    again->Click();
    out.frames +=
        PlayFrames(world_, FramesFor(10), [this] { return ShownButton(world_, kReplay) != nullptr; });
    if (ShownButton(world_, kReplay)) {
        Log::Error("mode replay: the level did not come back within 10 s of the replay button");
        return false;
    }
    // The level's loading routines finish and its menus come up.
    out.frames += PlayFrames(world_, FramesFor(0.5));
    // Headless, the sound module records every cue it would have played; a long session has no
    // use for the last round's.
    if (auto* audio = world_.FindModule<Audio>()) audio->ClearRecord();
    out.objects = world_.objectCount();
    return true;
}

}  // namespace crowdrace
