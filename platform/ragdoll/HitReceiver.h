#pragma once
// HitReceiver: sits on each muscle of a puppet (its torso and hands) so that whatever strikes a
// collider can find the puppet it belongs to and knock it over.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Puppet;

class HitReceiver : public Component {
public:
    /// The puppet this muscle belongs to (the nearest one in the parents when left empty).
    Ref<Puppet> puppet;

    void OnCreate() override;
    /// Passes a hit on to the puppet: `unpin` how hard it loosens the pin (at least the puppet's
    /// knockOutUnpin makes it fall), `force` an impulse in newton-seconds at world `point`.
    void Hit(float unpin, const Vector3& force, const Vector3& point);

private:
    bool warned_ = false;
};

}  // namespace platform
