#pragma once
// Input: what the player's finger (or mouse) and keys did, as one snapshot per frame.
//
// The app feeds window events between frames; tests and bots script timed events. Both are
// applied at the start of the next frame (frame step 1), so every component of a frame reads
// the same pointer and axes.
//
// Coordinates. The app feeds window pixels with y measured from the TOP of the window, as the
// window system reports them. Everything the game reads (pointerPosition, scripted events, UI
// rectangles, the on-screen stick) is in screen pixels with the origin at the BOTTOM-left and y
// up, so dragging the finger up the screen is a positive y movement.

#include "platform/core/Math.h"
#include "platform/core/World.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Keys that drive the named axes.
enum class Key { Left, Right, Up, Down, A, D, W, S, Count };

enum class PointerPhase { Down, Move, Up };

class Input : public WorldModule {
public:
    /// Pointer id of the mouse's primary button; touches use their finger id (>= 0).
    static constexpr std::int64_t kMouse = -1;

    explicit Input(World& world);
    /// Before every other module: the frame's snapshot comes first.
    int Order() const override { return -1000; }
    void BeginFrame() override;

    // ---- read by the game (this frame's snapshot) ----
    /// The primary pointer (mouse button 0 or the first touch) went down this frame.
    bool GetPointerDown() const { return down_; }
    /// The primary pointer is held this frame (true on its down frame, false on its up frame).
    bool GetPointerHeld() const { return held_; }
    /// The primary pointer went up this frame.
    bool GetPointerUp() const { return up_; }
    /// The primary pointer's position in screen pixels (origin bottom-left, y up); the last
    /// known position while nothing touches.
    Vector2 pointerPosition() const { return position_; }
    /// Where the primary pointer went down (screen pixels), kept after it goes up.
    Vector2 pointerDownPosition() const { return downPosition_; }
    /// "Horizontal" or "Vertical", smoothed toward the raw value. [-1, 1]; 0 for other names.
    float GetAxis(std::string_view name) const;
    /// "Horizontal" or "Vertical" without smoothing. [-1, 1]
    float GetAxisRaw(std::string_view name) const;
    int screenWidth() const { return world_.screen.width; }
    int screenHeight() const { return world_.screen.height; }

    /// Units per second the smoothed axes move toward a pressed direction. [> 0]
    float axisSensitivity = 3;
    /// Units per second the smoothed axes fall back to 0 when released. [> 0]
    float axisGravity = 3;

    // ---- fed by the app (window pixels, y from the top), applied at the next frame ----
    void WindowPointer(PointerPhase phase, float x, float y, std::int64_t id = kMouse);
    void WindowKey(Key key, bool down);
    /// The window's size in pixels; written into world.screen at the next frame. [> 0]
    void WindowResized(int width, int height);

    // ---- scripted (tests and bots): screen pixels, y up; applied at the first frame whose
    // ---- unscaled world time reaches `time` (seconds)
    void ScriptPointer(PointerPhase phase, Vector2 screen, double time, std::int64_t id = kMouse);
    /// Down at `from` at `startTime`, a move every `step` seconds along the line, up at `to`
    /// `seconds` later.
    void ScriptDrag(Vector2 from, Vector2 to, double startTime, float seconds, float step = 1.0f / 60.0f);
    /// Holds the raw axis at `value` from `time` on (added to the keys, clamped to -1..1).
    void ScriptAxis(std::string_view axis, float value, double time);
    /// Scripted events not yet applied.
    std::size_t pendingScript() const { return script_.size(); }
    void ClearScript() { script_.clear(); }

private:
    enum class Kind { Pointer, Key, Resize, Axis };
    struct Event {
        Kind kind = Kind::Pointer;
        PointerPhase phase = PointerPhase::Move;
        Vector2 position{0};
        bool windowSpace = false;  // y from the top: flipped when applied
        std::int64_t id = kMouse;
        Key key = Key::Left;
        bool keyDown = false;
        int width = 0, height = 0;
        int axis = 0;  // 0 horizontal, 1 vertical
        float value = 0;
        double time = 0;
    };

    /// False when the event must wait for the next frame (the primary pointer already changed
    /// state this frame: a tap inside one frame still gives a down frame and an up frame).
    bool Apply(const Event& e);
    void Queue(Event e);
    float RawAxis(int axis) const;
    static int AxisIndex(std::string_view name);
    /// The axis index, or -1 after logging the unknown name once.
    int CheckedAxis(std::string_view name) const;

    World& world_;
    std::deque<Event> pending_;                 // from the app, in arrival order
    std::deque<Event> script_;                  // timed, in time order (stable)
    std::map<std::int64_t, Vector2> contacts_;  // fingers and the mouse button that are down
    std::int64_t primary_ = 0;
    bool hasPrimary_ = false;
    bool down_ = false, held_ = false, up_ = false;
    bool changedThisFrame_ = false;
    Vector2 position_{0};
    Vector2 downPosition_{0};
    std::array<bool, static_cast<int>(Key::Count)> keys_{};
    std::array<float, 2> scriptedAxis_{};
    std::array<float, 2> smoothed_{};
    bool warnedBadEvent_ = false;
    mutable std::vector<std::string> warnedAxes_;
};

}  // namespace platform
