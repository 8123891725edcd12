/*
 * Opens a door through one-second tweens when OnDoneActive is called. The type field picks the
 * path: a sliding door moves along one world axis, a falling one turns its two leaves by opposite
 * angles. Targets are worked out from the pose at the moment of the call, so a repeated call goes
 * on from there.
 */
#include "game/Activable.h"

#include "platform/core/SceneObject.h"
#include "platform/tween/Tweens.h"

using namespace platform;

PLATFORM_ENUM(ActivableType, {"Door_FallDown", 0}, {"Door_Slide", 1});
PLATFORM_ENUM(AxisType, {"x_axis", 0}, {"y_axis", 1}, {"z_axis", 2});

PLATFORM_COMPONENT(Activable) {
    type.Field("type", &Activable::type);
    type.Field("angle", &Activable::angle);
    type.Field("doorLeaf1", &Activable::doorLeaf1);
    type.Field("rotatePoint1", &Activable::rotatePoint1);
    type.Field("axis1", &Activable::axis1);
    type.Field("doorLeaf2", &Activable::doorLeaf2);
    type.Field("rotatePoint2", &Activable::rotatePoint2);
    type.Field("axis2", &Activable::axis2);
    type.Field("distance", &Activable::distance);
    type.Field("door", &Activable::door);
    type.Field("axis3", &Activable::axis3);
    type.Method("OnStartActive", &Activable::OnStartActive);
    type.Method("OnDoneActive", &Activable::OnDoneActive);
}

namespace {
bool ValidAxis(AxisType a) { return a == AxisType::x_axis || a == AxisType::y_axis || a == AxisType::z_axis; }
}  // namespace

void Activable::OnDoneActive() {
    if (type == ActivableType::Door_Slide) {
        if (!ValidAxis(axis3)) return;
        Transform& d = *door;
        const Vector3 p = d.position();
        switch (axis3) {
            // Just the chosen coordinate is tweened: from x = 2 with distance 5 the door ends at x
            // = 7, and a negative distance slides it the other way.
            case AxisType::x_axis: Tweens::MoveAxis(d, Tweens::Axis::X, p.x + distance, 1); break;
            case AxisType::y_axis: Tweens::MoveAxis(d, Tweens::Axis::Y, p.y + distance, 1); break;
            case AxisType::z_axis: Tweens::MoveAxis(d, Tweens::Axis::Z, p.z + distance, 1); break;
        }
        return;
    }
    if (type != ActivableType::Door_FallDown) return;
    // An axis outside the enumeration leaves that leaf where it is instead of reading past the
    // table of axes.
    if (ValidAxis(axis1)) {
        Transform& leaf = *doorLeaf1;
        // Added to the leaf's local angles one by one: (0, 90, 0) with the x axis and 75 gives
        // (75, 90, 0).
        Tweens::TurnLocal(leaf, leaf.localEulerAngles() + axis[static_cast<int>(axis1)] * angle, 1);
    }
    if (ValidAxis(axis2)) {
        Transform& leaf = *doorLeaf2;
        // The minus sign mirrors the first leaf: the same start gives (-75, 90, 0).
        Tweens::TurnLocal(leaf, leaf.localEulerAngles() + axis[static_cast<int>(axis2)] * -angle, 1);
    }
}
