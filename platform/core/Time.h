#pragma once
// The world's clocks. Only the app reads the wall clock; everything else reads these.

#include <cstdint>

namespace platform {

struct Time {
    /// Scaled seconds of the current frame (the physics step inside physics-step moments). [>= 0]
    float deltaTime = 0;
    /// Seconds of the current frame, ignoring the time scale. [>= 0]
    float unscaledDeltaTime = 0;
    /// Scaled seconds per physics step. [> 0]
    float fixedDeltaTime = 0.02f;
    /// Multiplier from real to game time; 0 freezes scaled time. [>= 0]
    float timeScale = 1;
    /// Scaled seconds since the world started, at the start of the current frame.
    double time = 0;
    /// Unscaled seconds since the world started.
    double unscaledTime = 0;
    /// Scaled time of the current or last physics step.
    double fixedTime = 0;
    /// Frames ticked so far (the first frame is 1 while it runs).
    std::int64_t frameCount = 0;
    /// True while physics-step moments run.
    bool inPhysicsStep = false;
};

/// The screen (or window) the game draws to, in pixels. The app sets it; headless runs keep the
/// phone-portrait default.
struct Screen {
    int width = 1080;
    int height = 1920;
};

}  // namespace platform
