#include "crowd/Grab.h"

#include "crowd/StickManController.h"
#include "crowd/TeamTags.h"
#include "platform/audio/Audio.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/HitReceiver.h"
#include "platform/ragdoll/Puppet.h"

using namespace platform;

PLATFORM_COMPONENT(Grab) {
    type.Field("puppet", &Grab::puppet);
    type.Field("grabLayer", &Grab::grabLayer);
    type.Event("OnGrabItem", &Grab::OnGrabItem);
    type.Event("OnReleaseItem", &Grab::OnReleaseItem);
}

namespace {
// Where the good sits on the hand, in the hand's own axes: toward the chest.
const Vector3 kWeldAnchor{-0.35f, 0, 0};
// A hand waits this long after letting go before it takes anything again.
constexpr double kRegrabPause = 1.0;
}  // namespace

void Grab::OnStart() {
    r.Reset(GetComponent<RigidBody>());
    c.Reset(GetComponent<Collider>());
}

void Grab::OnCollisionBegin(const Collision& collision) {
    if (!collision.collider) return;
    SceneObject& good = collision.collider->sceneObject();
    if (good.tag != TeamTags::kUnGrabbed) return;
    if (grabbed) return;
    if (world().time.time < nextGrabTime) return;
    if (good.layer != grabLayer) return;
    RigidBody* goodBody = collision.rigidBody;
    if (!goodBody) return;
    // A hand never takes a piece of its own stickman.
    if (auto* receiver = good.GetComponent<HitReceiver>(); receiver && receiver->puppet == puppet) return;
    if (!Present(*this, r, "r (the hand's rigid body)") || !Present(*this, c, "c (the hand's collider)"))
        return;

    good.tag = std::string(TeamTags::kGrabbed);
    good.layer = world().project.NameToLayer(TeamTags::kGrabbedItemLayer);
    if (good.layer < 0) good.layer = grabLayer;
    // The player hears their own stickmen take goods (the hands hang beside the torso that
    // knows the team).
    auto* owner = puppet ? puppet->sceneObject().GetComponentInChildren<StickManController>() : nullptr;
    if (owner && owner->queueIndex == TeamTags::kPlayerTeam) world().Module<Audio>().Play("grab");

    joint.Reset(sceneObject().AddComponent<ConfigurableJoint>());
    joint->connectedBody = Ref<RigidBody>(goodBody);
    joint->anchor = kWeldAnchor;
    joint->LockAll();

    r->mass *= massMlp;
    if (Present(*this, puppet, "puppet")) puppet->solverIterations *= solverIterationMlp;

    otherCollider.Reset(collision.collider);
    world().Module<PhysicsWorld>().IgnoreCollision(*c, *collision.collider, true);
    OnGrabItem.Raise();
    grabbed = true;
}

Transform* Grab::ReleaseItem() { return LetGo(false); }
Transform* Grab::SubmitItem() { return LetGo(true); }

Transform* Grab::LetGo(bool submit) {
    if (!grabbed) return nullptr;
    OnReleaseItem.Raise();
    if (ConfigurableJoint* weld = joint.Get()) {
        // Off at once, so a physics step later in this frame no longer holds the good.
        weld->SetEnabled(false);
        world().Destroy(*weld);
    }
    joint.Reset();
    if (r) r->mass /= massMlp;
    if (puppet) puppet->solverIterations /= solverIterationMlp;

    Collider* good = otherCollider.Get();
    Transform* item = good ? &good->transform() : nullptr;
    if (good) {
        if (c) world().Module<PhysicsWorld>().IgnoreCollision(*c, *good, false);
        SceneObject& object = good->sceneObject();
        if (submit) {
            good->SetEnabled(false);
        } else {
            object.tag = std::string(TeamTags::kUnGrabbed);
            good->SetEnabled(true);
            const int free = world().project.NameToLayer(TeamTags::kGrabItemLayer);
            object.layer = free >= 0 ? free : grabLayer;
        }
    }
    otherCollider.Reset();
    grabbed = false;
    nextGrabTime = world().time.time + kRegrabPause;
    return item;
}
