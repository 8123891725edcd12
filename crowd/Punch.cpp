/*
 * Lands one hit per swing. The relay's event enables the component, which enables its trigger
 * colliders; the first rival stickman touching them is knocked over and pushed, the effects play,
 * and the component disables itself, taking the volume with it.
 */
#include "crowd/Punch.h"

#include "crowd/StickManController.h"
#include "crowd/TeamTags.h"
#include "kit/AnimEvent.h"
#include "platform/audio/Audio.h"
#include "platform/core/Asset.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

using namespace platform;

PLATFORM_COMPONENT(Punch) {
    type.Field("queueIndex", &Punch::queueIndex);
    type.Field("force", &Punch::force);
    type.Field("hitEfk", &Punch::hitEfk);
    type.Field("knockAway", &Punch::knockAway);
    type.Field("knockUp", &Punch::knockUp);
}

void Punch::OnCreate() {
    if (auto* relay = GetComponentInParent<Tovrin::Tool::AnimEvent>())
        relay->OnPunchSwitch.Subscribe(this, &Punch::OnClipSwitch);
}

void Punch::SwitchVolume(bool on) {
    // Solid colliders on the same object stay as they are, since only triggers follow the switch.
    for (Collider* c : sceneObject().GetComponents<Collider>())
        if (c->isTrigger) c->SetEnabled(on);
}

void Punch::OnTriggerBegin(Collider& other) {
    if (other.isTrigger) return;  // only solid bodies are hit, never sensing volumes
    SceneObject& victim = other.sceneObject();
    // Returning here or just below leaves the fist on, so touching something else does not use up
    // the swing.
    if (!TeamTags::IsRivalPuppetTag(victim.tag, queueIndex)) return;
    auto* stickman = victim.GetComponent<StickManController>();
    if (!stickman) return;
    stickman->GetHit(transform().up());
    if (RigidBody* body = other.attachedRigidbody(); body && !body->isKinematic) {
        Vector3 away = victim.transform().position() - transform().position();
        away.y = 0;
        // Fist and victim less than about 0.001 apart on the ground plane give no usable
        // direction; the hop then goes straight up instead of dividing by almost zero.
        away = math::SqrMagnitude(away) > 1e-6f ? math::Normalized(away) : Vector3(0);
        // A velocity change ignores mass. With 3 away and 4 up, every body gains a speed of 5.
        body->AddForce(away * knockAway + Vector3(0, knockUp, 0), ForceKind::VelocityChange);
    }
    if (hitEfk) {
        const Vector3 at = (transform().position() + victim.transform().position()) * 0.5f;
        if (SceneObject* flash = world().Instantiate(*hitEfk, nullptr)) flash->transform().SetPosition(at);
    }
    auto& audio = world().Module<Audio>();
    audio.Play("punch");
    if (queueIndex == TeamTags::kPlayerTeam) audio.Vibrate(0.06f, 0.7f);
    // One swing hits at most once; the clip switches the fist on again.
    SetEnabled(false);
}
