/*
 * Turns a play time into a number of fixed frames and ticks a world through them.
 */
#include "app/HeadlessRun.h"

#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

namespace crowdrace {

std::int64_t FramesFor(double seconds) {
    if (!(seconds > 0)) return 1;
    // With the float step, ten seconds come to about 599.99997 frames; truncating would lose one.
    return std::max<std::int64_t>(1, std::llround(seconds / kFixedStep));
}

std::int64_t PlayFrames(platform::World& world, std::int64_t frames, const std::function<bool()>& goOn) {
    std::int64_t played = 0;
    while (played < frames) {
        world.Tick(kFixedStep);
        ++played;
        if (goOn && !goOn()) break;
    }
    return played;
}

}  // namespace crowdrace
