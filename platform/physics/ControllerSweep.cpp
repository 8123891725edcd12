// The character controller's move: its capsule swept through Bullet's world, stepping up, sliding
// along walls and settling back onto the ground.

#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace platform {

using namespace physics_detail;

namespace {

// The controller's sweep: stops at what it may not pass through, ignoring surfaces it moves along.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(Simulation& s, ColliderState& m, const btVector3& d) : sim(s), me(m), dir(d) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == me.object.get()) return false;
        return sim.ObjectsCollide(me.object.get(), o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // moving along or away from it
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            hit = true;
        }
        return r.m_hitFraction;
    }
    Simulation& sim;
    ColliderState& me;
    btVector3 dir;
    btVector3 normal{0, 1, 0};
    bool hit = false;
};

}  // namespace

Vector3 PhysicsWorld::SweepController(CharacterController& controller, const Vector3& delta, int& contacts) {
    contacts = 0;
    Flush();
    Simulation& s = *sim_;
    ColliderState* me = Access::Of(controller);
    Transform& t = controller.transform();
    if (!me || !me->shape) {
        t.SetPosition(t.position() + delta);
        return delta;
    }
    auto* capsule = static_cast<btConvexShape*>(me->shape.get());
    const float skin = std::max(1e-4f, controller.skinWidth);
    const float cosSlope = std::cos(std::clamp(controller.slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad);
    const btQuaternion rot = btQuaternion::getIdentity();  // the controller stays upright
    btVector3 pos = ToBt(t.position() + controller.center * me->scale);
    const btVector3 start = pos;

    // Moves the capsule by `motion`; returns whether it hit something, with the hit's normal.
    auto sweep = [&](const btVector3& motion, btVector3& normal) {
        const btScalar len = motion.length();
        if (len < 1e-6f) return false;
        SweepCallback cb(s, *me, motion / len);
        s.world.convexSweepTest(capsule, btTransform(rot, pos), btTransform(rot, pos + motion), cb, 0);
        if (!cb.hit) {
            pos += motion;
            return false;
        }
        const btScalar travel = std::max<btScalar>(0, cb.m_closestHitFraction * len - skin);
        pos += motion * (travel / len);
        normal = cb.normal.normalized();
        return true;
    };

    const Vector3 horizontal(delta.x, 0, delta.z);
    const bool moving = glm::dot(horizontal, horizontal) > 1e-12f;
    btVector3 n;
    // Up: a step's height while walking on ground, and any upward part of the move.
    // Standing on a step's edge counts too, or the capsule would stay caught on it.
    const bool footing = controller.isGrounded() || HasFlag(controller.lastContacts(), MoveContacts::Below);
    float lift = (footing && moving) ? std::max(0.0f, controller.stepOffset) : 0.0f;
    const float upward = std::max(0.0f, delta.y);
    btScalar lifted = 0;
    if (lift + upward > 0) {
        const btScalar before = pos.y();
        if (sweep(btVector3(0, lift + upward, 0), n)) contacts |= static_cast<int>(MoveContacts::Above);
        lifted = pos.y() - before;
    }
    // Across: slide along walls, a few times round corners.
    btVector3 remaining = ToBt(horizontal);
    for (int i = 0; i < 4 && remaining.length2() > 1e-10f; ++i) {
        const btVector3 before = pos;
        if (!sweep(remaining, n)) break;
        contacts |= static_cast<int>(MoveContacts::Sides);
        remaining -= pos - before;
        btVector3 wall(n.x(), 0, n.z());
        if (wall.length2() < 1e-8f) break;
        wall.normalize();
        remaining -= wall * remaining.dot(wall);
        remaining.setY(0);
    }
    // Down: back onto the ground after a step, and any downward part of the move.
    const btScalar stepDown = std::max<btScalar>(0, lifted - upward);
    const btScalar down = std::max(0.0f, -delta.y) + std::min(stepDown, static_cast<btScalar>(lift));
    bool grounded = false;
    // Probing a little past the skin finds the ground the last move stopped just above.
    if (down > 0 && sweep(btVector3(0, -(down + 2 * skin), 0), n)) {
        contacts |= static_cast<int>(MoveContacts::Below);
        grounded = n.y() >= cosSlope - 1e-4f;
    }
    Access::Grounded(controller) = grounded;
    const Vector3 moved = FromBt(pos - start);
    t.SetPosition(t.position() + moved);
    return moved;
}

}  // namespace platform
