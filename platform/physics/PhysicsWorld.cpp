#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/ShapeOverlap.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace platform {

namespace physics_detail {

namespace {

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Where an object sits, without scale.
btTransform ObjectPose(const Transform& t) { return ToBt(t.position(), t.rotation()); }

Vector3 AbsScale(const Vector3& s) { return glm::abs(s); }

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& local, const Vector3& scale) {
    const Vector3 s = AbsScale(scale);
    switch (local.kind) {
    case ColliderShape::Kind::Box: {
        const Vector3 he = glm::max(local.halfExtents * s, Vector3(1e-3f));
        auto box = std::make_unique<btBoxShape>(ToBt(he));
        box->setMargin(std::min(0.04f, 0.2f * std::min({he.x, he.y, he.z})));
        return box;
    }
    case ColliderShape::Kind::Sphere: {
        const float r = std::max(1e-3f, local.radius * std::max({s.x, s.y, s.z}));
        return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Kind::Capsule: {
        const int a = std::clamp(local.axis, 0, 2);
        const float r = std::max(1e-3f, local.radius * std::max(s[(a + 1) % 3], s[(a + 2) % 3]));
        const float cylinder = std::max(0.0f, 2 * local.halfHeight * s[a] - 2 * r);
        if (a == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    }
    return std::make_unique<btSphereShape>(0.5f);
}

}  // namespace

class LayerFilter : public btOverlapFilterCallback {
public:
    explicit LayerFilter(Simulation& s) : sim(s) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    Simulation& sim;
};

struct Simulation {
    explicit Simulation(World& w)
        : owner(w), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config), filter(*this) {
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static colliders that move are re-placed one by one; the rest keep their bounds.
        world.setForceUpdateAllAabbs(false);
        // Moving bounds are stretched ahead along their motion by half their size, so a running
        // stickman's hands and torso are re-sorted against their neighbours every few steps
        // instead of every step.
        broadphase.m_prediction = 1;
    }
    ~Simulation() {
        for (auto& j : joints)
            if (j->constraint) world.removeConstraint(j->constraint.get());
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }

    World& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    LayerFilter filter;
    btEmptyShape emptyShape;

    std::vector<std::unique_ptr<ColliderState>> colliders;  // in the simulation
    std::vector<std::unique_ptr<ColliderState>> graveyard;  // out of it, last contacts pending
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<BodyState*> bodyOrder;  // parents before children, for the pose write-back
    std::vector<std::unique_ptr<JointState>> joints;
    // Ignore pairs, as each collider's short list of partners by creation serial: a ragdoll's parts
    // all ignore one another, so in a crowd nearly every pair the trigger grid meets asks.
    std::vector<std::vector<std::uint32_t>> ignoreLists;
    std::size_t ignoredPairs = 0;
    bool structureDirty = true;
    bool orderDirty = true;
    std::uint32_t nextSerial = 1;
    std::uint32_t nextBodySerial = 1;
    std::uint64_t epoch = 0;
    bool dispatching = false;

    struct Pair {
        std::uint64_t key;
        ColliderState* a;  // the lower serial
        ColliderState* b;
        int manifold;
    };
    std::vector<Pair> prevTriggers, curTriggers, prevSolids, curSolids, sortScratch;

    // Trigger grid: every collider's bounds hashed into cells, rebuilt each step. Each collider's bounds and filter bits sit packed in `proxies`, so the grid's candidates are
    // sorted out without touching the colliders' own (large) records.
    struct Proxy {
        Vector3 mn, mx;
        std::uint32_t layerBit, mask, serial;
        bool trigger, moving;
        bool ignores;  // in some ignore pair: only then is the ignore set asked
        ColliderState* state;
        const void* owner;  // the collider's object and its rigid body: parts of one owner never meet
        const void* body;
    };
    std::vector<Proxy> proxies;
    std::vector<std::uint32_t> stamps;
    // Solid colliders and trigger volumes hash apart: most volumes sense no other volume (their
    // layers say so), and then never look through them.
    struct Grid {
        std::vector<std::uint32_t> bucketStart;
        std::vector<std::uint32_t> bucketItems;
        std::vector<std::uint32_t> bucketBits;  // each item's layer bit, beside it: a query sorts out
                                                // layers it cannot meet without touching the proxy
        std::vector<std::uint32_t> large;  // too big for cells: tested by every query
        std::uint32_t bucketMask = 0;
        std::uint32_t layerBits = 0;       // layers of what it holds
    };
    // Solid colliders hash apart by layer too: in a crowd most of them are hands that no sensing
    // volume looks for, and a volume then never looks through them.
    Grid solidGrids[32];
    std::uint32_t solidLayers = 0;  // layers that have a solid grid this step
    std::vector<std::uint32_t> members[33];  // scratch: proxies of each solid layer, then the volumes
    Grid triggerGrid;
    float cellSize = 2;
    std::uint32_t stamp = 0;
    bool gridValid = false;

    // ---- helpers ----
    std::uint32_t MaskOfLayer(int layer) const {
        return layer >= 0 && layer < 32 ? owner.project.collisionMask[layer] : 0u;
    }
    bool LayersCollide(const ColliderState& a, const ColliderState& b) const {
        return owner.project.LayersCollide(a.layer, b.layer);
    }
    bool IgnoredSerials(std::uint32_t a, std::uint32_t b) const {
        if (a >= ignoreLists.size()) return false;
        const auto& list = ignoreLists[a];
        return std::find(list.begin(), list.end(), b) != list.end();
    }
    bool Ignored(const ColliderState& a, const ColliderState& b) const {
        return ignoredPairs != 0 && IgnoredSerials(a.serial, b.serial);
    }
    bool HasIgnores(std::uint32_t serial) const {
        return serial < ignoreLists.size() && !ignoreLists[serial].empty();
    }
    /// Adds or takes out the pair; false when it already was (or was not) ignored.
    bool SetIgnored(std::uint32_t a, std::uint32_t b, bool ignore) {
        if (IgnoredSerials(a, b) == ignore) return false;
        const std::uint32_t most = std::max(a, b);
        if (ignoreLists.size() <= most) ignoreLists.resize(most + 1);
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
            auto& list = ignoreLists[from];
            if (ignore) list.push_back(to);
            else list.erase(std::find(list.begin(), list.end(), to));
            if (a == b) break;
        }
        ignoredPairs += ignore ? 1 : -1;
        return true;
    }

    ColliderState* ColliderOf(const btCollisionObject* o, int childIndex) const {
        if (o->getUserIndex() == kOwnerCollider) return static_cast<ColliderState*>(o->getUserPointer());
        if (o->getUserIndex() != kOwnerBody) return nullptr;
        auto* b = static_cast<BodyState*>(o->getUserPointer());
        if (b->solids.empty()) return nullptr;
        if (b->compound && childIndex >= 0 && childIndex < static_cast<int>(b->solids.size()))
            return b->solids[childIndex];
        return b->solids.front();
    }
    void FilterBits(const btCollisionObject* o, std::uint32_t& bits, std::uint32_t& mask) const {
        if (o->getUserIndex() == kOwnerCollider) {
            auto* c = static_cast<ColliderState*>(o->getUserPointer());
            bits = c->layerBit(), mask = MaskOfLayer(c->layer);
        } else if (o->getUserIndex() == kOwnerBody) {
            auto* b = static_cast<BodyState*>(o->getUserPointer());
            bits = b->layerBits, mask = b->collideMask;
        } else {
            bits = mask = 0;
        }
    }
    // Colliders of a Bullet object, for ignore pairs.
    void CollidersOf(const btCollisionObject* o, ColliderState* out[], int& n, int cap) const {
        n = 0;
        if (o->getUserIndex() == kOwnerCollider) {
            out[n++] = static_cast<ColliderState*>(o->getUserPointer());
        } else if (o->getUserIndex() == kOwnerBody) {
            for (ColliderState* c : static_cast<BodyState*>(o->getUserPointer())->solids)
                if (n < cap) out[n++] = c;
        }
    }
    // A pair is ignored when every collider pair across the two objects is.
    bool ObjectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
        if (ignoredPairs == 0) return false;
        ColliderState* ca[8];
        ColliderState* cb[8];
        int na = 0, nb = 0;
        CollidersOf(a, ca, na, 8);
        CollidersOf(b, cb, nb, 8);
        if (na == 0 || nb == 0) return false;
        for (int i = 0; i < na; ++i)
            for (int j = 0; j < nb; ++j)
                if (!Ignored(*ca[i], *cb[j])) return false;
        return true;
    }
    bool ObjectsCollide(const btCollisionObject* a, const btCollisionObject* b) const {
        std::uint32_t bitsA, maskA, bitsB, maskB;
        FilterBits(a, bitsA, maskA);
        FilterBits(b, bitsB, maskB);
        if (!(bitsA & maskB) || !(bitsB & maskA)) return false;
        return !ObjectsIgnored(a, b);
    }

    btCollisionObject* BulletObjectOf(ColliderState& c) const {
        if (c.body) return c.body->rb.get();
        return c.inBullet ? c.object.get() : nullptr;
    }
};

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Static and kinematic things never push each other; sorting them out here spares the narrowphase.
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    return sim.ObjectsCollide(a, b);
}

}  // namespace physics_detail

using namespace physics_detail;

namespace {

// Asks Bullet's broadphase which objects a ray's path meets; each is then tested exactly.
template <class F>
struct BroadphaseRay : btBroadphaseRayCallback {
    BroadphaseRay(const btVector3& from, const btVector3& to, F&& f) : visit(f) {
        const btVector3 d = (to - from).normalized();
        for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1 / d[i];
        for (int i = 0; i < 3; ++i) m_signs[i] = m_rayDirectionInverse[i] < 0;
        m_lambda_max = d.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    F& visit;
};

// The controller's sweep: stops at what it may not pass through, ignoring surfaces it moves along.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(Simulation& s, ColliderState& m, const btVector3& d) : sim(s), me(m), dir(d) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == me.object.get()) return false;
        return sim.ObjectsCollide(me.object.get(), o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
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

RigidBody* LiveBodyOf(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (RigidBody* b : t->sceneObject().GetComponents<RigidBody>())
            if (b->isActiveAndEnabled()) return b;
    return nullptr;
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace

// ---- the module ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), sim_(std::make_unique<Simulation>(world)) {
    sim_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the module must not point into it.
    for (auto& c : sim_->colliders)
        if (Collider* col = c->ref.Get()) Access::Of(*col) = nullptr;
    for (auto& b : sim_->bodies)
        if (RigidBody* rb = b->ref.Get()) Access::Of(*rb) = nullptr;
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
    st->serial = c.serial_;
    st->controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    st->trigger = c.isTrigger && !st->controller;
    st->layer = c.sceneObject().layer;
    st->slot = s.colliders.size();
    Access::Of(c) = st.get();
    s.colliders.push_back(std::move(st));
    s.structureDirty = true;
}

namespace {
void DetachCollider(Simulation& s, ColliderState& st) {
    if (st.body) {
        BodyState& b = *st.body;
        std::erase(b.solids, &st);
        b.needsShape = true;
        s.structureDirty = true;
        st.body = nullptr;
    }
    if (RigidBody* rb = st.attached.Get(); rb && Access::Of(*rb)) std::erase(Access::Of(*rb)->attachedAll, &st);
    st.attached.Reset();
    if (st.inBullet) {
        // Bodies asleep on it would otherwise hang in the air.
        btVector3 lo, hi;
        st.object->getCollisionShape()->getAabb(st.object->getWorldTransform(), lo, hi);
        const btVector3 pad(0.1f, 0.1f, 0.1f);
        lo -= pad, hi += pad;
        for (auto& b : s.bodies) {
            if (!b->rb || !b->inWorld || b->rb->isActive()) continue;
            btVector3 blo, bhi;
            b->rb->getAabb(blo, bhi);
            if (TestAabbAgainstAabb2(lo, hi, blo, bhi)) b->rb->activate(true);
        }
        s.world.removeCollisionObject(st.object.get());
        st.inBullet = false;
    }
}
}  // namespace

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderState* st = Access::Of(c);
    if (!st) return;
    Simulation& s = *sim_;
    Access::Of(c) = nullptr;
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
    st->serial = s.nextBodySerial++;
    st->slot = s.bodies.size();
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
    }
    for (auto& j : s.joints) {
        if (j->constraint && (j->builtA == st->rb.get() || j->builtB == st->rb.get())) {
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

// ---- structure: shapes, attachments, Bullet objects ----

namespace {

void PlaceStatic(ColliderState& c, bool teleport = true) {
    const Transform& t = c.collider->transform();
    const Vector3 offset = c.center * c.scale;
    c.object->setWorldTransform(ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(offset)));
    // A controller's moves are no teleports: Bullet turns them into the velocity it pushes with.
    if (teleport) c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    c.bulletVersion = t.version();
}

void AddStaticToWorld(Simulation& s, ColliderState& c) {
    if (c.controller) {
        auto* rb = static_cast<btRigidBody*>(c.object.get());
        s.world.addRigidBody(rb);
    } else {
        s.world.addCollisionObject(c.object.get());
    }
    c.inBullet = true;
}

void BuildColliderShape(Simulation& s, ColliderState& c) {
    Collider& col = *c.collider;
    c.local = col.LocalShape();
    c.params = col.ShapeParameters();
    c.center = col.center;
    c.scale = col.transform().lossyScale();
    const bool wasIn = c.inBullet;
    if (wasIn) {
        s.world.removeCollisionObject(c.object.get());
        c.inBullet = false;
    }
    c.shape = MakeShape(c.local, c.scale);
    if (!c.object) {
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
    }
    c.object->setCollisionShape(c.shape.get());
    PlaceStatic(c);
    if (c.body) {
        c.body->needsShape = true;
    } else if (wasIn) {
        AddStaticToWorld(s, c);
    }
    c.shapeVersion = 0;  // world shape must be recomputed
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
        PlaceStatic(c);
        AddStaticToWorld(s, c);
    }
}

void ApplyBodySettings(Simulation& s, BodyState& b, const Vector3& gravity, bool force) {
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    const float mass = std::max(1e-4f, body.mass);
    const bool kinematic = body.isKinematic;
    if (force || kinematic != b.kinematic) {
        b.kinematic = kinematic;
        int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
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
        rb.setFlags(b.gravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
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

void BuildBody(Simulation& s, BodyState& b, const Vector3& gravity) {
    b.needsShape = false;
    RigidBody& body = *b.body;
    const Transform& t = body.transform();
    if (b.inWorld) {
        s.world.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }
    std::sort(b.solids.begin(), b.solids.end(),
              [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &s.emptyShape;
    b.offset = btTransform::getIdentity();
    b.layerBits = b.collideMask = 0;
    for (ColliderState* c : b.solids) {
        b.layerBits |= c->layerBit();
        b.collideMask |= s.MaskOfLayer(c->layer);
    }
    if (b.solids.size() == 1 && &b.solids[0]->collider->sceneObject() == &body.sceneObject()) {
        ColliderState& c = *b.solids[0];
        shape = c.shape.get();
        b.offset = btTransform(btQuaternion::getIdentity(), ToBt(c.center * c.scale));
        c.childIndex = 0;
    } else if (!b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        const btTransform inv = ObjectPose(t).inverse();
        int i = 0;
        for (ColliderState* c : b.solids) {
            const Transform& ct = c->collider->transform();
            c->childLocal = inv * ObjectPose(ct) * btTransform(btQuaternion::getIdentity(), ToBt(c->center * c->scale));
            compound->addChildShape(c->childLocal, c->shape.get());
            c->childIndex = i++;
        }
        shape = compound.get();
    }
    const btTransform pose = ObjectPose(t) * b.offset;
    if (!b.rb) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
        info.m_friction = 0.6f;
        b.rb = std::make_unique<btRigidBody>(info);
        b.rb->setUserIndex(kOwnerBody);
        b.rb->setUserPointer(&b);
        b.rb->setWorldTransform(pose);
        b.rb->setInterpolationWorldTransform(pose);
        b.rb->setLinearVelocity(ToBt(Access::PendingVelocity(body)));
        b.rb->setAngularVelocity(ToBt(Access::PendingAngularVelocity(body)));
        b.writtenVersion = t.version();
    } else {
        b.rb->setCollisionShape(shape);
    }
    b.compound = std::move(compound);
    ApplyBodySettings(s, b, gravity, true);
    b.needsReAdd = false;
    s.world.addRigidBody(b.rb.get());
    b.inWorld = true;
    if (b.gravity) b.rb->setGravity(ToBt(gravity));
    else b.rb->setGravity(btVector3(0, 0, 0));
}

std::uint64_t JointSignature(const ConfigurableJoint& j, const btRigidBody* a, const btRigidBody* b) {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(a) * 1000003u ^ reinterpret_cast<std::uintptr_t>(b);
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (JointMotion m : {j.xMotion, j.yMotion, j.zMotion, j.angularXMotion, j.angularYMotion, j.angularZMotion})
        mix(static_cast<std::uint64_t>(m) + 1);
    for (float f : {j.anchor.x, j.anchor.y, j.anchor.z, j.linearLimit, j.angularXLimit, j.angularYLimit, j.angularZLimit}) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits);
    }
    return h;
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
    const bool ready = j->isActiveAndEnabled() && rbA && (!wantsOther || rbB) && rbA != rbB;
    const std::uint64_t sig = ready ? JointSignature(*j, rbA, rbB) : 0;
    if (js.constraint && sig == js.signature) return;
    if (js.constraint) {
        s.world.removeConstraint(js.constraint.get());
        js.constraint.reset();
        js.builtA = js.builtB = nullptr;
    }
    js.signature = sig;
    if (!ready) return;
    const Transform& t = j->transform();
    const btTransform anchor = ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(j->anchor * t.lossyScale()));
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
    s.world.addConstraint(js.constraint.get(), true);
    js.builtA = rbA;
    js.builtB = rbB;
    rbA->activate(true);
    if (rbB) rbB->activate(true);
}

}  // namespace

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
        if (b->needsShape || !b->rb) {
            BuildBody(s, *b, gravity_);
            continue;
        }
        ApplyBodySettings(s, *b, gravity_, false);
        if (b->needsReAdd) {
            b->layerBits = b->collideMask = 0;
            for (ColliderState* c : b->solids) {
                b->layerBits |= c->layerBit();
                b->collideMask |= s.MaskOfLayer(c->layer);
            }
            s.world.removeRigidBody(b->rb.get());
            s.world.addRigidBody(b->rb.get());
            b->rb->setGravity(b->gravity ? ToBt(gravity_) : btVector3(0, 0, 0));
            b->rb->activate(true);
            b->needsReAdd = false;
        }
    }
    for (auto& j : s.joints) BuildJoint(s, *j);
}

// ---- the step ----

void PhysicsWorld::PhysicsStep(float dt) {
    Simulation& s = *sim_;
    ++s.epoch;
    s.cellSize = std::max(0.05f, triggerCellSize);
    auto now = [this] { return profileClock ? profileClock() : 0.0; };
    const double t0 = now();

    // Objects being destroyed leave now: their contacts end in this step, while they still exist.
    {
        std::vector<Collider*> leaving;
        for (auto& c : s.colliders)
            if (c->collider->sceneObject().isDestroying()) leaving.push_back(c->collider);
        std::vector<RigidBody*> leavingBodies;
        for (auto& b : s.bodies)
            if (b->body->sceneObject().isDestroying()) leavingBodies.push_back(b->body);
        for (Collider* c : leaving) RemoveCollider(*c);
        for (RigidBody* b : leavingBodies) RemoveBody(*b);
    }
    // 1. Edits made since the last step: shapes, triggers, layers, parents, settings.
    for (auto& cp : s.colliders) {
        ColliderState& c = *cp;
        Collider& col = *c.collider;
        const bool trigger = col.isTrigger && !c.controller;
        if (trigger != c.trigger) {
            c.trigger = trigger;
            DetachCollider(s, c);
            c.needsResolve = true;
            s.structureDirty = true;
        }
        const Transform& t = col.transform();
        if (t.version() != c.shapeVersion || col.center != c.center || col.ShapeParameters() != c.params) {
            const Vector3 scale = t.lossyScale();
            if (scale != c.scale || col.center != c.center || col.ShapeParameters() != c.params) {
                c.needsShape = true;
                s.structureDirty = true;
            }
        }
        if (t.parent() != c.parentSeen) {
            c.needsResolve = true;
            s.structureDirty = true;
        }
        const int layer = col.sceneObject().layer;
        if (layer != c.layer) {
            c.layer = layer;
            if (c.body) c.body->needsReAdd = true;
            else c.needsReAdd = true;
            s.structureDirty = true;
        }
    }
    for (auto& b : s.bodies) {
        if (b->rb && b->body->isKinematic != b->kinematic) {
            b->needsReAdd = true;
            s.structureDirty = true;
        }
        if (b->body->transform().parent() != b->parentSeen) s.orderDirty = true;
    }
    Flush();
    for (auto& j : s.joints) BuildJoint(s, *j);
    // Compound children that moved within their body.
    for (auto& b : s.bodies) {
        if (!b->compound) continue;
        const btTransform inv = ObjectPose(b->body->transform()).inverse();
        bool changed = false;
        for (ColliderState* c : b->solids) {
            const Transform& ct = c->collider->transform();
            if (&ct == &b->body->transform()) continue;
            const btTransform local = inv * ObjectPose(ct) * btTransform(btQuaternion::getIdentity(), ToBt(c->center * c->scale));
            if (!(local == c->childLocal)) {
                c->childLocal = local;
                b->compound->updateChildTransform(c->childIndex, local, false);
                changed = true;
            }
        }
        if (changed) b->compound->recalculateLocalAabb();
    }

    // 2. Moved transforms into Bullet.
    for (auto& cp : s.colliders) {
        ColliderState& c = *cp;
        if (!c.inBullet) continue;
        if (c.collider->transform().version() != c.bulletVersion) {
            PlaceStatic(c, !c.controller);
            s.world.updateSingleAabb(c.object.get());
        }
    }
    int iterations = 1;
    bool anyBody = false;
    for (auto& bp : s.bodies) {
        BodyState& b = *bp;
        if (!b.rb) continue;
        ApplyBodySettings(s, b, gravity_, false);
        const Transform& t = b.body->transform();
        if (t.version() != b.writtenVersion) {
            const btTransform pose = ObjectPose(t) * b.offset;
            b.rb->setWorldTransform(pose);
            if (!b.kinematic) b.rb->setInterpolationWorldTransform(pose);
            // Awake, so the step's own bounds pass places it in the broadphase: a second pass here
            // would sort every moved hand of a crowd against its neighbours twice.
            b.rb->activate(true);
            b.writtenVersion = t.version();
        }
        b.stepStartVelocity = FromBt(b.rb->getLinearVelocity());
        iterations = std::max(iterations, b.body->solverIterations);
        anyBody = true;
    }
    s.world.getSolverInfo().m_numIterations = anyBody ? std::clamp(iterations, 1, kMaxSolverIterations) : 6;
    const double t1 = now();

    // 3. The simulation, then dynamic bodies write their pose back, parents first.
    s.world.stepSimulation(dt, 0, dt);
    if (s.orderDirty) {
        s.bodyOrder.clear();
        for (auto& b : s.bodies) {
            b->parentSeen = b->body->transform().parent();
            b->depth = Depth(b->body->transform());
            s.bodyOrder.push_back(b.get());
        }
        std::sort(s.bodyOrder.begin(), s.bodyOrder.end(), [](const BodyState* x, const BodyState* y) {
            return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
        });
        s.orderDirty = false;
    }
    for (BodyState* b : s.bodyOrder) {
        if (!b->rb || !b->inWorld || b->kinematic || !b->rb->isActive()) continue;
        const btTransform pose = b->rb->getWorldTransform() * b->offset.inverse();
        Transform& t = b->body->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), glm::normalize(FromBt(pose.getRotation())));
        b->writtenVersion = t.version();
    }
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

// ---- contacts ----

namespace {

void UpdateWorldShape(ColliderState& c) {
    const Transform& t = c.collider->transform();
    if (t.version() == c.shapeVersion) return;
    c.world = ToWorldShape(c.local, t.position(), t.rotation(), c.scale);
    c.shapeVersion = t.version();
    if (c.trigger && c.object) {
        c.object->setWorldTransform(ToBt(c.world.center, c.world.rotation));
    }
}

inline std::uint32_t CellHash(int x, int y, int z) {
    return static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
           static_cast<std::uint32_t>(z) * 83492791u;
}

constexpr int kLargeCells = 64;

// Cells are columns over the ground: crowds stand on it, so hashing height as well would put
// nearly everything that stands on the floor into two cells (below and above y = 0) and make
// every query look through both. Height is sorted out by the bounds test.
void CellRange(const ColliderShape& w, float cell, int mn[3], int mx[3]) {
    for (int i = 0; i < 3; i += 2) {
        mn[i] = static_cast<int>(std::floor(std::max(-1e6f, w.boundsMin[i]) / cell));
        mx[i] = static_cast<int>(std::floor(std::min(1e6f, w.boundsMax[i]) / cell));
    }
    mn[1] = mx[1] = 0;
}

long long CellCount(const int mn[3], const int mx[3]) {
    return static_cast<long long>(mx[0] - mn[0] + 1) * (mx[1] - mn[1] + 1) * (mx[2] - mn[2] + 1);
}

void FillGrid(Simulation& s, Simulation::Grid& g, const std::vector<std::uint32_t>& members) {
    g.large.clear();
    g.layerBits = 0;
    std::size_t entries = 0;
    for (std::uint32_t i : members) {
        const Simulation::Proxy& p = s.proxies[i];
        g.layerBits |= p.layerBit;
        if (p.state->large) g.large.push_back(i);
        else entries += static_cast<std::size_t>(CellCount(p.state->cellMin, p.state->cellMax));
    }
    std::uint32_t buckets = 64;
    while (buckets < entries * 2) buckets <<= 1;
    g.bucketMask = buckets - 1;
    g.bucketStart.assign(buckets + 1, 0);
    auto each = [&](const ColliderState& c, auto&& f) {
        for (int x = c.cellMin[0]; x <= c.cellMax[0]; ++x)
            for (int y = c.cellMin[1]; y <= c.cellMax[1]; ++y)
                for (int z = c.cellMin[2]; z <= c.cellMax[2]; ++z) f(CellHash(x, y, z) & g.bucketMask);
    };
    for (std::uint32_t i : members)
        if (!s.proxies[i].state->large) each(*s.proxies[i].state, [&](std::uint32_t h) { ++g.bucketStart[h + 1]; });
    for (std::uint32_t i = 0; i < buckets; ++i) g.bucketStart[i + 1] += g.bucketStart[i];
    g.bucketItems.assign(entries, 0);
    g.bucketBits.assign(entries, 0);
    std::vector<std::uint32_t> fill(g.bucketStart.begin(), g.bucketStart.end() - 1);
    for (std::uint32_t i : members) {
        const Simulation::Proxy& p = s.proxies[i];
        if (!p.state->large)
            each(*p.state, [&](std::uint32_t h) {
                g.bucketBits[fill[h]] = p.layerBit;
                g.bucketItems[fill[h]++] = i;
            });
    }
}

void BuildGrid(Simulation& s) {
    s.proxies.clear();
    s.proxies.reserve(s.colliders.size());
    for (auto& cp : s.colliders) {
        ColliderState& c = *cp;
        UpdateWorldShape(c);
        CellRange(c.world, s.cellSize, c.cellMin, c.cellMax);
        c.large = CellCount(c.cellMin, c.cellMax) > kLargeCells;
        s.proxies.push_back({c.world.boundsMin, c.world.boundsMax, c.layerBit(), s.MaskOfLayer(c.layer), c.serial,
                             c.trigger, c.attached || c.controller, s.HasIgnores(c.serial), &c,
                             &c.collider->sceneObject(), c.attached.Get()});
    }
    s.stamps.assign(s.proxies.size(), 0);
    s.stamp = 0;
    for (auto& m : s.members) m.clear();
    for (std::uint32_t i = 0; i < s.proxies.size(); ++i) {
        const Simulation::Proxy& p = s.proxies[i];
        if (p.trigger) s.members[32].push_back(i);
        else if (p.layerBit) s.members[std::countr_zero(p.layerBit)].push_back(i);
    }
    s.solidLayers = 0;
    for (int layer = 0; layer < 32; ++layer) {
        if (s.members[layer].empty()) continue;
        s.solidLayers |= 1u << layer;
        FillGrid(s, s.solidGrids[layer], s.members[layer]);
    }
    FillGrid(s, s.triggerGrid, s.members[32]);
    s.gridValid = true;
}

// Calls `f(index)` once for every proxy of the grid whose cells meet the box [mn, mx]; `stamp`
// is the query's own mark, so a proxy in several cells is seen once. Proxies on no layer of `mask`
// are passed over.
template <class F>
void QueryGrid(Simulation& s, const Simulation::Grid& g, std::uint32_t stamp, const Vector3& mn, const Vector3& mx,
               std::uint32_t mask, F&& f) {
    ColliderShape box;
    box.boundsMin = mn;
    box.boundsMax = mx;
    int lo[3], hi[3];
    CellRange(box, s.cellSize, lo, hi);
    auto visit = [&](std::uint32_t i) {
        if (s.stamps[i] == stamp) return;
        s.stamps[i] = stamp;
        f(i);
    };
    if (CellCount(lo, hi) > static_cast<long long>(g.bucketItems.size()) + kLargeCells) {
        for (std::size_t k = 0; k < g.bucketItems.size(); ++k)
            if (g.bucketBits[k] & mask) visit(g.bucketItems[k]);
    } else {
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) {
                    const std::uint32_t h = CellHash(x, y, z) & g.bucketMask;
                    for (std::uint32_t k = g.bucketStart[h]; k < g.bucketStart[h + 1]; ++k)
                        if (g.bucketBits[k] & mask) visit(g.bucketItems[k]);
                }
    }
    for (std::uint32_t i : g.large)
        if (s.proxies[i].layerBit & mask) visit(i);
}

// Orders pairs by key, keeping the order of equal keys. A radix sort: a big crowd makes tens of
// thousands of pairs each step, and their keys use few of their bits.
void SortPairs(std::vector<Simulation::Pair>& pairs, std::vector<Simulation::Pair>& scratch) {
    if (pairs.size() < 64) {
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Simulation::Pair& x, const Simulation::Pair& y) { return x.key < y.key; });
        return;
    }
    std::uint64_t any = 0, all = ~0ull;
    for (const auto& p : pairs) any |= p.key, all &= p.key;
    const std::uint64_t varying = any & ~all;
    scratch.resize(pairs.size());
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0) continue;  // every key has the same byte here
        std::uint32_t count[257] = {};
        for (const auto& p : pairs) ++count[((p.key >> shift) & 0xFF) + 1];
        for (int i = 0; i < 256; ++i) count[i + 1] += count[i];
        for (const auto& p : pairs) scratch[count[(p.key >> shift) & 0xFF]++] = p;
        pairs.swap(scratch);
    }
}

inline bool BoxesMeet(const Simulation::Proxy& a, const Simulation::Proxy& b) {
    return a.mn.x <= b.mx.x && b.mn.x <= a.mx.x && a.mn.z <= b.mx.z && b.mn.z <= a.mx.z && a.mn.y <= b.mx.y &&
           b.mn.y <= a.mx.y;
}

bool SameOwner(const Simulation::Proxy& a, const Simulation::Proxy& b) {
    return a.owner == b.owner || (a.body && a.body == b.body);
}

}  // namespace

void PhysicsWorld::DeriveContacts() {
    Simulation& s = *sim_;
    BuildGrid(s);

    // Trigger volumes against every collider near them.
    s.curTriggers.clear();
    for (std::uint32_t ti = 0; ti < s.proxies.size(); ++ti) {
        const Simulation::Proxy tp = s.proxies[ti];
        if (!tp.trigger) continue;
        ColliderState& t = *tp.state;
        const std::uint32_t stamp = ++s.stamp;
        auto consider = [&](std::uint32_t ci) {
            const Simulation::Proxy& cp = s.proxies[ci];
            if (ci == ti) return;
            if (cp.trigger && cp.serial < tp.serial) return;  // that volume reports the pair itself
            // Nothing moves on either side: such pairs never change, and level geometry under a
            // volume is not news to the game.
            if (!tp.moving && !cp.moving) return;
            if (!(tp.mask & cp.layerBit)) return;
            if (!BoxesMeet(tp, cp)) return;
            if (SameOwner(tp, cp)) return;
            ColliderState& c = *cp.state;
            if (tp.ignores && cp.ignores && s.Ignored(t, c)) return;
            if (!ShapesOverlap(t.world, c.world)) return;
            ColliderState* a = t.serial < c.serial ? &t : &c;
            ColliderState* b = a == &t ? &c : &t;
            s.curTriggers.push_back({PairKey(a->serial, b->serial), a, b, -1});
        };
        for (std::uint32_t layers = tp.mask & s.solidLayers; layers; layers &= layers - 1)
            QueryGrid(s, s.solidGrids[std::countr_zero(layers)], stamp, tp.mn, tp.mx, tp.mask, consider);
        if (tp.mask & s.triggerGrid.layerBits) QueryGrid(s, s.triggerGrid, stamp, tp.mn, tp.mx, tp.mask, consider);
    }
    SortPairs(s.curTriggers, s.sortScratch);

    // Solid pairs from Bullet's contact manifolds.
    s.curSolids.clear();
    const int manifolds = s.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = s.dispatcher.getManifoldByIndexInternal(i);
        int touching = -1;
        for (int k = 0; k < m->getNumContacts() && touching < 0; ++k)
            if (m->getContactPoint(k).getDistance() <= 0.01f) touching = k;
        if (touching < 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(touching);
        ColliderState* c0 = s.ColliderOf(m->getBody0(), pt.m_index0);
        ColliderState* c1 = s.ColliderOf(m->getBody1(), pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        ColliderState* a = c0->serial < c1->serial ? c0 : c1;
        ColliderState* b = a == c0 ? c1 : c0;
        s.curSolids.push_back({PairKey(a->serial, b->serial), a, b, i});
    }
    SortPairs(s.curSolids, s.sortScratch);  // equal keys stay in manifold order
    s.curSolids.erase(std::unique(s.curSolids.begin(), s.curSolids.end(),
                                  [](const Simulation::Pair& x, const Simulation::Pair& y) { return x.key == y.key; }),
                      s.curSolids.end());

    // Merge with the last step: what is new begins, what is gone ends.
    events_.ends.clear();
    events_.begins.clear();
    events_.stays.clear();
    events_.collisions.clear();
    {
        auto& prev = s.prevTriggers;
        auto& cur = s.curTriggers;
        std::size_t i = 0, j = 0;
        while (i < prev.size() || j < cur.size()) {
            if (j == cur.size() || (i < prev.size() && prev[i].key < cur[j].key)) {
                events_.ends.push_back({prev[i].a, prev[i].b});
                ++i;
            } else if (i == prev.size() || cur[j].key < prev[i].key) {
                events_.begins.push_back({cur[j].a, cur[j].b});
                ++j;
            } else {
                if (prev[i].a == cur[j].a && prev[i].b == cur[j].b) {
                    events_.stays.push_back({cur[j].a, cur[j].b});
                } else {  // switched off and on again since: a contact anew
                    events_.ends.push_back({prev[i].a, prev[i].b});
                    events_.begins.push_back({cur[j].a, cur[j].b});
                }
                ++i, ++j;
            }
        }
        prev.swap(cur);
    }
    {
        auto& prev = s.prevSolids;
        auto& cur = s.curSolids;
        std::size_t i = 0;
        for (const auto& p : cur) {
            while (i < prev.size() && prev[i].key < p.key) ++i;
            const bool known = i < prev.size() && prev[i].key == p.key && prev[i].a == p.a && prev[i].b == p.b;
            if (!known) events_.collisions.push_back(MakeCollisionEvent(p.a, p.b, p.manifold));
        }
        prev.swap(cur);
    }
}

PhysicsWorld::CollisionEvent PhysicsWorld::MakeCollisionEvent(ColliderState* a, ColliderState* b, int manifold) {
    Simulation& s = *sim_;
    CollisionEvent e{a, b, {}, {}};
    btPersistentManifold* m = s.dispatcher.getManifoldByIndexInternal(manifold);
    const bool aIsBody0 = s.ColliderOf(m->getBody0(), m->getNumContacts() ? m->getContactPoint(0).m_index0 : -1) == a;
    auto velocity = [](ColliderState* c) {
        return c->body ? c->body->stepStartVelocity : Vector3(0);
    };
    e.forA.collider = b->collider;
    e.forA.rigidBody = b->attached.Get();
    e.forA.relativeVelocity = velocity(b) - velocity(a);
    e.forB.collider = a->collider;
    e.forB.rigidBody = a->attached.Get();
    e.forB.relativeVelocity = velocity(a) - velocity(b);
    for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        // Bullet's normal points from body 1 toward body 0.
        const Vector3 n = FromBt(pt.m_normalWorldOnB);
        const Vector3 towardA = aIsBody0 ? n : -n;
        const Vector3 pointA = FromBt(aIsBody0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
        e.forA.contacts.push_back({pointA, towardA, pt.getDistance()});
        e.forB.contacts.push_back({pointA, -towardA, pt.getDistance()});
    }
    return e;
}

void PhysicsWorld::DeliverTrigger(ColliderState* self, ColliderState* other, int kind) {
    Collider* me = self->ref.Get();
    Collider* them = other->ref.Get();
    if (!me || !them) return;
    SceneObject* objects[2] = {&me->sceneObject(), nullptr};
    if (RigidBody* b = self->attached.Get(); b && &b->sceneObject() != objects[0]) objects[1] = &b->sceneObject();
    static const char* const names[3] = {"trigger begin", "trigger stay", "trigger end"};
    // A collider or body that still lives keeps its object alive, so checking them is enough; only
    // a moment that ran can have destroyed anything, so they are checked again after each one (a
    // crowd's senses make this the busiest loop of the step).
    for (int k = 0; k < 2; ++k) {
        SceneObject* o = objects[k];
        if (!o) continue;
        if (k == 1 && !self->attached) return;
        for (std::size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (!c->enabled() || !o->activeInHierarchy()) continue;
            world_.Guard(c, names[kind], [&] {
                if (kind == 0) c->OnTriggerBegin(*them);
                else if (kind == 1) c->OnTriggerStay(*them);
                else c->OnTriggerEnd(*them);
            });
            them = other->ref.Get();
            if (!them || !self->ref || (k == 1 && !self->attached)) return;
        }
    }
}

void PhysicsWorld::DeliverCollision(ColliderState* self, ColliderState* other, Collision& collision) {
    Collider* me = self->ref.Get();
    if (!me || !other->ref) return;
    SceneObject* objects[2] = {&me->sceneObject(), nullptr};
    if (RigidBody* b = self->attached.Get(); b && &b->sceneObject() != objects[0]) objects[1] = &b->sceneObject();
    const Ref<RigidBody> otherBody(collision.rigidBody);
    for (SceneObject* o : objects) {
        if (!o) continue;
        Ref<SceneObject> alive(o);
        for (std::size_t i = 0; alive && i < alive->components().size(); ++i) {
            if (!other->ref || !self->ref) return;
            collision.collider = other->ref.Get();
            collision.rigidBody = otherBody.Get();
            Component* c = alive->components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            world_.Guard(c, "collision begin", [&] { c->OnCollisionBegin(collision); });
        }
    }
}

void PhysicsWorld::DispatchContacts() {
    Simulation& s = *sim_;
    s.dispatching = true;
    for (const auto& e : events_.ends) {
        DeliverTrigger(e.a, e.b, 2);
        DeliverTrigger(e.b, e.a, 2);
    }
    for (const auto& e : events_.begins) {
        DeliverTrigger(e.a, e.b, 0);
        DeliverTrigger(e.b, e.a, 0);
    }
    for (const auto& e : events_.stays) {
        DeliverTrigger(e.a, e.b, 1);
        DeliverTrigger(e.b, e.a, 1);
    }
    for (auto& e : events_.collisions) {
        DeliverCollision(e.a, e.b, e.forA);
        DeliverCollision(e.b, e.a, e.forB);
    }
    s.dispatching = false;
}

// ---- queries ----

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t layerMask,
                           RaycastHit& hit, bool hitTriggers) {
    auto hits = RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 std::uint32_t layerMask, bool hitTriggers) {
    std::vector<RaycastHit> out;
    const Vector3 dir = math::Normalized(direction);
    if (dir == Vector3(0) || !(maxDistance > 0)) return out;
    Flush();
    Simulation& s = *sim_;
    const float length = std::min(maxDistance, 1e5f);
    struct Hit {
        float distance;
        Vector3 normal;
        ColliderState* collider;
    };
    std::vector<Hit> hits;
    auto test = [&](ColliderState& c) {
        if (c.removed || !c.collider || !(c.layerBit() & layerMask)) return;
        UpdateWorldShape(c);
        float d;
        Vector3 n;
        if (RayShape(c.world, origin, dir, length, d, n)) hits.push_back({d, n, &c});
    };
    // Solid colliders: Bullet's broadphase finds the candidates; our own exact tests answer, so a
    // ray that starts right on a surface (a foot on the ground) still sees it.
    auto solids = [&](const btCollisionObject* o) {
        if (o->getUserIndex() == kOwnerCollider) {
            test(*static_cast<ColliderState*>(o->getUserPointer()));
        } else if (o->getUserIndex() == kOwnerBody) {
            for (ColliderState* c : static_cast<BodyState*>(o->getUserPointer())->solids) test(*c);
        }
    };
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    BroadphaseRay<decltype(solids)> ray(from, to, std::move(solids));
    s.broadphase.rayTest(from, to, ray);
    if (hitTriggers) {
        // Volumes are not in Bullet's world: each one is tested on the ray's bounds, then exactly.
        const Vector3 lo = glm::min(origin, origin + dir * length), hi = glm::max(origin, origin + dir * length);
        for (auto& cp : s.colliders) {
            ColliderState& c = *cp;
            if (!c.trigger || !(c.layerBit() & layerMask) || c.needsShape) continue;
            UpdateWorldShape(c);
            if (glm::any(glm::lessThan(hi, c.world.boundsMin)) || glm::any(glm::greaterThan(lo, c.world.boundsMax))) continue;
            test(c);
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) {
        return x.distance != y.distance ? x.distance < y.distance : x.collider->serial < y.collider->serial;
    });
    hits.erase(std::unique(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.collider == y.collider; }),
               hits.end());
    for (const auto& h : hits) {
        RaycastHit r;
        r.distance = h.distance;
        r.point = origin + dir * h.distance;
        r.normal = h.normal;
        r.collider = h.collider->collider;
        out.push_back(r);
    }
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::uint32_t layerMask,
                                                   bool hitTriggers) {
    std::vector<Collider*> out;
    Simulation& s = *sim_;
    ColliderShape sphere;
    sphere.kind = ColliderShape::Kind::Sphere;
    sphere.center = sphere.segmentA = sphere.segmentB = center;
    sphere.radius = std::max(0.0f, radius);
    sphere.boundsMin = center - Vector3(sphere.radius);
    sphere.boundsMax = center + Vector3(sphere.radius);
    std::vector<ColliderState*> found;
    auto test = [&](ColliderState& c) {
        if (c.removed || !c.collider || !(c.layerBit() & layerMask) || (c.trigger && !hitTriggers)) return;
        if (BoundsOverlap(sphere, c.world) && ShapesOverlap(sphere, c.world)) found.push_back(&c);
    };
    if (s.gridValid) {
        const std::uint32_t stamp = ++s.stamp;
        auto visit = [&](std::uint32_t i) { test(*s.proxies[i].state); };
        for (std::uint32_t layers = s.solidLayers; layers; layers &= layers - 1)
            QueryGrid(s, s.solidGrids[std::countr_zero(layers)], stamp, sphere.boundsMin, sphere.boundsMax, kAllLayers,
                      visit);
        if (hitTriggers) QueryGrid(s, s.triggerGrid, stamp, sphere.boundsMin, sphere.boundsMax, kAllLayers, visit);
    }
    // Colliders that joined since the grid was built.
    for (auto& cp : s.colliders)
        if (cp->shapeVersion == 0 && cp->collider) {
            if (cp->needsShape) continue;
            UpdateWorldShape(*cp);
            test(*cp);
        }
    std::sort(found.begin(), found.end(), [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (ColliderState* c : found) out.push_back(c->collider);
    return out;
}

std::vector<Collider*> PhysicsWorld::StaticColliders(std::uint32_t layerMask) const {
    std::vector<ColliderState*> found;
    for (auto& c : sim_->colliders)
        if (!c->controller && c->collider && (layerMask >> (c->collider->sceneObject().layer & 31) & 1u) &&
            !c->collider->attachedRigidbody())
            found.push_back(c.get());
    std::sort(found.begin(), found.end(), [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    std::vector<Collider*> out;
    for (ColliderState* c : found) out.push_back(c->collider);
    return out;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    Simulation& s = *sim_;
    if (a.serial_ == 0) a.serial_ = s.nextSerial++;
    if (b.serial_ == 0) b.serial_ = s.nextSerial++;
    if (!s.SetIgnored(a.serial_, b.serial_, ignore)) return;
    // The broadphase decides pairs once; putting both back makes it ask again.
    for (Collider* c : {&a, &b}) {
        ColliderState* st = Access::Of(*c);
        if (!st) continue;
        if (st->body) st->body->needsReAdd = true;
        else st->needsReAdd = true;
        s.structureDirty = true;
    }
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
    if (a.serial_ == 0 || b.serial_ == 0) return false;
    return sim_->IgnoredSerials(a.serial_, b.serial_);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    world_.project.SetLayersCollide(layerA, layerB, !ignore);
    Simulation& s = *sim_;
    for (auto& c : s.colliders)
        if (c->inBullet) c->needsReAdd = true;
    for (auto& b : s.bodies) b->needsReAdd = true;
    s.structureDirty = true;
}

// ---- the character controller's sweep ----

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
