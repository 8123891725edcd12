#pragma once
// A small world for tween tests: objects made in code, stepped with fixed 1/60 s frames.

#include "platform/core/World.h"
#include "platform/tween/TweenRunner.h"
#include "platform/tween/Tweens.h"

#include <functional>

namespace tweentest {

using namespace platform;

constexpr float kFrame = 1.0f / 60.0f;

/// Runs the test's code at the component's start and frame moments.
struct Script : Component {
    std::function<void()> start, frame;
    void OnStart() override {
        if (start) start();
    }
    void OnFrame() override {
        if (frame) frame();
    }
};

/// Game seconds since `since` (a world time read earlier).
inline double Since(const World& w, double since) { return w.time.time - since; }

/// Steps the world frame by frame, calling `each` after every frame, until `seconds` have passed.
inline void Step(World& w, float seconds, const std::function<void()>& each = {}) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
        w.Tick(kFrame);
        if (each) each();
    }
}

}  // namespace tweentest
