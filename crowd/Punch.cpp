#include "crowd/Punch.h"

#include "crowd/StickManController.h"
#include "crowd/TeamTags.h"
#include "platform/audio/Audio.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"

using namespace platform;

PLATFORM_COMPONENT(Punch) {
    type.Field("queueIndex", &Punch::queueIndex);
    type.Field("force", &Punch::force);
}

void Punch::SwitchVolume(bool on) {
    for (Collider* c : sceneObject().GetComponents<Collider>())
        if (c->isTrigger) c->SetEnabled(on);
}

void Punch::OnTriggerBegin(Collider& other) {
    if (other.isTrigger) return;  // only solid bodies are hit, never sensing volumes
    SceneObject& victim = other.sceneObject();
    if (!TeamTags::IsRivalPuppetTag(victim.tag, queueIndex)) return;
    auto* stickman = victim.GetComponent<StickManController>();
    if (!stickman) return;
    stickman->GetHit(transform().up());
    auto& audio = world().Module<Audio>();
    audio.Play("punch");
    if (queueIndex == TeamTags::kPlayerTeam) audio.Vibrate(0.06f, 0.7f);
    // One swing hits at most once; the clip switches the fist on again.
    SetEnabled(false);
}
