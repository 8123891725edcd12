#pragma once
// OnScreenStick: the thumb stick the player steers the leader with. The element's own rectangle
// is where a press can start; the background shows the stick's ring and the handle the thumb.
//
// Readings: the handle's offset from the ring's centre divided by the handle range, so each of
// Horizontal() and Vertical() is in -1..1 and together they are never longer than 1 (a longer
// drag is cut back to length 1). Below the dead zone both read 0, and after the finger is lifted
// or the stick is switched off both read 0. Up the screen is +Vertical, right is +Horizontal.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiSystem.h"

namespace platform {

class RectTransform;

/// Fixed: the ring stays put. Floating: the ring jumps to where the finger lands and stays there
/// until it lifts. Dynamic: like floating, and the ring is dragged along when the finger goes
/// beyond the handle range.
enum class StickPlacement { Fixed, Floating, Dynamic };
enum class StickAxis { Both, Horizontal, Vertical };

class OnScreenStick : public Component, public PointerReceiver {
public:
    StickPlacement placement = StickPlacement::Fixed;
    /// Distance from the centre at full deflection, in canvas units (reference pixels). [> 0]
    float handleRange = 100;
    /// Deflections shorter than this (as a fraction of the range) read 0. [0, 1]
    float deadZone = 0;
    /// Which readings the stick gives; the other reads 0.
    StickAxis axisOptions = StickAxis::Both;
    /// Dynamic placement: deflection (in handle ranges) beyond which the ring follows. [>= 0]
    float moveThreshold = 1;
    /// The ring, under the stick's element; its centre is the stick's centre. May be empty
    /// (the element's own centre then).
    Ref<RectTransform> background;
    /// The thumb, under the ring; the stick moves it. May be empty.
    Ref<RectTransform> handle;

    void OnCreate() override;
    void OnStart() override;
    void OnDisabled() override;
    void OnPointerPress(Vector2 screen) override;
    void OnPointerDrag(Vector2 screen) override;
    void OnPointerRelease(Vector2 screen) override;

    /// [-1, 1]
    float Horizontal() const { return input_.x; }
    /// [-1, 1]
    float Vertical() const { return input_.y; }
    /// Both readings; length [0, 1].
    Vector2 Direction() const { return input_; }
    /// A finger holds the stick.
    bool isPressed() const { return pressed_; }

private:
    void Track(Vector2 screen);
    void Release();
    Vector2 RingCentre();

    Vector2 input_{0, 0};
    Vector2 centre_{0, 0};
    Vector2 restPosition_{0, 0};
    bool hasRest_ = false;
    bool pressed_ = false;
    bool warnedRange_ = false;
};

}  // namespace platform
