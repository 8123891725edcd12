#pragma once
// How long a headless run plays. It counts fixed frames, never game time: an animation event may
// stop the game's clock (time scale 0), and a run asked for ten seconds still ends after ten
// seconds' worth of frames.

#include "platform/data/GameMode.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class World;
}

namespace crowdrace {

/// Every headless frame lasts this long. [s]
inline constexpr float kFixedStep = 1.0f / 60.0f;

/// Frames that make up `seconds` of a headless run (at least 1). [seconds > 0]
std::int64_t FramesFor(double seconds);

/// Ticks `world` up to `frames` times at kFixedStep; after each frame `goOn` says whether to
/// continue (an empty one always does). Returns the frames ticked.
std::int64_t PlayFrames(platform::World& world, std::int64_t frames, const std::function<bool()>& goOn = {});

/// The mode of the loaded scene, followed across scene loads, and why the run stopped without its
/// result when it did.
struct ModeRun {
    explicit ModeRun(platform::World& world) : mode(world) {}
    platform::PlayedMode mode;
    /// When the mode took up its scene. [unscaled s]
    double enteredAt = 0;
    /// Why the mode could not come to its result; empty when it could.
    std::string stopped;
    /// Each round of a --races session.
    nlohmann::json rounds = nlohmann::json::array();
    /// The bot plays every scene that loads during the run (a headless --autoplay run), not only
    /// the ones Follow is told to.
    bool autoplayEveryScene = false;

    /// Takes up a scene loaded since the last call; the bot plays it when `autoplay`. True when
    /// a scene was loaded.
    bool Follow(platform::World& world, bool autoplay);
    /// The mode's end rule after a frame: false once the run should stop. A scene loaded during
    /// the frame is followed first (its mode is the one asked). A mode that can no
    /// longer decide (Stuck) or has no result within its time limit stops the run with one error
    /// line and `stopped` set; with `untilResult` the run also stops once the mode's result has
    /// shown (Ended). Without a mode the run goes on.
    bool AfterFrame(platform::World& world, bool untilResult);
    /// The mode's summary block, "undecided" with the reason when the run stopped without a result.
    nlohmann::json Block(const platform::World& world) const;
};

/// What a round's result screen is left by: the button the bot presses there and how long the
/// next scene plays before the round counts as over.
struct RoundEnd {
    /// Presses the button; false when the result shows none.
    bool (platform::GameMode::*press)(platform::World&);
    /// What the button does, for the log ("go on", "play again").
    const char* does;
    /// Frames played once the next scene is in (its loading routines and menus). [>= 0]
    std::int64_t settle;
};

/// One round of the mode `run` follows, `run.Follow` having been called for the scene (`entered`
/// is what it returned): the bot takes the player's side and starts, the round plays to its result
/// (within the mode's time limit), `atResult` reads the mode that decided, the bot presses `end`'s
/// button and the round waits until the next scene is in (at most 10 s) and `end.settle` frames
/// more; the sound module's record of cues is cleared. `frames` gains every frame played; `who`
/// heads the log lines. False, with a log line, when a step cannot be done.
bool PlayRound(platform::World& world, ModeRun& run, bool entered, const RoundEnd& end,
               const std::string& who, std::int64_t& frames,
               const std::function<void(platform::GameMode&)>& atResult = {});

}  // namespace crowdrace
