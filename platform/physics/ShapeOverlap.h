#pragma once
// Exact overlap tests between world-space collider shapes, for trigger volumes and sphere queries.
// Spheres and capsules are both "a segment with a radius" (a sphere's segment is one point).

#include "platform/physics/Collider.h"

namespace platform::physics_detail {

/// Squared distance between segments [p0, p1] and [q0, q1].
float SegmentSegmentDistanceSq(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1);
/// Squared distance from a point to a box (0 inside).
float PointBoxDistanceSq(const Vector3& p, const ColliderShape& box);
/// Squared distance from a segment to a box (0 when it touches or enters it).
float SegmentBoxDistanceSq(const Vector3& a, const Vector3& b, const ColliderShape& box);
/// Separating-axis test of two oriented boxes.
bool BoxesOverlap(const ColliderShape& a, const ColliderShape& b);
/// True when the two shapes share any point.
bool ShapesOverlap(const ColliderShape& a, const ColliderShape& b);
/// Where a ray from `origin` along the unit `dir` first enters the shape within `maxDistance`:
/// false when it misses or starts inside (a ray from within a collider does not see it).
bool RayShape(const ColliderShape& shape, const Vector3& origin, const Vector3& dir, float maxDistance,
              float& distance, Vector3& normal);
/// True when the bounds of the two shapes overlap.
inline bool BoundsOverlap(const ColliderShape& a, const ColliderShape& b) {
    return a.boundsMin.x <= b.boundsMax.x && b.boundsMin.x <= a.boundsMax.x &&
           a.boundsMin.y <= b.boundsMax.y && b.boundsMin.y <= a.boundsMax.y &&
           a.boundsMin.z <= b.boundsMax.z && b.boundsMin.z <= a.boundsMax.z;
}

}  // namespace platform::physics_detail
