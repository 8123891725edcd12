#include "platform/core/Debug.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Debug::Debug(World& world) : world_(world) {}

void Debug::BeginFrame() {
    const double now = world_.time.unscaledTime;
    std::erase_if(lines_, [now](const DebugLine& l) { return l.until < now; });
}

void Debug::Keep(World& world, const Vector3& from, const Vector3& to, const Color& color, float seconds) {
    world.Module<Debug>().Add(from, to, color, seconds);
}

void Debug::SetDrawing(World& world, bool on) {
    if (!on && !world.FindModule<Debug>()) return;
    Debug& d = world.Module<Debug>();
    world.debugDrawing_ = on;
    if (!on) d.lines_.clear();
}

bool Debug::IsDrawing(const World& world) { return world.debugDrawing(); }

void Debug::Add(const Vector3& from, const Vector3& to, const Color& color, float seconds) {
    // A line through NaN would draw across the whole screen or not at all; neither helps anyone.
    if (!Finite(from) || !Finite(to)) return;
    if (lines_.size() >= kMaxLines) {
        if (!warnedFull_)
            Log::Warning(
                "debug drawing: {} lines are already shown; further lines are dropped until some "
                "expire",
                kMaxLines);
        warnedFull_ = true;
        return;
    }
    // A line of this frame lives until the next frame begins (its time is then past this one's).
    const double keep = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    lines_.push_back({from, to, color, world_.time.unscaledTime + keep});
}

}  // namespace platform
