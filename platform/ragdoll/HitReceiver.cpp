/*
 * Forwards a hit on one body part to the puppet resolved at creation, and does nothing but warn
 * when there is none.
 */
#include "platform/ragdoll/HitReceiver.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ragdoll/Puppet.h"

namespace platform {

PLATFORM_COMPONENT(HitReceiver) { type.Field("puppet", &HitReceiver::puppet); }

void HitReceiver::OnCreate() {
    if (!puppet) puppet = Ref<Puppet>(GetComponentInParent<Puppet>());
}

void HitReceiver::Hit(float unpin, const Vector3& force, const Vector3& point) {
    if (Puppet* p = puppet.Get()) {
        p->Hit(unpin, force, point);
        return;
    }
    // The flag stays set, so repeated hits without a puppet log one line per receiver.
    if (!warned_) {
        warned_ = true;
        Log::Warning("{}: field 'puppet': no puppet to pass the hit on to", DebugName());
    }
}

}  // namespace platform
