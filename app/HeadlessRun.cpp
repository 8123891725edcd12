#include "app/HeadlessRun.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

namespace crowdrace {

std::int64_t FramesFor(double seconds) {
    if (!(seconds > 0)) return 1;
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

bool ModeRun::Follow(platform::World& world, bool autoplay) {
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
    if (!m->decided() && world.time.unscaledTime - enteredAt > limit) {
        stopped = "no result within its time limit of " + std::to_string(std::lround(limit)) + " s";
        platform::Log::Error("crowdrace: the {} has {}; the run stops", m->name(), stopped);
        return false;
    }
    return true;
}

nlohmann::json ModeRun::Block(const platform::World& world) const {
    nlohmann::json block = mode->Summary(world, false);
    if (!stopped.empty()) {
        block["result"] = "undecided";
        block["reason"] = stopped;
    }
    return block;
}

}  // namespace crowdrace
