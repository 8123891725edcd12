#pragma once
// Race after race in one world, the way a player plays them: Start on the main menu, the race
// with the autopilot on the player's stick, the result screen, then "Next level". Soak runs and
// their tests use it to see that a long session neither fails nor grows.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class World;
}

namespace crowdrace {

struct RaceOutcome {
    std::string level;
    int playerTotal = 0, rivalTotal = 0;
    /// The race reached its result.
    bool decided = false;
    /// Frames from Start to the next level's main menu.
    std::int64_t frames = 0;
};

class RaceSession {
public:
    /// A session over `world`, whose race scene is already loaded.
    explicit RaceSession(platform::World& world);
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;

    /// Presses Start, plays the race to its result (at most 300 s of frames), lets the result show
    /// for 1.5 s, presses "Next level" and waits until the next level is in. False, with a log
    /// line, when a step cannot be done (no button, no result, a level that did not load).
    bool PlayOne(RaceOutcome& out);

private:
    platform::World& world_;
    bool decided_ = false;
};

/// The process's resident memory. [bytes; 0 where it cannot be read]
std::size_t ResidentBytes();

}  // namespace crowdrace
