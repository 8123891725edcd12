/*
 * Two behaviour tree tasks that steer a navigation agent, one toward loose pieces and one toward
 * carriers with a smaller deck. Both choose their target anew in each OnUpdate and report Running
 * until they succeed, run out of time or find nothing. The agent belongs to the task's owner while
 * the deck is read from `me`, and the two may be different objects, as with a scout that runs
 * ahead of its carrier. OnStart resets the clock, so the timeout covers one run of the task.
 */
#include "controllers/DeckTasks.h"

#include "controllers/BaseController.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"

#include <algorithm>

using namespace platform;

PLATFORM_TASK(Tovrin::SeekFreeItem) {
    type.Field("speed", &Tovrin::SeekFreeItem::speed);
    type.Field("me", &Tovrin::SeekFreeItem::me);
    type.Field("collection", &Tovrin::SeekFreeItem::collection);
    type.Field("found", &Tovrin::SeekFreeItem::found);
    type.Field("timeout", &Tovrin::SeekFreeItem::timeout);
}
PLATFORM_TASK(Tovrin::ChaseWeaker) {
    type.Field("speed", &Tovrin::ChaseWeaker::speed);
    type.Field("me", &Tovrin::ChaseWeaker::me);
    type.Field("range", &Tovrin::ChaseWeaker::range);
    type.Field("timeout", &Tovrin::ChaseWeaker::timeout);
}

namespace Tovrin {

namespace {
// Gives null both when the variable is unset and when its object has no BaseController; the tasks
// answer that with Failure.
BaseController* CarrierAt(const SharedTransform& t) {
    const Ref<Transform> who = t.Value();
    return who ? who->sceneObject().GetComponent<BaseController>() : nullptr;
}
}  // namespace

void SeekFreeItem::OnAwake() { agent.Reset(GetComponent<NavAgent>()); }

void SeekFreeItem::OnStart() {
    const BaseController* carrier = CarrierAt(me);
    // The baseline for success. With 2 pieces at the start, the task succeeds once the deck holds
    // 3, whichever piece was picked up.
    startCount = carrier ? carrier->GetDeckCount() : 0;
    startTime = world().time.time;
    if (!agent) return;
    agent->speed = speed.Value();
    agent->SetEnabled(true);
    agent->SetStopped(false);
}

TaskStatus SeekFreeItem::OnUpdate() {
    const BaseController* carrier = CarrierAt(me);
    if (!carrier || !agent) return TaskStatus::Failure;
    if (carrier->GetDeckCount() > startCount) {
        // A grown deck shows that the carrier is getting about again, so pieces given up on
        // earlier become candidates once more.
        passedOver.clear();
        return TaskStatus::Success;
    }
    if (world().time.time - startTime > timeout) {
        // Out of reach (pushed against a wall, say): the next search looks past it.
        if (current) passedOver.push_back(current);
        return TaskStatus::Failure;
    }
    // Free: lying about, not carried by anyone.
    const Vector3 here = transform().position();
    SceneObject* best = nullptr;
    float bestDistance = 1e30f;
    for (SceneObject* item : world().FindObjectsWithTag(collection)) {
        // Carried pieces may keep their tag, so a BaseController among the parents is what rules
        // them out.
        if (item->isDestroying() || item->GetComponentInParent<BaseController>()) continue;
        if (std::find(passedOver.begin(), passedOver.end(), Ref<SceneObject>(item)) != passedOver.end())
            continue;
        // Measured from the walking object, not from `me`, since it is the agent that has to get
        // there.
        const float d = math::Distance(item->transform().position(), here);
        if (d < bestDistance) bestDistance = d, best = item;
    }
    if (!best) return TaskStatus::Failure;
    // Remembered so that a timeout on a later tick knows which piece to pass over.
    current.Reset(best);
    found.SetValue(Ref<Transform>(&best->transform()));
    agent->SetDestination(best->transform().position());
    return TaskStatus::Running;
}

void ChaseWeaker::OnAwake() { agent.Reset(GetComponent<NavAgent>()); }

void ChaseWeaker::OnStart() {
    startTime = world().time.time;
    // Without this, a prey from the last run that is lying down would give success at once.
    prey.Reset(nullptr);
    if (!agent) return;
    agent->speed = speed.Value();
    agent->SetEnabled(true);
    agent->SetStopped(false);
}

TaskStatus ChaseWeaker::OnUpdate() {
    const BaseController* self = CarrierAt(me);
    if (!self || !agent) return TaskStatus::Failure;
    // Tested before the search, which could otherwise replace the fallen prey with another carrier
    // and miss the success.
    if (prey && prey->GetState() == BaseController::STATE::Repal) return TaskStatus::Success;
    if (world().time.time - startTime > timeout) return TaskStatus::Failure;
    const Vector3 here = self->transform().position();
    BaseController* best = nullptr;
    float bestDistance = range;
    for (BaseController* other : world().FindObjectsOfType<BaseController>()) {
        // Leaves carriers with at least one piece and fewer than ours: holding 3, we go after
        // those with 1 or 2. With 0 or 1 nobody qualifies and the task fails.
        if (other == self || !other->IsAccept() || other->GetDeckCount() == 0 ||
            other->GetDeckCount() >= self->GetDeckCount())
            continue;
        // Measured from `me`, the carrier that has to do the bumping, even if another object does
        // the walking. A carrier at exactly `range` is left out.
        const float d = math::Distance(other->transform().position(), here);
        if (d < bestDistance) bestDistance = d, best = other;
    }
    if (!best) return TaskStatus::Failure;
    prey.Reset(best);
    agent->SetDestination(best->transform().position());
    return TaskStatus::Running;
}

}  // namespace Tovrin
