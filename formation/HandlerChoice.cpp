/*
 * Sends a Spine-tagged object that enters the trigger into one lane: drag input goes off first,
 * then a 0.2 second tween carries the object's local x to its target. isFirst latches the
 * reaction, so one component does this once. The target is either the forced value or the lane
 * picked by position.
 */
#include "formation/HandlerChoice.h"

#include "formation/GroupManager.h"
#include "formation/input/DragController.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"

using namespace platform;
using Tovrin::Path::HandlerChoice;

PLATFORM_COMPONENT(HandlerChoice) {
    type.Field("middleValue", &HandlerChoice::middleValue);
    type.Field("minToValue", &HandlerChoice::minToValue);
    type.Field("maxToValue", &HandlerChoice::maxToValue);
    type.Field("minLinkItem", &HandlerChoice::minLinkItem);
    type.Field("maxLinkItem", &HandlerChoice::maxLinkItem);
    type.Field("isForce", &HandlerChoice::isForce);
    type.Field("forceValue", &HandlerChoice::forceValue);
    type.Field("isFirst", &HandlerChoice::isFirst);
}

void HandlerChoice::OnTriggerBegin(Collider& other) {
    SceneObject& row = other.sceneObject();
    if (!row.CompareTag("Spine") || !isFirst) return;
    if (auto drag = Tovrin::InputSys::DragController::Instance()) drag->DisableInput();
    isFirst = false;
    Transform& t = row.transform();
    if (isForce) {
        Tweens::MoveLocalAxis(t, Tweens::Axis::X, forceValue, 0.2f);
        if (auto* group = row.GetComponentInParent<Tovrin::Group::GroupManager>()) group->isInvisible = true;
        // Leaving here keeps both link items as they were, since no lane has been compared.
        return;
    }
    // The comparison is strict: with the defaults an x of 0.1 goes to 1.5, while exactly 0 goes to
    // -1.5.
    if (t.localPosition().x > middleValue) {
        if (minLinkItem) minLinkItem->SetActive(false);
        Tweens::MoveLocalAxis(t, Tweens::Axis::X, maxToValue, 0.2f);
    } else {
        if (maxLinkItem) maxLinkItem->SetActive(false);
        Tweens::MoveLocalAxis(t, Tweens::Axis::X, minToValue, 0.2f);
    }
}
