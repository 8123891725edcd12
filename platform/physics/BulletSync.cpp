// Keeping Bullet in step with the components: shapes, attachments and settings are built when
// they change; moved transforms go in before the step and dynamic poses come out after it.

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace physics_detail {

namespace {

// Climbs from the collider's own object to the root, so the nearest active body wins. A disabled
// body is passed over and the search goes on above it; nullptr means the collider belongs to no
// body.
RigidBody* LiveBodyOf(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (RigidBody* b : t->sceneObject().GetComponents<RigidBody>())
            if (b->isActiveAndEnabled()) return b;
    return nullptr;
}

// A root has depth 0 and its child 1. WriteBackPoses sorts by it to write parents before children.
int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

// A mirrored axis sizes a shape by its magnitude. Offsets are multiplied by the signed scale
// instead, so a mirrored object still moves its centre to the other side.
Vector3 AbsScale(const Vector3& s) { return glm::abs(s); }

// A world scale read back through a turning parent differs from the last one in its last bits;
// only a real change rebuilds a shape.
bool ScaleChanged(const Vector3& now, const Vector3& built) {
    // The tolerance is relative above 1 and absolute below it: an axis built at 100 must change by
    // more than 0.001, one built at 0.5 by more than 0.00001.
    for (int i = 0; i < 3; ++i)
        if (std::abs(now[i] - built[i]) > 1e-5f * std::max(1.0f, std::abs(built[i]))) return true;
    return false;
}

// Likewise a child's place in its body, recomputed from two world poses each step.
bool PlaceChanged(const btTransform& now, const btTransform& built) {
    // Both limits here are squared lengths, so this one means 0.00001 units.
    if ((now.getOrigin() - built.getOrigin()).length2() > 1e-10f) return true;
    const btQuaternion a = now.getRotation();
    btQuaternion b = built.getRotation();
    // q and -q are the same rotation; without the flip, equal turns could look far apart.
    if (a.dot(b) < 0) b = -b;
    return (a - b).length2() > 1e-12f;
}

// Builds the shape at its scaled size but without its centre: callers add `center * scale` to the
// pose. Sizes have a floor of 0.001, so an object scaled to nothing still gives Bullet a usable
// shape.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& local, const Vector3& scale) {
    const Vector3 s = AbsScale(scale);
    switch (local.kind) {
        case ColliderShape::Kind::Box: {
            const Vector3 he = glm::max(local.halfExtents * s, Vector3(1e-3f));
            auto box = std::make_unique<btBoxShape>(ToBt(he));
            // The margin shrinks with the thinnest side, or it would swallow a thin box: half
            // extents of 0.5, 0.5 and 0.05 give 0.01, while a box of 0.5 all round gets the full
            // 0.04.
            box->setMargin(std::min(0.04f, 0.2f * std::min({he.x, he.y, he.z})));
            return box;
        }
        case ColliderShape::Kind::Sphere: {
            // A sphere can't be stretched, so the largest axis counts: radius 0.5 under a scale of
            // (1, 2, 1) becomes 1.
            const float r = std::max(1e-3f, local.radius * std::max({s.x, s.y, s.z}));
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Kind::Capsule: {
            // The scale along the axis stretches the length; the larger of the two across it,
            // found by stepping round modulo 3, widens the radius.
            const int a = std::clamp(local.axis, 0, 2);
            const float r = std::max(1e-3f, local.radius * std::max(s[(a + 1) % 3], s[(a + 2) % 3]));
            // Bullet wants the length between the cap centres, while `halfHeight` includes the
            // caps: half height 1 and radius 0.5 give 2 - 1 = 1. A capsule shorter than its caps
            // gets 0 and acts as a sphere.
            const float cylinder = std::max(0.0f, 2 * local.halfHeight * s[a] - 2 * r);
            if (a == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return std::make_unique<btSphereShape>(0.5f);
}

// Puts the collider's own object at its transform, shifted by the scaled centre. The version kept
// at the end lets PushMovedTransforms skip the collider until it moves again.
void PlaceStatic(ColliderState& c, bool teleport = true) {
    const Transform& t = c.collider->transform();
    const Vector3 offset = c.center * c.scale;
    c.object->setWorldTransform(ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(offset)));
    // A controller's moves are no teleports: Bullet turns them into the velocity it pushes with.
    if (teleport) c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    c.bulletVersion = t.version();
}

// Whether the collider's own object is in Bullet's world; the few that are are listed apart, so
// moving them does not mean looking through every collider.
void SetInBullet(Simulation& s, ColliderState& c, bool in) {
    // Returning when nothing changes keeps a collider from being listed twice.
    if (in == c.inBullet) return;
    c.inBullet = in;
    if (in) s.inBullet.push_back(&c);
    else std::erase(s.inBullet, &c);
}

// The cast relies on BuildColliderShape, which makes a btRigidBody for a controller and a plain
// collision object for the rest.
void AddStaticToWorld(Simulation& s, ColliderState& c) {
    if (c.controller) {
        auto* rb = static_cast<btRigidBody*>(c.object.get());
        s.world.addRigidBody(rb);
    } else {
        s.world.addCollisionObject(c.object.get());
    }
    SetInBullet(s, c, true);
}

// One Bullet shape for every solid collider of the same kind and size. A shape is never changed
// once made (an edit makes a new one), so sharing it changes nothing in the simulation.
std::shared_ptr<btCollisionShape> SharedShape(Simulation& s, const ColliderShape& local,
                                              const Vector3& scale) {
    const Vector3 a = AbsScale(scale);
    const float values[8] = {local.halfExtents.x,
                             local.halfExtents.y,
                             local.halfExtents.z,
                             local.radius,
                             local.halfHeight,
                             a.x,
                             a.y,
                             a.z};
    std::array<std::uint32_t, 9> key{};
    key[0] =
        static_cast<std::uint32_t>(local.kind) * 4 + static_cast<std::uint32_t>(std::clamp(local.axis, 0, 2));
    std::memcpy(&key[1], values, sizeof values);
    std::weak_ptr<btCollisionShape>& slot = s.shapes[key];
    if (auto shared = slot.lock()) return shared;
    Simulation* sim = &s;
    std::shared_ptr<btCollisionShape> shape(MakeShape(local, scale).release(),
                                            [sim, key](btCollisionShape* p) {
                                                delete p;
                                                const auto it = sim->shapes.find(key);
                                                if (it != sim->shapes.end() && it->second.expired())
                                                    sim->shapes.erase(it);
                                            });
    slot = shape;
    return shape;
}

// The object of a collider that stands in Bullet's world by itself (static solids, controllers).
void EnsureObject(ColliderState& c) {
    if (c.object) return;
    if (c.controller) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
        auto rb = std::make_unique<btRigidBody>(info);
        rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setActivationState(DISABLE_DEACTIVATION);
        c.object = std::move(rb);
    } else {
        c.object = std::make_unique<btCollisionObject>();
    }
    c.object->setUserIndex(kOwnerCollider);
    c.object->setUserPointer(&c);
    c.object->setCollisionShape(c.shape.get());
}

void BuildColliderShape(Simulation& s, ColliderState& c) {
    ++s.shapeBuilds;
    Collider& col = *c.collider;
    c.local = col.LocalShape();
    c.params = col.ShapeParameters();
    c.center = col.center;
    c.scale = col.transform().lossyScale();
    c.scaleVersion = col.transform().scaleVersion();
    const bool wasIn = c.inBullet;
    if (wasIn) {
        s.world.removeCollisionObject(c.object.get());
        SetInBullet(s, c, false);
    }
    // A trigger senses through our own shapes only; Bullet never sees it.
    c.shape = c.trigger ? nullptr : SharedShape(s, c.local, c.scale);
    if (c.controller) EnsureObject(c);
    if (c.object) {
        c.object->setCollisionShape(c.shape ? c.shape.get() : &s.emptyShape);
        PlaceStatic(c);
    }
    if (c.body) {
        c.body->needsShape = true;
    } else if (wasIn && c.shape) {
        AddStaticToWorld(s, c);
    }
    c.shapeVersion = 0;  // world shape must be recomputed
    c.shapeFresh = false;
    c.needsShape = false;
}

void ResolveCollider(Simulation& s, ColliderState& c) {
    c.needsResolve = false;
    c.parentSeen = c.collider->transform().parent();
    RigidBody* want = c.controller ? nullptr : LiveBodyOf(*c.collider);
    if (want && !Access::Of(*want)) want = nullptr;
    if (want == c.attached.Get() && (c.trigger || want || c.inBullet)) return;
    DetachCollider(s, c);
    if (want) {
        c.attached = Ref<RigidBody>(want);
        Access::Of(*want)->attachedAll.push_back(&c);
        if (!c.trigger) {
            c.body = Access::Of(*want);
            c.body->solids.push_back(&c);
            c.body->needsShape = true;
        }
    } else if (!c.trigger) {
        EnsureObject(c);
        PlaceStatic(c);
        AddStaticToWorld(s, c);
    }
}

void MakeBulletBody(Simulation& s, BodyState& b);

// `kinematicAs` (0 or 1) stands in for the body's own flag: a Bullet body made late is first
// given the settings it was built with.
void ApplyBodySettings(Simulation& s, BodyState& b, const Vector3& gravity, bool force,
                       int kinematicAs = -1) {
    RigidBody& body = *b.body;
    if (!b.rb) {
        if (body.isKinematic && body.gridOnly) {  // still outside: only what decides its place is kept
            if (body.kinematicContacts != b.kinematicContacts) {
                b.kinematicContacts = body.kinematicContacts;
                b.needsReAdd = true;
            }
            return;
        }
        BulletBody(b);
    }
    btRigidBody& rb = *b.rb;
    const float mass = std::max(1e-4f, body.mass);
    const bool kinematic = kinematicAs >= 0 ? kinematicAs != 0 : body.isKinematic;
    if (force || kinematic != b.kinematic) {
        b.kinematic = kinematic;
        int flags = rb.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb.setCollisionFlags(flags);
        if (kinematic) {
            rb.setActivationState(DISABLE_DEACTIVATION);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            rb.forceActivationState(ACTIVE_TAG);
        }
        b.mass = -1;
        b.needsReAdd = true;  // the broadphase sorts static and moving things apart
    }
    if (force || body.kinematicContacts != b.kinematicContacts) {
        b.kinematicContacts = body.kinematicContacts;
        b.needsReAdd = true;  // the broadphase's pairs are made again with it
    }
    if (b.mass != mass) {
        b.mass = mass;
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = rb.getCollisionShape();
        if (!kinematic) {
            if (b.solids.empty()) {
                inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.0625f);
            } else {
                shape->calculateLocalInertia(mass, inertia);
            }
        }
        rb.setMassProps(kinematic ? 0 : mass, inertia);
        rb.updateInertiaTensor();
    }
    if (force || body.useGravity != b.gravity) {
        b.gravity = body.useGravity;
        rb.setFlags(b.gravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                              : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
        rb.setGravity(b.gravity ? ToBt(gravity) : btVector3(0, 0, 0));
        rb.activate(true);
    }
    if (force || body.constraints != b.constraints) {
        b.constraints = body.constraints;
        auto factor = [&](FreezeAxes f) { return HasFlag(b.constraints, f) ? 0.0f : 1.0f; };
        rb.setLinearFactor(btVector3(factor(FreezeAxes::PositionX), factor(FreezeAxes::PositionY),
                                     factor(FreezeAxes::PositionZ)));
        rb.setAngularFactor(btVector3(factor(FreezeAxes::RotationX), factor(FreezeAxes::RotationY),
                                      factor(FreezeAxes::RotationZ)));
        // Freezing stops motion along the axis at once, as a held pose should.
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
        rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
        rb.activate(true);
    }
    if (force || body.drag != b.drag || body.angularDrag != b.angularDrag) {
        b.drag = body.drag;
        b.angularDrag = body.angularDrag;
        // Bullet keeps (1 - damping)^dt of the velocity; drag d keeps about exp(-d dt).
        rb.setDamping(1 - std::exp(-std::max(0.0f, b.drag)), 1 - std::exp(-std::max(0.0f, b.angularDrag)));
    }
    (void)s;
}

}  // namespace

void PlaceBody(Simulation& s, BodyState& b, const Vector3& gravity) {
    b.layerBits = b.collideMask = 0;
    for (ColliderState* c : b.solids) {
        b.layerBits |= c->layerBit();
        b.collideMask |= s.MaskOfLayer(c->layer);
    }
    if (b.inWorld) s.world.removeRigidBody(b.rb.get());
    b.inWorld = false;
    const bool wasOutside = b.outside;
    b.outside = b.kinematic && b.body->gridOnly;
    const Transform& t = b.body->transform();
    b.lastPosition = t.position();
    if (b.outside && !wasOutside)  // until it next moves
        b.pushedPose = b.rb ? b.rb->getWorldTransform() : b.builtPose;
    if (!b.outside) {
        BulletBody(b);
        if (wasOutside) {  // its transform led while it was out: Bullet starts from there
            SyncChildren(s, b);
            const btTransform pose = ObjectPose(t) * b.offset;
            b.rb->setWorldTransform(pose);
            b.rb->setInterpolationWorldTransform(pose);
            b.writtenVersion = t.version();
        }
        s.world.addRigidBody(b.rb.get());
        b.inWorld = true;
    }
    if (b.rb) {
        b.rb->setGravity(b.gravity ? ToBt(gravity) : btVector3(0, 0, 0));
        b.rb->activate(true);
    }
    b.needsReAdd = false;
}

namespace {

// The body's Bullet shape: its one collider's own, or a compound of its colliders at their places.
btCollisionShape* MakeBodyShape(Simulation& s, BodyState& b) {
    b.compound.reset();
    if (b.solids.empty()) return &s.emptyShape;
    if (b.solids.size() == 1 && &b.solids[0]->collider->sceneObject() == &b.body->sceneObject())
        return b.solids[0]->shape.get();
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (ColliderState* c : b.solids) b.compound->addChildShape(c->childLocal, c->shape.get());
    return b.compound.get();
}

void MakeBulletBody(Simulation& s, BodyState& b) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, MakeBodyShape(s, b));
    info.m_friction = 0.6f;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(kOwnerBody);
    b.rb->setUserPointer(&b);
    b.rb->setWorldTransform(b.builtPose);
    b.rb->setInterpolationWorldTransform(b.builtPose);
}

void BuildBody(Simulation& s, BodyState& b, const Vector3& gravity) {
    ++s.bodyBuilds;
    b.needsShape = false;
    RigidBody& body = *b.body;
    const Transform& t = body.transform();
    if (b.inWorld) {
        s.world.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }
    std::sort(b.solids.begin(), b.solids.end(),
              [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    b.offset = btTransform::getIdentity();
    b.layerBits = b.collideMask = 0;
    for (ColliderState* c : b.solids) {
        b.layerBits |= c->layerBit();
        b.collideMask |= s.MaskOfLayer(c->layer);
    }
    if (b.solids.size() == 1 && &b.solids[0]->collider->sceneObject() == &body.sceneObject()) {
        ColliderState& c = *b.solids[0];
        b.offset = btTransform(btQuaternion::getIdentity(), ToBt(c.center * c.scale));
        c.childIndex = 0;
    } else if (!b.solids.empty()) {
        const btTransform inv = ObjectPose(t).inverse();
        int i = 0;
        for (ColliderState* c : b.solids) {
            const Transform& ct = c->collider->transform();
            c->childLocal =
                inv * ObjectPose(ct) * btTransform(btQuaternion::getIdentity(), ToBt(c->center * c->scale));
            c->childIndex = i++;
        }
    }
    const bool first = !b.built;
    b.built = true;
    if (first) {
        b.builtPose = ObjectPose(t) * b.offset;
        b.writtenVersion = t.version();
    }
    if (!b.rb && body.isKinematic && body.gridOnly) {
        // Outside Bullet's world from the start: its Bullet body waits until it enters.
        b.kinematic = true;
        b.kinematicContacts = body.kinematicContacts;
        PlaceBody(s, b, gravity);
        return;
    }
    if (!b.rb) {
        MakeBulletBody(s, b);
        b.rb->setLinearVelocity(ToBt(Access::PendingVelocity(body)));
        b.rb->setAngularVelocity(ToBt(Access::PendingAngularVelocity(body)));
    } else {
        b.rb->setCollisionShape(MakeBodyShape(s, b));
    }
    ApplyBodySettings(s, b, gravity, true);
    PlaceBody(s, b, gravity);
}

}  // namespace

btRigidBody* BulletBody(BodyState& b) {
    if (!b.rb && b.built) {
        // Made as BuildBody would have made it: kinematic and still, with the settings of now.
        Simulation& s = *b.sim;
        MakeBulletBody(s, b);
        const bool reAdd = b.needsReAdd;
        ApplyBodySettings(s, b, FromBt(s.world.getGravity()), true, 1);
        b.rb->setGravity(b.gravity ? s.world.getGravity() : btVector3(0, 0, 0));
        b.rb->activate(true);
        b.needsReAdd = reAdd;
    }
    return b.rb.get();
}

namespace {

// Mixes both bodies' addresses and the joint's settings into one number, and BuildJoint builds
// again when it changes. The solver passes are left out, since they can change on a standing
// constraint.
std::uint64_t JointSignature(const ConfigurableJoint& j, const btRigidBody* a, const btRigidBody* b) {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(a) * 1000003u ^ reinterpret_cast<std::uintptr_t>(b);
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (JointMotion m :
         {j.xMotion, j.yMotion, j.zMotion, j.angularXMotion, j.angularYMotion, j.angularZMotion})
        mix(static_cast<std::uint64_t>(m) + 1);
    for (float f : {j.anchor.x, j.anchor.y, j.anchor.z, j.linearLimit, j.angularXLimit, j.angularYLimit,
                    j.angularZLimit}) {
        // Floats are mixed by their bits, so even the smallest edit counts.
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits);
    }
    return h;
}

}  // namespace

// Undoes what ResolveCollider set up, whichever state the collider is in: in a body's shape, only
// listed with it, or alone in Bullet. A body that loses a solid is marked for rebuilding at the
// next Flush.
void DetachCollider(Simulation& s, ColliderState& st) {
    if (st.body) {
        BodyState& b = *st.body;
        std::erase(b.solids, &st);
        b.needsShape = true;
        s.structureDirty = true;
        st.body = nullptr;
    }
    if (RigidBody* rb = st.attached.Get(); rb && Access::Of(*rb))
        std::erase(Access::Of(*rb)->attachedAll, &st);
    st.attached.Reset();
    if (st.inBullet) {
        // Bodies asleep on it would otherwise hang in the air.
        btVector3 lo, hi;
        st.object->getCollisionShape()->getAabb(st.object->getWorldTransform(), lo, hi);
        // The margin catches bodies that rest on the collider with a small gap. Only sleeping ones
        // need the test, as those awake notice the loss by themselves.
        const btVector3 pad(0.1f, 0.1f, 0.1f);
        lo -= pad, hi += pad;
        for (auto& b : s.bodies) {
            if (!b->rb || !b->inWorld || b->rb->isActive()) continue;
            btVector3 blo, bhi;
            b->rb->getAabb(blo, bhi);
            if (TestAabbAgainstAabb2(lo, hi, blo, bhi)) b->rb->activate(true);
        }
        s.world.removeCollisionObject(st.object.get());
        SetInBullet(s, st, false);
    }
}

void BuildJoint(Simulation& s, JointState& js) {
    ConfigurableJoint* j = js.ref.Get();
    if (!j) return;
    RigidBody* own = j->GetComponent<RigidBody>();
    BodyState* a = own ? Access::Of(*own) : nullptr;
    RigidBody* other = j->connectedBody.Get();
    BodyState* b = other ? Access::Of(*other) : nullptr;
    btRigidBody* rbA = a && a->inWorld ? a->rb.get() : nullptr;
    btRigidBody* rbB = b && b->inWorld ? b->rb.get() : nullptr;
    const bool wantsOther = other != nullptr;
    // A joint of a body outside Bullet's world holds what it joins by carrying it.
    const bool carry = j->isActiveAndEnabled() && a && a->outside && a->built && rbB;
    if (carry) {
        // Keyed by the carrier's record: its Bullet body may not exist, and is never used.
        const std::uint64_t sig =
            JointSignature(*j, reinterpret_cast<const btRigidBody*>(a), rbB) ^ 0x5bd1e995u;
        if (js.carrier && sig == js.signature) return;
        if (js.constraint) {
            s.world.removeConstraint(js.constraint.get());
            js.constraint.reset();
            js.builtA = js.builtB = nullptr;
        }
        js.signature = sig;
        js.carrier = a;
        js.carried = b;
        // Where the two are now in Bullet (the carrier's last step), as a weld built now would hold.
        const btTransform carrier = a->pushedPose * a->offset.inverse();
        const btTransform held = b->rb->getWorldTransform() * b->offset.inverse();
        js.carriedLocal = carrier.inverse() * held;
        return;
    }
    js.carrier = js.carried = nullptr;
    const bool ready = j->isActiveAndEnabled() && rbA && (!wantsOther || rbB) && rbA != rbB;
    const std::uint64_t sig = ready ? JointSignature(*j, rbA, rbB) : 0;
    // A joint runs the solver passes its bodies ask for; contacts keep the world's count, so one
    // held good no longer makes the whole world's solver work five times as hard.
    const int passes =
        std::clamp(std::max(own ? own->solverIterations : 1, other ? other->solverIterations : 1), 1,
                   PhysicsWorld::kMaxSolverIterations);
    if (js.constraint && sig == js.signature) {
        if (js.constraint->getOverrideNumSolverIterations() != passes)
            js.constraint->setOverrideNumSolverIterations(passes);
        return;
    }
    if (js.constraint) {
        s.world.removeConstraint(js.constraint.get());
        js.constraint.reset();
        js.builtA = js.builtB = nullptr;
    }
    js.signature = sig;
    if (!ready) return;
    const Transform& t = j->transform();
    const btTransform anchor =
        ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(j->anchor * t.lossyScale()));
    const btTransform frameA = rbA->getWorldTransform().inverse() * anchor;
    if (rbB) {
        const btTransform frameB = rbB->getWorldTransform().inverse() * anchor;
        js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*rbA, *rbB, frameA, frameB);
    } else {
        js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*rbA, frameA);
    }
    const JointMotion lin[3] = {j->xMotion, j->yMotion, j->zMotion};
    const JointMotion ang[3] = {j->angularXMotion, j->angularYMotion, j->angularZMotion};
    const float angLimit[3] = {j->angularXLimit, j->angularYLimit, j->angularZLimit};
    for (int i = 0; i < 3; ++i) {
        const float l = std::max(0.0f, j->linearLimit);
        if (lin[i] == JointMotion::Locked) js.constraint->setLimit(i, 0, 0);
        else if (lin[i] == JointMotion::Limited) js.constraint->setLimit(i, -l, l);
        else js.constraint->setLimit(i, 1, -1);
        const float r = std::clamp(angLimit[i], 0.0f, 180.0f) * math::kDeg2Rad;
        if (ang[i] == JointMotion::Locked) js.constraint->setLimit(3 + i, 0, 0);
        else if (ang[i] == JointMotion::Limited) js.constraint->setLimit(3 + i, -r, r);
        else js.constraint->setLimit(3 + i, 1, -1);
    }
    js.constraint->setOverrideNumSolverIterations(passes);
    s.world.addConstraint(js.constraint.get(), true);
    js.builtA = rbA;
    js.builtB = rbB;
    rbA->activate(true);
    if (rbB) rbB->activate(true);
}

void LinkToTransform(ColliderState& c) {
    c.nextOnTransform = c.xf->physicsRecords().colliders;
    c.xf->physicsRecords().colliders = &c;
    c.moved = true;
    c.shapeFresh = false;
}

namespace {
// Takes `record` out of the list of its transform's records that starts at `head`.
template <class Record>
void Unlink(Record*& head, Record& record) {
    for (Record** p = &head; *p; p = &(*p)->nextOnTransform) {
        if (*p != &record) continue;
        *p = record.nextOnTransform;
        break;
    }
    record.nextOnTransform = nullptr;
}
}  // namespace

void UnlinkFromTransform(ColliderState& c) { Unlink(c.xf->physicsRecords().colliders, c); }

void LinkToTransform(BodyState& b) {
    b.nextOnTransform = b.xf->physicsRecords().bodies;
    b.xf->physicsRecords().bodies = &b;
    b.moved = true;
}

void UnlinkFromTransform(BodyState& b) { Unlink(b.xf->physicsRecords().bodies, b); }

void NoteMoves(Simulation& s) {
    // A moved transform moves everything under it: its records and its descendants' are marked.
    Transform::TakeMoved(s.owner, s.movedScratch);
    std::vector<const Transform*>& stack = s.walkScratch;
    for (const Transform* moved : s.movedScratch) {
        stack.push_back(moved);
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            const Transform::PhysicsRecords& r = t->physicsRecords();
            for (ColliderState* c = r.colliders; c; c = c->nextOnTransform)
                c->moved = true, c->shapeFresh = false;
            for (BodyState* b = r.bodies; b; b = b->nextOnTransform) b->moved = true;
            for (const Transform* child : t->children()) stack.push_back(child);
        }
    }
    s.movedScratch.clear();
}

void RefreshWorldShapes(Simulation& s) {
    // Parents first, and any transform two records share, on this thread: each record's own
    // transform is then worked out by one chunk alone, and every chunk writes its own records only.
    for (auto& cp : s.colliders) {
        ColliderState& c = *cp;
        if (c.shapeFresh || c.needsShape) continue;
        if (const Transform* p = c.xf->parent()) p->position();
        const Transform::PhysicsRecords& r = c.xf->physicsRecords();
        if (r.colliders != &c || c.nextOnTransform) c.xf->position();
    }
    constexpr std::size_t kGrain = 256;
    s.owner.jobs.ParallelFor(s.colliders.size(), kGrain,
                             [&s](std::size_t begin, std::size_t end, std::size_t) {
                                 for (std::size_t i = begin; i < end; ++i) {
                                     ColliderState& c = *s.colliders[i];
                                     if (!c.shapeFresh && !c.needsShape) UpdateWorldShape(c);
                                 }
                             });
}

namespace {

enum EditBits : std::uint8_t {
    kLeaving = 1,
    kTrigger = 2,
    kScale = 4,
    kParent = 8,
    kShape = 16,
    kLayer = 32
};

// What changed on a collider since the last step. It reads the components and transforms and
// writes only its own record's moved flag, so the colliders are read on the worker threads.
std::uint8_t EditsOf(ColliderState& c) {
    if (c.owner->isDestroying()) return kLeaving;
    const Collider& col = *c.collider;
    std::uint8_t e = 0;
    if ((col.isTrigger && !c.controller) != c.trigger) e |= kTrigger;
    // Only a transform that moved can have a new scale or parent.
    if (c.moved) {
        c.moved = false;
        const Transform& t = *c.xf;
        if (t.scaleVersion() != c.scaleVersion) e |= kScale;
        if (t.parent() != c.parentSeen) e |= kParent;
    }
    if (col.center != c.center || col.ShapeParameters() != c.params) e |= kShape;
    if (c.owner->layer != c.layer) e |= kLayer;
    return e;
}

void ApplyEdits(Simulation& s, ColliderState& c, std::uint8_t e) {
    if (e & kLeaving) {
        s.leaving.push_back(c.collider);
        return;
    }
    if (e & kTrigger) {
        c.trigger = !c.trigger;
        DetachCollider(s, c);
        c.needsResolve = true;
        c.needsShape = true;  // a solid needs a Bullet shape, a trigger none
        s.structureDirty = true;
    }
    // Moves and turns leave the shape alone: only a scale that may have changed is read.
    bool rescaled = false;
    if (e & kScale) {
        const Transform& t = *c.xf;
        rescaled = ScaleChanged(t.lossyScale(), c.scale);
        c.scaleVersion = t.scaleVersion();
    }
    if (e & kParent) {
        c.needsResolve = true;
        s.structureDirty = true;
    }
    if (rescaled || (e & kShape)) {
        c.needsShape = true;
        s.structureDirty = true;
    }
    if (e & kLayer) {
        c.layer = c.owner->layer;
        if (c.body) c.body->needsReAdd = true;
        else c.needsReAdd = true;
        s.structureDirty = true;
    }
}

enum BodyEditBits : std::uint8_t { kBodyLeaving = 1, kBodyReAdd = 2, kBodyOrder = 4 };

std::uint8_t EditsOf(const BodyState& b) {
    const RigidBody& body = *b.body;
    if (body.sceneObject().isDestroying()) return kBodyLeaving;
    std::uint8_t e = 0;
    if (b.built && (body.isKinematic != b.kinematic || (b.kinematic && body.gridOnly) != b.outside ||
                    body.kinematicContacts != b.kinematicContacts))
        e |= kBodyReAdd;
    if (b.moved && b.xf->parent() != b.parentSeen) e |= kBodyOrder;
    return e;
}

// Reads every record of `records` on the worker threads (`edits` gives each one's changes, 0 for
// none) and hands the changed ones to `apply` in the records' order.
template <class Records, class Edits, class Apply>
void ReadInChunks(Simulation& s, Records& records, Edits&& edits, Apply&& apply) {
    constexpr std::size_t kGrain = 512;
    const std::size_t chunks = Jobs::ChunkCount(records.size(), kGrain);
    if (s.editChunks.size() < chunks) s.editChunks.resize(chunks);
    s.owner.jobs.ParallelFor(records.size(), kGrain,
                             [&](std::size_t begin, std::size_t end, std::size_t chunk) {
                                 auto& out = s.editChunks[chunk];
                                 out.clear();
                                 for (std::size_t i = begin; i < end; ++i)
                                     if (const std::uint8_t e = edits(*records[i]))
                                         out.push_back({static_cast<std::uint32_t>(i), e});
                             });
    for (std::size_t chunk = 0; chunk < chunks; ++chunk)
        for (const auto& [index, e] : s.editChunks[chunk]) apply(*records[index], e);
}

}  // namespace

void ReadEdits(Simulation& s) {
    // Edits made since the last step: shapes, triggers, layers, parents, settings. Each record is
    // visited once a step, so the object being destroyed is noticed in the same pass; what changed
    // is then dealt with in the records' order, as one pass over them would.
    s.leaving.clear();
    s.leavingBodies.clear();
    ReadInChunks(
        s, s.colliders, [](ColliderState& c) { return EditsOf(c); },
        [&s](ColliderState& c, std::uint8_t e) { ApplyEdits(s, c, e); });
    ReadInChunks(
        s, s.bodies, [](BodyState& b) { return EditsOf(b); },
        [&s](BodyState& b, std::uint8_t e) {
            if (e & kBodyLeaving) {
                s.leavingBodies.push_back(b.body);
                return;
            }
            if (e & kBodyReAdd) {
                b.needsReAdd = true;
                s.structureDirty = true;
            }
            if (e & kBodyOrder) s.orderDirty = true;
        });
}

// Compound children that moved within their body.
void SyncChildren(Simulation& s, BodyState& b) {
    if (!b.compound) return;
    const btTransform inv = ObjectPose(*b.xf).inverse();
    bool changed = false;
    for (ColliderState* c : b.solids) {
        const Transform& ct = *c->xf;
        // A collider on the body's own object can't move against it; an edit of its centre goes
        // through a rebuild.
        if (&ct == b.xf) continue;
        const btTransform local =
            inv * ObjectPose(ct) * btTransform(btQuaternion::getIdentity(), ToBt(c->center * c->scale));
        if (PlaceChanged(local, c->childLocal)) {
            c->childLocal = local;
            // `false` puts off the compound's bounds, which are worked out once after the loop
            // however many children moved.
            b.compound->updateChildTransform(c->childIndex, local, false);
            ++s.childMoves;
            changed = true;
        }
    }
    if (changed) b.compound->recalculateLocalAabb();
}

void SyncCompoundChildren(Simulation& s) {
    // A body out of Bullet's world has no use for its compound until it enters (PlaceBody).
    for (auto& b : s.bodies)
        if (b->compound && !b->outside) SyncChildren(s, *b);
}

void PushMovedTransforms(Simulation& s, const Vector3& gravity, float dt) {
    // Moved transforms into Bullet.
    for (ColliderState* cp : s.inBullet) {
        ColliderState& c = *cp;
        if (c.xf->version() != c.bulletVersion) {
            PlaceStatic(c, !c.controller);
            s.world.updateSingleAabb(c.object.get());
        }
    }
    for (auto& bp : s.bodies) {
        BodyState& b = *bp;
        if (!b.built) continue;
        if (!b.outside) ApplyBodySettings(s, b, gravity, false);  // settings matter only in Bullet
        if (!b.moved) {  // where it was: an outside body stands still, one in Bullet goes on as it went
            b.stepStartVelocity = b.outside ? (dt > 0 ? (b.lastPosition - b.lastPosition) / dt : Vector3(0))
                                            : FromBt(b.rb->getLinearVelocity());
            continue;
        }
        b.moved = false;
        const Transform& t = *b.xf;
        const std::uint64_t version = t.version();
        if (version != b.writtenVersion) {
            const btTransform pose = ObjectPose(t) * b.offset;
            b.writtenVersion = version;
            ++s.posePushes;
            if (b.outside) {
                b.pushedPose = pose;  // Bullet never sees it; a weld built now starts from here
            } else {
                b.rb->setWorldTransform(pose);
                if (!b.kinematic) b.rb->setInterpolationWorldTransform(pose);
                // Awake, so the step's own bounds pass places it in the broadphase: a second pass
                // here would sort every moved hand of a crowd against its neighbours twice.
                b.rb->activate(true);
            }
        }
        if (b.outside) {
            const Vector3 p = t.position();
            b.stepStartVelocity = dt > 0 ? (p - b.lastPosition) / dt : Vector3(0);
            b.lastPosition = p;
        } else {
            b.stepStartVelocity = FromBt(b.rb->getLinearVelocity());
        }
    }
    s.world.getSolverInfo().m_numIterations = PhysicsWorld::kWorldSolverIterations;
}

// Puts each carried body where its carrier's transform now asks for it, both in the scene and in
// Bullet.
void PlaceCarried(Simulation& s) {
    for (auto& jp : s.joints) {
        JointState& j = *jp;
        if (!j.carrier || !j.carried || !j.carried->rb) continue;
        BodyState& held = *j.carried;
        const btTransform pose = ObjectPose(*j.carrier->xf) * j.carriedLocal;
        Transform& t = *held.xf;
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), glm::normalize(FromBt(pose.getRotation())));
        // Recorded so that the next step does not take this write for a move from outside.
        held.writtenVersion = t.version();
        const btTransform bodyPose = pose * held.offset;
        held.rb->setWorldTransform(bodyPose);
        held.rb->setInterpolationWorldTransform(bodyPose);
        // With the carrier's speed, a body that is let go flies on instead of dropping from rest.
        held.rb->setLinearVelocity(ToBt(j.carrier->stepStartVelocity));
        held.rb->setAngularVelocity(btVector3(0, 0, 0));
        held.rb->activate(true);
    }
}

// Copies the poses of awake dynamic bodies to their transforms. Kinematic bodies are led by their
// transforms, and sleeping ones have not moved.
void WriteBackPoses(Simulation& s) {
    if (s.orderDirty) {
        s.bodyOrder.clear();
        for (auto& b : s.bodies) {
            b->parentSeen = b->body->transform().parent();
            b->depth = Depth(b->body->transform());
            s.bodyOrder.push_back(b.get());
        }
        // Moving a parent moves its children too, so a child written first would be carried off
        // its pose. The serial settles ties, so the order is the same each time.
        std::sort(s.bodyOrder.begin(), s.bodyOrder.end(), [](const BodyState* x, const BodyState* y) {
            return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
        });
        s.orderDirty = false;
    }
    for (BodyState* b : s.bodyOrder) {
        if (!b->rb || !b->inWorld || b->kinematic || !b->rb->isActive()) continue;
        // Takes the offset off again: with an offset of (0, 2, 0) and no turning, a Bullet body at
        // y = 5 puts its object at y = 3.
        const btTransform pose = b->rb->getWorldTransform() * b->offset.inverse();
        Transform& t = *b->xf;
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), glm::normalize(FromBt(pose.getRotation())));
        b->writtenVersion = t.version();
    }
}

}  // namespace physics_detail

using namespace physics_detail;

void PhysicsWorld::Flush() {
    Simulation& s = *sim_;
    if (!s.structureDirty) return;
    s.structureDirty = false;
    for (auto& c : s.colliders)
        if (c->needsShape) BuildColliderShape(s, *c);
    for (auto& c : s.colliders)
        if (c->needsResolve) ResolveCollider(s, *c);
    for (auto& c : s.colliders) {
        if (c->needsReAdd && c->inBullet) {
            s.world.removeCollisionObject(c->object.get());
            AddStaticToWorld(s, *c);
        }
        c->needsReAdd = false;
    }
    for (auto& b : s.bodies) {
        if (b->needsShape || !b->built) {
            BuildBody(s, *b, gravity_);
            continue;
        }
        ApplyBodySettings(s, *b, gravity_, false);
        if (b->needsReAdd) PlaceBody(s, *b, gravity_);
    }
    for (auto& j : s.joints) BuildJoint(s, *j);
}

void PhysicsWorld::SyncBody(RigidBody& body) {
    Flush();
    BodyState* b = Access::Of(body);
    if (!b || !b->built) return;
    ApplyBodySettings(*sim_, *b, gravity_, false);
    if (b->needsReAdd || (b->kinematic && body.gridOnly) != b->outside) PlaceBody(*sim_, *b, gravity_);
}

}  // namespace platform
