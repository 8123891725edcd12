#pragma once
// A door of the level that opens when the countdown ends: two leaves that fall open by turning
// about an axis, or one door that slides along a world axis.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <array>

enum class ActivableType { Door_FallDown = 0, Door_Slide = 1 };
enum class AxisType { x_axis = 0, y_axis = 1, z_axis = 2 };

class Activable : public platform::Component {
public:
    ActivableType type = ActivableType::Door_FallDown;
    /// Degrees each leaf turns.
    float angle = 75;
    platform::Ref<platform::Transform> doorLeaf1;
    platform::Vector3 rotatePoint1{0};
    AxisType axis1 = AxisType::x_axis;
    platform::Ref<platform::Transform> doorLeaf2;
    platform::Vector3 rotatePoint2{0};
    AxisType axis2 = AxisType::x_axis;
    /// World units the sliding door moves.
    float distance = 5;
    platform::Ref<platform::Transform> door;
    AxisType axis3 = AxisType::x_axis;

    /// Told when the countdown starts; the base does nothing.
    virtual void OnStartActive() {}
    /// Never called by the countdown; the base does nothing.
    virtual void OnPerSecondActive() {}
    /// Told when the countdown reaches zero: the base opens the door over 1 s.
    virtual void OnDoneActive();

private:
    // Indexed by AxisType: right, up, forward.
    std::array<platform::Vector3, 3> axis{platform::Vector3(1, 0, 0), platform::Vector3(0, 1, 0),
                                          platform::Vector3(0, 0, 1)};
};
