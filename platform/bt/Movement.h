#pragma once
// What computer-driven characters notice: the sight and hearing tests their tasks use to find a
// target (a rival searching an area, a deck carrier looking for items).

#include "platform/core/Math.h"

#include <cstdint>

namespace platform {

class SceneObject;
class Transform;

namespace movement {

/// The active object on `objectLayerMask` that `viewer` sees: within `viewDistance` of its eye
/// (`eyeOffset` in the viewer's own space), within half of `fieldOfViewAngle` (degrees, full
/// cone) of its forward direction, with nothing solid between; the smallest angle wins.
/// nullptr when none. Objects are found by their colliders; the viewer's own are ignored.
SceneObject* WithinSight(const Transform& viewer, const Vector3& eyeOffset, float fieldOfViewAngle,
                         float viewDistance, std::uint32_t objectLayerMask);

/// True when nothing solid (other than the viewer's and the target's own colliders) lies on the
/// straight line from `eye` to `target`'s position.
bool LineOfSight(const Transform& viewer, const Vector3& eye, const SceneObject& target);

/// The active object on `objectLayerMask` whose playing audio emitter is heard loudest at the
/// listener's ear (`earOffset` in its own space), within `hearingRadius` and above
/// `audibilityThreshold` (0..1, after the emitter's linear fall-off); nullptr when none.
SceneObject* WithinHearingRange(const Transform& listener, const Vector3& earOffset, float hearingRadius,
                                float audibilityThreshold, std::uint32_t objectLayerMask);

}  // namespace movement
}  // namespace platform
