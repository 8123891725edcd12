#pragma once
// Debug: lines a developer sees over the level while looking into it (view rays, aim lines), drawn
// only while the world's debug drawing is on (the app's --debug-draw). With it off a call returns
// at once and keeps nothing, so game code may leave its debug lines in.
//
//   Debug::DrawLine(world(), from, to, Color::Red(), 50);
//   Debug::DrawRay(world(), ray.origin, ray.direction * 10.0f, Color::Red(), 50);
//
// Lines last `seconds` of unscaled time (a paused race keeps them), 0 meaning this frame only.

#include "platform/core/Math.h"
#include "platform/core/World.h"

#include <cstddef>
#include <vector>

namespace platform {

/// One line kept for drawing, world space.
struct DebugLine {
    Vector3 from{0};
    Vector3 to{0};
    Color color;
    /// Unscaled world time after which it is gone.
    double until = 0;
};

class Debug : public WorldModule {
public:
    /// Lines kept at once; more are refused (logged once) so a line drawn every frame for a long
    /// time cannot eat the memory.
    static constexpr std::size_t kMaxLines = 65536;

    explicit Debug(World& world);
    /// First in the frame: lines whose time is over go before anything draws new ones.
    int Order() const override { return -2000; }
    void BeginFrame() override;

    /// A line from `from` to `to` (world metres) shown for `seconds` of unscaled time [>= 0; 0 this
    /// frame only]; nothing while debug drawing is off in `world`.
    static void DrawLine(World& world, const Vector3& from, const Vector3& to,
                         const Color& color = Color::White(), float seconds = 0) {
        if (world.debugDrawing()) Keep(world, from, to, color, seconds);
    }
    /// A line from `origin` to `origin + direction` (the direction's length is the line's).
    static void DrawRay(World& world, const Vector3& origin, const Vector3& direction,
                        const Color& color = Color::White(), float seconds = 0) {
        if (world.debugDrawing()) Keep(world, origin, origin + direction, color, seconds);
    }
    /// Turns debug drawing on or off for `world`; turning it off forgets every kept line.
    static void SetDrawing(World& world, bool on);
    static bool IsDrawing(const World& world);

    /// The lines still shown, oldest first.
    const std::vector<DebugLine>& lines() const { return lines_; }

private:
    static void Keep(World& world, const Vector3& from, const Vector3& to, const Color& color, float seconds);
    void Add(const Vector3& from, const Vector3& to, const Color& color, float seconds);

    World& world_;
    bool warnedFull_ = false;
    std::vector<DebugLine> lines_;
};

}  // namespace platform
