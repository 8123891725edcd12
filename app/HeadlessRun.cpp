/*
 * Plays a world in fixed frames and carries one bot-played round from its start into the next
 * scene. PlayFrames is the loop underneath: PlayRound hands it a condition asked after each tick,
 * first ModeRun::AfterFrame until the round ends, then a check on the scene loader's count until
 * it changes. ModeRun holds what these steps share: the mode, the moment its time limit counts
 * from and the reason for a stop. Follow has to run before the mode is read, since a scene load
 * may have replaced it.
 */
#include "app/HeadlessRun.h"

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

#include <algorithm>
#include <cmath>

namespace crowdrace {

std::int64_t FramesFor(double seconds) {
    // The negated test also catches NaN, which then gives one frame.
    if (!(seconds > 0)) return 1;
    // The float step is a hair over 1/60, so 0.5 s divides to just under 30: rounding gives 30
    // frames where truncation would give 29.
    return std::max<std::int64_t>(1, std::llround(seconds / kFixedStep));
}

std::int64_t PlayFrames(platform::World& world, std::int64_t frames, const std::function<bool()>& goOn) {
    std::int64_t played = 0;
    while (played < frames) {
        world.Tick(kFixedStep);
        ++played;
        // Asked once the tick is counted, so the frame that ends the run is in the total.
        if (goOn && !goOn()) break;
    }
    return played;
}

bool ModeRun::Follow(platform::World& world, bool autoplay) {
    // Without a new scene nothing is reset: the time limit keeps counting from the same moment.
    if (!mode.Follow()) return false;
    enteredAt = world.time.unscaledTime;
    stopped.clear();
    if (autoplay && mode) mode->Autoplay(world);
    return true;
}

bool ModeRun::AfterFrame(platform::World& world, bool untilResult) {
    Follow(world, autoplayEveryScene);
    platform::GameMode* m = mode.get();
    if (!m) return true;
    m->Frame(world);
    // A mode that can no longer decide says why, once, and the run ends undecided.
    if (std::string why = m->Stuck(world); !why.empty()) {
        platform::Log::Error("crowdrace: the {} cannot come to a result: {}; the run stops", m->name(), why);
        stopped = why;
        return false;
    }
    if (!untilResult) return true;
    if (m->Ended(world)) return false;
    const double limit = m->TimeLimit(world);
    // Only an undecided mode runs against the limit; a decided one plays on until Ended.
    if (!m->decided() && world.time.unscaledTime - enteredAt > limit) {
        stopped = "no result within its time limit of " + std::to_string(std::lround(limit)) + " s";
        platform::Log::Error("crowdrace: the {} has {}; the run stops", m->name(), stopped);
        return false;
    }
    return true;
}

nlohmann::json ModeRun::Block(const platform::World& world) const {
    // Needs a mode: the pointer is used untested.
    nlohmann::json block = mode->Summary(world, false);
    if (!stopped.empty()) {
        block["result"] = "undecided";
        block["reason"] = stopped;
    }
    return block;
}

bool PlayRound(platform::World& world, ModeRun& run, bool entered, const RoundEnd& end,
               const std::string& who, std::int64_t& frames,
               const std::function<void(platform::GameMode&)>& atResult) {
    namespace Log = platform::Log;
    auto& scenes = world.Module<platform::SceneLoader>();
    platform::GameMode* mode = run.mode.get();
    if (!mode) {
        Log::Error("{}: the scene has no game mode to play", who);
        return false;
    }
    // A fresh level has fresh pilots: the bot takes them again each round.
    if (!entered) run.enteredAt = world.time.unscaledTime;
    if (!mode->Autoplay(world)) {
        Log::Error("{}: the bot cannot start the {}", who, mode->name());
        return false;
    }
    // The hour (216000 frames) is an upper bound, whatever limit the mode sets.
    frames += PlayFrames(world, FramesFor(3600), [&] { return run.AfterFrame(world, true); });
    // A scene loaded during the round brought its own mode.
    mode = run.mode.get();
    if (!mode) {
        Log::Error("{}: the round left for a scene with no game mode", who);
        return false;
    }
    if (atResult) atResult(*mode);
    if (!mode->decided()) {
        Log::Error("{}: the {} has no result{}", who, mode->name(),
                   run.stopped.empty() ? "" : ": " + run.stopped);
        return false;
    }
    // Counted before the press, so a load made during the press itself is noticed too.
    const std::uint64_t loads = scenes.scenesLoaded();
    if (!(mode->*end.press)(world)) {
        Log::Error("{}: the {}'s result shows no button to {}", who, mode->name(), end.does);
        return false;
    }
    frames += PlayFrames(world, FramesFor(10), [&] { return scenes.scenesLoaded() == loads; });
    if (scenes.scenesLoaded() == loads) {
        Log::Error("{}: the next scene did not load within 10 s of the button to {}", who, end.does);
        return false;
    }
    if (end.settle > 0) frames += PlayFrames(world, end.settle);
    // Headless, the sound module records every cue it would have played; a long session has no
    // use for the last round's, and keeping them would grow without end.
    if (auto* audio = world.FindModule<platform::Audio>()) audio->ClearRecord();
    return true;
}

}  // namespace crowdrace
