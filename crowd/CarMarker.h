#pragma once
// The marker that finds the player's car: while the car is off the screen, a badge sits at the
// screen's edge on the line from the centre toward the car, its arrow pointing the way; once the
// car is in view the badge goes.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Image;
class RectTransform;
}  // namespace platform

class CarMarker : public platform::Component {
public:
    /// What the marker points at (the player's car).
    platform::Ref<platform::Transform> car;
    /// The badge on a screen canvas, anchored at the canvas's bottom-left corner; hidden while
    /// the car shows.
    platform::Ref<platform::RectTransform> badge;
    /// The badge's arrow; its picture is "textures/ui/arrow<k>.png", k = 0 (up) .. 7, clockwise.
    platform::Ref<platform::Image> arrow;
    /// Height over the car's origin of the point that must be on the screen. [m]
    float height = 1.5f;
    /// Gap between the badge's centre and the screen's edge. [canvas units >= 0]
    float margin = 90;
    /// Band at the top of the screen kept clear for the countdown and scores. [canvas units >= 0]
    float topBand = 480;

    void OnFrame() override;

    /// The arrow's direction k (0 up .. 7, clockwise) last shown; -1 while hidden.
    int direction() const { return direction_; }

private:
    int direction_ = -1;
};
