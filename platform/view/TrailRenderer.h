#pragma once
// TrailRenderer: a fading ribbon left behind a moving object (a thrown good, a running leader).

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <deque>

namespace platform {

class DrawList;

class TrailRenderer : public Component {
public:
    /// Seconds a point of the trail lasts. [> 0]
    float time = 0.5f;
    /// Width in metres at the object and at the tail. [>= 0]
    float startWidth = 0.3f;
    float endWidth = 0;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    /// Metres the object must move before the trail gets a new point. [> 0]
    float minVertexDistance = 0.1f;
    /// While off, the trail gets no new points and the old ones fade out.
    bool emitting = true;

    /// Drops every point at once (a good that was teleported back to its pool).
    void Clear() { points_.clear(); }
    int positionCount() const { return static_cast<int>(points_.size()); }
    /// Point `i`, the oldest first. [0, positionCount)
    Vector3 GetPosition(int i) const { return points_[static_cast<std::size_t>(i)].position; }

    /// Adds the object's place and drops expired points (the renderer calls it once a frame).
    void Sample(double now);
    /// Adds the ribbon, turned to face `eye`.
    void AddTo(DrawList& list, const Vector3& eye, double now) const;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    struct Point {
        Vector3 position;
        double born;
    };
    std::deque<Point> points_;
};

}  // namespace platform
