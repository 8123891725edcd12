#pragma once
// A "+value" label over a car: it climbs at a steady speed and fades out before it goes. A label
// that appears under others still close above it lifts them clear, so labels that come in close
// together stay one above the other instead of covering one another.

#include "platform/core/Component.h"

class RisingLabel : public platform::Component {
public:
    /// Seconds before the label removes itself. [> 0]
    float lifetime = 1.0f;
    /// Climbing speed, in its parent's units per second. [>= 0]
    float speed = 420;
    /// Least height between the bottoms of two labels under the same parent. [>= 0]
    float clearance = 80;
    /// Fades out over the second half of its life (its texts and pictures, its children's too).
    bool fade = true;

    /// Lifts the labels above this one under the same parent to a clearance apart (called as the
    /// label is placed, so no frame shows them covering one another; its start does it too).
    void MakeRoom();

    void OnStart() override;
    void OnFrame() override;
};
