#pragma once
// One mode's round played again and again in one world, the way a player who keeps tapping
// "Play again" (the race) or "Again" (the runner, the arena) plays it: the bots take the player's
// side, the round plays to its result screen, the result shows, the replay button is pressed and
// the level comes back. Soak runs and their tests use it to see that replaying neither fails nor
// grows.

#include "app/HeadlessRun.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class World;
}

namespace crowdrace {

struct ReplayRound {
    /// The round's result screen came up.
    bool decided = false;
    /// Frames from the round's start to the next round's first frame.
    std::int64_t frames = 0;
    /// Objects in the world once the next round is in.
    std::size_t objects = 0;
};

class ModeReplay {
public:
    /// Replays over `world`, whose scene (a race level, the runner, the arena) is already loaded.
    explicit ModeReplay(platform::World& world);
    ModeReplay(const ModeReplay&) = delete;
    ModeReplay& operator=(const ModeReplay&) = delete;

    /// The scene's mode's bot takes the player's side and starts, the round plays to its result
    /// (within the mode's time limit) and shows it for a moment, the bot presses the replay button
    /// and waits until the level is back (at most 10 s). False, with a log line, when a step
    /// cannot be done.
    bool PlayOne(ReplayRound& out);

private:
    platform::World& world_;
    ModeRun run_;
};

}  // namespace crowdrace
