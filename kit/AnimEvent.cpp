/*
 * Carries out the small actions that animation clips trigger by name, on this object's own
 * animator or on the props in items. Calls that take an index go through Item first, so a bad
 * index is logged and changes nothing. The animator is found once at creation and used by the
 * trigger and root motion calls and by the optional delayed trigger set up at start. The remaining
 * calls raise events for listeners, stop the clock or destroy the object, and keep no state here.
 */
#include "kit/AnimEvent.h"

#include "platform/anim/Animator.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/Tweens.h"

using namespace platform;
using Tovrin::Tool::AnimEvent;

// Clips reach these methods through the quoted names, so a name must keep its exact spelling even
// when the C++ method is renamed.
PLATFORM_COMPONENT(AnimEvent) {
    type.Field("isAuto", &AnimEvent::isAuto);
    type.Field("delay", &AnimEvent::delay);
    type.Field("autoTrigger", &AnimEvent::autoTrigger);
    type.Field("items", &AnimEvent::items);
    type.Field("bindTarget", &AnimEvent::bindTarget);
    type.Field("offset", &AnimEvent::offset);
    type.Method("AE_SetTrigger", &AnimEvent::AE_SetTrigger);
    type.Method("AE_TriggerPoint", &AnimEvent::AE_TriggerPoint);
    type.Method("AE_TriggerPointWithStr", &AnimEvent::AE_TriggerPointWithStr);
    type.Method("AE_StopTime", &AnimEvent::AE_StopTime);
    type.Method("AE_Off_ARMotion", &AnimEvent::AE_Off_ARMotion);
    type.Method("AE_On_ARMotion", &AnimEvent::AE_On_ARMotion);
    type.Method("AE_SwitchApplyRootMotion", &AnimEvent::AE_SwitchApplyRootMotion);
    type.Method("AE_SelfDestory", &AnimEvent::AE_SelfDestory);
    type.Method("SetGameObjectActive", &AnimEvent::SetGameObjectActive);
    type.Method("SetGameObjectInActive", &AnimEvent::SetGameObjectInActive);
    type.Method("SetGameObjectAnimator", &AnimEvent::SetGameObjectAnimator);
    type.Method("SetParentAndOffset", &AnimEvent::SetParentAndOffset);
    type.Method("SetOffset", &AnimEvent::SetOffset);
    type.Method("SetParentNullAndRigidbody", &AnimEvent::SetParentNullAndRigidbody);
    type.Method("EnablePunch", &AnimEvent::EnablePunch);
    type.Method("DisablePunch", &AnimEvent::DisablePunch);
    type.Event("OnTriggerPoint", &AnimEvent::OnTriggerPoint);
    type.Event("OnTriggerPointWithStr", &AnimEvent::OnTriggerPointWithStr);
    type.Raises("AE_TriggerPointWithStr", "OnTriggerPointWithStr");
    type.Event("OnPunchSwitch", &AnimEvent::OnPunchSwitch);
}

// Stays empty when the object has no Animator; the AE_ calls then stop at Present, while the
// delayed trigger does nothing.
void AnimEvent::OnCreate() { animator.Reset(GetComponent<Animator>()); }

void AnimEvent::OnStart() {
    if (!isAuto || autoTrigger.empty()) return;
    Ref<AnimEvent> self(this);
    // The component or its animator may be gone once the delay has passed, so both are checked
    // again inside the callback. autoTrigger is read at that moment too, so a name changed during
    // the wait is the one that fires.
    Tweens::Sequence(world()).AppendInterval(delay).LinkTo(*this).OnComplete([self] {
        if (self && self->animator) self->animator->SetTrigger(self->autoTrigger);
    });
}

SceneObject* AnimEvent::Item(int value, const char* operation) {
    // The range tests come first, so items[value] is read only with a valid index. With three
    // entries, 0 to 2 pass, while -1 and 3 are logged.
    if (value < 0 || value >= static_cast<int>(items.size()) || !items[value]) {
        Log::Error("{}: {}({}): no such item (the list holds {})", DebugName(), operation, value,
                   items.size());
        return nullptr;
    }
    return items[value].Get();
}

void AnimEvent::AE_SetTrigger(const std::string& value) {
    if (Present(*this, animator, "animator")) animator->SetTrigger(value);
}

void AnimEvent::AE_TriggerPoint() { OnTriggerPoint.Raise(); }
void AnimEvent::AE_TriggerPointWithStr(const std::string& name) { OnTriggerPointWithStr.Raise(name); }
void AnimEvent::AE_StopTime() { world().time.timeScale = 0; }

void AnimEvent::AE_Off_ARMotion() {
    if (Present(*this, animator, "animator")) animator->applyRootMotion = true;
}

void AnimEvent::AE_On_ARMotion() {
    if (Present(*this, animator, "animator")) animator->applyRootMotion = false;
}

void AnimEvent::AE_SwitchApplyRootMotion(bool value) {
    if (Present(*this, animator, "animator")) animator->applyRootMotion = value;
}

// Destroys the whole scene object, and this component with it.
void AnimEvent::AE_SelfDestory() { world().Destroy(sceneObject()); }

void AnimEvent::SetGameObjectActive(int value) {
    SceneObject* item = Item(value, "SetGameObjectActive");
    if (!item || item->activeSelf()) return;
    // Everything goes off before the chosen prop goes on, so an object listed twice still ends up
    // on. With props 0 and 1 on, a call with 2 leaves just 2 on.
    for (auto& o : items)
        if (o) o->SetActive(false);
    item->SetActive(true);
}

void AnimEvent::SetGameObjectInActive(int value) {
    if (SceneObject* item = Item(value, "SetGameObjectInActive")) item->SetActive(false);
}

void AnimEvent::SetGameObjectAnimator(const std::string& trigger) {
    // The clip passes only the trigger's name, so the prop is fixed as the first entry.
    SceneObject* item = Item(0, "SetGameObjectAnimator");
    if (!item) return;
    if (auto* a = item->GetComponent<Animator>()) {
        a->SetTrigger(trigger);
    } else {
        Log::Error("{}: SetGameObjectAnimator: {} has no animator", DebugName(), item->DebugName());
    }
}

void AnimEvent::SetParentAndOffset(int value) {
    SceneObject* item = Item(value, "SetParentAndOffset");
    if (!item || !Present(*this, bindTarget, "bindTarget")) return;
    // The prop's own animator is switched off so that it doesn't go on posing the attached prop.
    // The last step sets the final place: offset in bindTarget's space, whatever position the
    // earlier steps gave.
    if (auto* a = item->GetComponent<Animator>()) a->SetEnabled(false);
    item->transform().SetPosition(bindTarget->position());
    item->transform().SetParent(bindTarget.Get(), true);
    item->transform().SetLocalPosition(offset);
}

// Moves the prop once and leaves its parent alone, so it doesn't follow bindTarget afterwards;
// offset plays no part.
void AnimEvent::SetOffset(int value) {
    SceneObject* item = Item(value, "SetOffset");
    if (!item || !Present(*this, bindTarget, "bindTarget")) return;
    item->transform().SetPosition(bindTarget->position());
}

void AnimEvent::SetParentNullAndRigidbody(int value) {
    SceneObject* item = Item(value, "SetParentNullAndRigidbody");
    if (!item) return;
    // An existing body is reused and one is added only when missing. It must not be kinematic, or
    // gravity would not move it.
    auto* body = item->GetComponent<RigidBody>();
    if (!body) body = item->AddComponent<RigidBody>();
    body->useGravity = true;
    body->isKinematic = false;
    item->transform().SetParent(nullptr, true);
}

void AnimEvent::EnablePunch() { OnPunchSwitch.Raise(true); }
void AnimEvent::DisablePunch() { OnPunchSwitch.Raise(false); }
