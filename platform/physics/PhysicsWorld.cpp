// The physics module in parts (each file opens with what it holds):
//   PhysicsWorld.cpp  registration of colliders, bodies and joints, and the step
//   BulletSync.cpp    keeping Bullet's world in step with the components
//   TriggerGrid.cpp   the module's own broadphase for trigger volumes and overlap queries
//   Contacts.cpp      deriving trigger and collision moments and sending them out
//   Queries.cpp       rays, overlaps, static colliders and ignore pairs
//   ControllerSweep.cpp  the character controller's swept move
// PhysicsInternal.h holds the simulation's own state, which only these files see.

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <vector>

namespace platform {

using namespace physics_detail;

// ---- the module ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), sim_(std::make_unique<Simulation>(world)) {
    sim_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the module must not point into it, nor their transforms.
    for (auto& c : sim_->colliders)
        if (Collider* col = c->ref.Get()) Access::Of(*col) = nullptr, UnlinkFromTransform(*c);
    for (auto& b : sim_->bodies)
        if (RigidBody* rb = b->ref.Get()) Access::Of(*rb) = nullptr, UnlinkFromTransform(*b);
    for (auto& j : sim_->joints)
        if (ConfigurableJoint* cj = j->ref.Get()) Access::Of(*cj) = nullptr;
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity_ = g;
    sim_->world.setGravity(ToBt(g));
    for (auto& b : sim_->bodies) {
        if (!b->rb) continue;
        b->rb->setGravity(b->gravity ? ToBt(g) : btVector3(0, 0, 0));
        b->rb->activate(true);
    }
}

// ---- registration ----

void PhysicsWorld::AddCollider(Collider& c) {
    if (Access::Of(c)) return;
    Simulation& s = *sim_;
    if (c.serial_ == 0) c.serial_ = s.nextSerial++;
    auto st = std::make_unique<ColliderState>();
    st->collider = &c;
    st->ref = Ref<Collider>(c);
    st->xf = &c.transform();
    st->owner = &c.sceneObject();
    st->hearsOwn = st->owner->triggerStayListeners() > 0;
    st->serial = c.serial_;
    st->controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    st->trigger = c.isTrigger && !st->controller;
    st->layer = c.sceneObject().layer;
    st->slot = s.colliders.size();
    s.LinkIgnores(*st);
    LinkToTransform(*st);
    Access::Of(c) = st.get();
    s.colliders.push_back(std::move(st));
    s.structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderState* st = Access::Of(c);
    if (!st) return;
    Simulation& s = *sim_;
    Access::Of(c) = nullptr;
    s.UnlinkIgnores(*st);
    UnlinkFromTransform(*st);
    const Ref<RigidBody> body = st->attached;  // its last trigger ends still reach the body's object
    DetachCollider(s, *st);
    st->attached = body;
    st->removed = true;
    st->removedEpoch = s.epoch;
    const std::size_t slot = st->slot;
    std::unique_ptr<ColliderState> owned = std::move(s.colliders[slot]);
    if (slot + 1 != s.colliders.size()) {
        s.colliders[slot] = std::move(s.colliders.back());
        s.colliders[slot]->slot = slot;
    }
    s.colliders.pop_back();
    s.graveyard.push_back(std::move(owned));
}

void PhysicsWorld::ForgetCollider(Collider& c) {
    Simulation& s = *sim_;
    if (c.serial_ != 0) s.ReleaseIgnores(c.serial_);
    ColliderState* st = nullptr;
    for (auto& g : s.graveyard)
        if (g->collider == &c) st = g.get();
    if (!st) return;
    // The collider is about to be freed: its partners hear the end now, while it still exists.
    std::vector<Simulation::Pair> ends;
    std::erase_if(s.prevTriggers, [&](const Simulation::Pair& p) {
        if (p.a != st && p.b != st) return false;
        ends.push_back(p);
        return true;
    });
    std::erase_if(s.prevSolids, [&](const Simulation::Pair& p) { return p.a == st || p.b == st; });
    if (world_.ticking() && !s.dispatching) {
        s.dispatching = true;
        for (const auto& p : ends) {
            DeliverTrigger(p.a, p.b, 2);
            DeliverTrigger(p.b, p.a, 2);
        }
        s.dispatching = false;
    }
    st->collider = nullptr;
}

void PhysicsWorld::AddBody(RigidBody& b) {
    if (Access::Of(b)) return;
    Simulation& s = *sim_;
    auto st = std::make_unique<BodyState>();
    st->body = &b;
    st->ref = Ref<RigidBody>(b);
    st->xf = &b.transform();
    st->serial = s.nextBodySerial++;
    st->sim = &s;
    st->slot = s.bodies.size();
    LinkToTransform(*st);
    Access::Of(b) = st.get();
    s.bodies.push_back(std::move(st));
    for (Collider* c : b.sceneObject().GetComponentsInChildren<Collider>(true))
        if (Access::Of(*c)) Access::Of(*c)->needsResolve = true;
    s.structureDirty = s.orderDirty = true;
}

void PhysicsWorld::RemoveBody(RigidBody& b) {
    BodyState* st = Access::Of(b);
    if (!st) return;
    Simulation& s = *sim_;
    if (st->rb) {
        Access::PendingVelocity(b) = FromBt(st->rb->getLinearVelocity());
        Access::PendingAngularVelocity(b) = FromBt(st->rb->getAngularVelocity());
    } else if (st->built) {  // it stood outside Bullet's world, still as a Bullet body there would be
        Access::PendingVelocity(b) = Access::PendingAngularVelocity(b) = Vector3(0);
    }
    for (auto& j : s.joints) {
        if (j->carrier == st || j->carried == st) {
            j->carrier = j->carried = nullptr;
            j->signature = 0;
        }
        if (j->constraint && st->rb && (j->builtA == st->rb.get() || j->builtB == st->rb.get())) {
            s.world.removeConstraint(j->constraint.get());
            j->constraint.reset();
            j->builtA = j->builtB = nullptr;
        }
    }
    for (ColliderState* c : st->attachedAll) {
        c->attached.Reset();
        c->body = nullptr;
        c->needsResolve = true;
    }
    if (st->inWorld) s.world.removeRigidBody(st->rb.get());
    UnlinkFromTransform(*st);
    Access::Of(b) = nullptr;
    const std::size_t slot = st->slot;
    if (slot + 1 != s.bodies.size()) {
        s.bodies[slot] = std::move(s.bodies.back());
        s.bodies[slot]->slot = slot;
    }
    s.bodies.pop_back();
    s.structureDirty = s.orderDirty = true;
}

void PhysicsWorld::AddJoint(ConfigurableJoint& j) {
    if (Access::Of(j)) return;
    auto st = std::make_unique<JointState>();
    st->joint = &j;
    st->ref = Ref<ConfigurableJoint>(j);
    Access::Of(j) = st.get();
    sim_->joints.push_back(std::move(st));
    sim_->structureDirty = true;
}

void PhysicsWorld::RemoveJoint(ConfigurableJoint& j) {
    JointState* st = Access::Of(j);
    if (!st) return;
    Access::Of(j) = nullptr;
    if (st->constraint) sim_->world.removeConstraint(st->constraint.get());
    std::erase_if(sim_->joints, [st](const auto& p) { return p.get() == st; });
}

// ---- the step ----

void PhysicsWorld::PhysicsStep(float dt) {
    Simulation& s = *sim_;
    ++s.epoch;
    s.cellSize = triggerCellSize;
    auto now = [this] { return profileClock ? profileClock() : 0.0; };
    const double t0 = now();

    // 1. Edits made since the last step: shapes, triggers, layers, parents, settings. Objects
    // being destroyed leave now: their contacts end in this step, while they still exist.
    NoteMoves(s);
    ReadEdits(s);
    for (Collider* c : s.leaving) RemoveCollider(*c);
    for (RigidBody* b : s.leavingBodies) RemoveBody(*b);
    Flush();
    for (auto& j : s.joints) BuildJoint(s, *j);
    SyncCompoundChildren(s);
    // 2. Moved transforms into Bullet.
    PushMovedTransforms(s, gravity_, dt);
    const double t1 = now();

    // 3. The simulation, then dynamic bodies write their pose back, parents first.
    s.world.stepSimulation(dt, 0, dt);
    WriteBackPoses(s);
    PlaceCarried(s);
    NoteMoves(s);
    RefreshWorldShapes(s);
    const double t2 = now();

    // 4. Contacts.
    DeriveContacts();
    const double t3 = now();
    DispatchContacts();
    std::erase_if(s.graveyard, [&](const auto& g) { return g->removedEpoch < s.epoch; });
    const double t4 = now();

    profile_.syncMs = t1 - t0;
    profile_.simulateMs = t2 - t1;
    profile_.contactsMs = t3 - t2;
    profile_.dispatchMs = t4 - t3;
    profile_.triggerPairs = static_cast<int>(s.prevTriggers.size());
    profile_.solidPairs = static_cast<int>(s.prevSolids.size());
}

}  // namespace platform
