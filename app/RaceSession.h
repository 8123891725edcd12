#pragma once
// Round after round in one world, the way a player plays them, whatever the mode: the bot takes
// the player's side and presses start, the round plays to its result, the result shows, then the
// bot presses what goes on ("Next level", "Again", "Play again") and waits until the next scene
// is in. Soak runs and their tests use it to see that a long session neither fails nor grows.

#include "app/HeadlessRun.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class World;
}

namespace crowdrace {

struct RaceOutcome {
    std::string level;
    /// The scene's mode ("race", "runner"...).
    std::string mode;
    /// The round reached its result.
    bool decided = false;
    /// Frames from the start to the next scene's first frame.
    std::int64_t frames = 0;
    /// The mode's summary block for the round (without its time series) and its printed line.
    nlohmann::json result;
    std::string line;
};

class RaceSession {
public:
    /// A session over `world`, whose first scene is already loaded.
    explicit RaceSession(platform::World& world);
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;

    /// Plays one round to its result (within the mode's time limit), lets the result show, goes
    /// on and waits until the next scene is in. False, with a log line, when a step cannot be
    /// done (no mode, nothing to press, no result, a scene that did not load).
    bool PlayOne(RaceOutcome& out);

private:
    platform::World& world_;
    ModeRun run_;
};

/// The process's resident memory. [bytes; 0 where it cannot be read]
std::size_t ResidentBytes();

}  // namespace crowdrace
