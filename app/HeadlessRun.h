#pragma once
// How long a headless run plays. It counts fixed frames, never game time: an animation event may
// stop the game's clock (time scale 0), and a run asked for ten seconds still ends after ten
// seconds' worth of frames.

#include <cstdint>
#include <functional>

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

}  // namespace crowdrace
