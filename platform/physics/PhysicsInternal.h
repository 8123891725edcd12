#pragma once
// What the physics components and the physics world share behind their public headers. Only the
// module's .cpp files include it (it brings in Bullet).

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/RigidBody.h"

#include "platform/physics/TriggerGrid.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::physics_detail {

struct BodyState;
struct ColliderState;
struct Simulation;

// A collider's ignore pairs: its partners' creation serials, and its simulation record while it
// has one (so the hot paths read the list without a look-up).
struct IgnoreEntry {
    std::vector<std::uint32_t> partners;
    ColliderState* state = nullptr;
    std::uint64_t bits = 0;  // IgnoreBit of every partner
};

// A partner's bit in its collider's ignore bits: a pair whose bit is clear is not ignored, so most
// pairs of a crowd (whose parts each ignore their own few siblings) never read the list.
inline std::uint64_t IgnoreBit(std::uint32_t serial) { return 1ull << (serial & 63); }

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// Tags on Bullet objects' user index: what their user pointer is.
enum OwnerKind : int { kOwnerCollider = 1, kOwnerBody = 2 };

// Laid out for the step: what every step reads of every collider (edits, the world shape, the
// grid) comes first and fits two cache lines; the Bullet side and the rest follow.
struct alignas(64) ColliderState {
    Collider* collider = nullptr;
    Transform* xf = nullptr;  // the collider's transform and object, looked up once
    SceneObject* owner = nullptr;
    BodyState* body = nullptr;                 // the built body whose shape holds this collider (solid only)
    ColliderState* nextOnTransform = nullptr;  // the other colliders of its transform
    Transform* parentSeen = nullptr;
    std::uint64_t scaleVersion = 0;  // the transform's scale version the shape was last checked at
    std::uint64_t shapeVersion = 0;  // the transform's version the world shape was made at
    // Cached settings, compared each step to see edits.
    Vector4 params{0};
    Vector3 center{0};
    Vector3 scale{1};
    int layer = 0;
    std::uint32_t serial = 0;
    bool trigger = false;
    bool controller = false;
    bool removed = false;  // out of the simulation; kept until its last contacts are reported
    bool needsResolve = true;
    bool needsShape = true;
    bool inBullet = false;
    bool needsReAdd = false;
    // Its transform (or a parent) moved since the edit scan, and since the world shape was made.
    bool moved = true;
    bool shapeFresh = false;
    // Whether a component on its object, or on its body's object, hears trigger stays: kept as
    // they change (PhysicsWorld::StayListenersChanged), so the many contacts nobody hears are
    // passed over without touching the objects. `hearsBodyOf` is the body the second was read for.
    bool hearsOwn = false;
    bool hearsBody = false;
    const RigidBody* hearsBodyOf = nullptr;
    IgnoreEntry* ignore = nullptr;  // its ignore pairs, if it has any
    std::uint64_t ignoreBits = 0;   // and their bits, beside it
    Ref<RigidBody> attached;
    Ref<Collider> ref;

    std::uint64_t removedEpoch = 0;
    std::size_t slot = 0;  // index in the live list
    ColliderShape local;

    // Bullet: the shape in the object's scale (solid colliders only, shared by every collider of
    // the same size); only a static solid collider or a controller has an object of its own, in the
    // world (a body's colliders are parts of the body's object, triggers are ours alone).
    std::shared_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    std::uint64_t bulletVersion = 0;  // transform version the Bullet object was placed from
    btTransform childLocal = btTransform::getIdentity();  // in its body's object space (compound child)
    int childIndex = -1;

    // World shape for triggers and queries.
    ColliderShape world;

    std::uint32_t layerBit() const { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
};

// Like ColliderState, what every step reads of every body comes first.
struct alignas(64) BodyState {
    RigidBody* body = nullptr;
    Transform* xf = nullptr;               // the body's transform, looked up once
    BodyState* nextOnTransform = nullptr;  // the other bodies of its transform
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    Transform* parentSeen = nullptr;
    std::uint64_t writtenVersion = 0;
    Vector3 stepStartVelocity{0};
    Vector3 lastPosition{0};  // an outside body's, for its velocity
    bool inWorld = false;
    bool outside = false;  // kinematic and grid-only: built, but not in Bullet's world
    bool needsShape = true;
    bool needsReAdd = false;
    bool moved = true;  // its transform (or a parent) moved since the last push into Bullet
    // Built: its shape's layout and offset are known. Its Bullet body (rb, compound) is made only
    // when it first enters Bullet's world: a standing stickman's parts never need one.
    bool built = false;
    // Applied settings.
    bool kinematic = false;
    bool kinematicContacts = false;  // as the broadphase last sorted it
    bool gravity = true;
    FreezeAxes constraints = FreezeAxes::None;
    float mass = -1;
    float drag = -1, angularDrag = -1;
    std::uint32_t layerBits = 0, collideMask = 0;
    std::uint32_t serial = 0;
    int depth = 0;

    Ref<RigidBody> ref;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderState*> solids;  // in compound child order
    std::vector<ColliderState*> attachedAll;
    Simulation* sim = nullptr;
    btTransform builtPose =
        btTransform::getIdentity();  // where it was first built; its Bullet body starts there
    btTransform offset = btTransform::getIdentity();      // object pose * offset = body pose
    btTransform pushedPose = btTransform::getIdentity();  // an outside body's pose at the last step
    std::size_t slot = 0;
};

struct JointState {
    ConfigurableJoint* joint = nullptr;
    Ref<ConfigurableJoint> ref;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    const btRigidBody* builtA = nullptr;
    const btRigidBody* builtB = nullptr;
    std::uint64_t signature = 0;
    // A joint of an outside body: what it holds rides on it at this place in its object's axes.
    BodyState* carrier = nullptr;
    BodyState* carried = nullptr;
    btTransform carriedLocal = btTransform::getIdentity();
};

// The one door from the module's code to the components' simulation state.
struct Access {
    static ColliderState*& Of(Collider& c) { return c.state_; }
    static BodyState*& Of(RigidBody& b) { return b.state_; }
    static JointState*& Of(ConfigurableJoint& j) { return j.state_; }
    static Vector3& PendingVelocity(RigidBody& b) { return b.pendingVelocity_; }
    static Vector3& PendingAngularVelocity(RigidBody& b) { return b.pendingAngularVelocity_; }
    static bool& Grounded(CharacterController& c) { return c.grounded_; }
};

class LayerFilter : public btOverlapFilterCallback {
public:
    explicit LayerFilter(Simulation& s) : sim(s) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    Simulation& sim;
};

// Bullet's pools of contact manifolds and pair algorithms, made at once in full: its default of
// 4 096 each is 4.4 MB per world, where a race's crowds keep a few hundred pairs in Bullet (standing
// stickmen are outside it). Past the pools Bullet takes each one from the heap, as it needs them.
inline btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

struct Simulation {
    explicit Simulation(World& w)
        : owner(w),
          config(PoolSizes()),
          dispatcher(&config),
          world(&dispatcher, &broadphase, &solver, &config),
          filter(*this) {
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
    // Bullet shapes by kind and size: a crowd's thousands of hands are one sphere. Declared before
    // the colliders, so it outlives the shapes they hold.
    std::map<std::array<std::uint32_t, 9>, std::weak_ptr<btCollisionShape>> shapes;

    std::vector<std::unique_ptr<ColliderState>> colliders;  // in the simulation
    std::vector<std::unique_ptr<ColliderState>> graveyard;  // out of it, last contacts pending
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<BodyState*> bodyOrder;  // parents before children, for the pose write-back
    std::vector<std::unique_ptr<JointState>> joints;
    // Ignore pairs, as each collider's short list of partners by creation serial: a ragdoll's parts
    // all ignore one another, so in a crowd nearly every pair the trigger grid meets asks. An
    // entry goes when its last pair is restored or its collider is freed.
    std::unordered_map<std::uint32_t, IgnoreEntry> ignores;
    std::size_t ignoredPairs = 0;
    std::uint64_t shapeBuilds = 0, bodyBuilds = 0, childMoves = 0, posePushes = 0;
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
    std::vector<std::vector<Pair>> chunkPairs;  // each chunk's trigger pairs, before they are joined
    std::vector<ColliderState*> inBullet;       // colliders with an object of their own in Bullet's world
    std::vector<Collider*> leaving;  // scratch of each step: records whose objects are being destroyed
    std::vector<RigidBody*> leavingBodies;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint8_t>>> editChunks;  // scratch of ReadEdits
    std::vector<Transform*> movedScratch;                                         // scratch of NoteMoves
    std::vector<const Transform*> walkScratch;

    // Every collider's bounds, rebuilt each step: answers trigger volumes and overlap queries.
    TriggerGrid grid;
    float cellSize = 2;  // the grid's cells for the next build

    // ---- helpers ----
    std::uint32_t MaskOfLayer(int layer) const {
        return layer >= 0 && layer < 32 ? owner.project.collisionMask[layer] : 0u;
    }
    bool LayersCollide(const ColliderState& a, const ColliderState& b) const {
        return owner.project.LayersCollide(a.layer, b.layer);
    }
    static bool Lists(const IgnoreEntry& e, std::uint32_t partner) {
        return std::find(e.partners.begin(), e.partners.end(), partner) != e.partners.end();
    }
    bool IgnoredSerials(std::uint32_t a, std::uint32_t b) const {
        const auto it = ignores.find(a);
        return it != ignores.end() && Lists(it->second, b);
    }
    bool Ignored(const ColliderState& a, const ColliderState& b) const {
        return (a.ignoreBits & IgnoreBit(b.serial)) && a.ignore && b.ignore && Lists(*a.ignore, b.serial);
    }
    /// Points the collider's record at its ignore entry (or at none) and the entry back at it.
    void LinkIgnores(ColliderState& c) {
        const auto it = ignores.find(c.serial);
        c.ignore = it == ignores.end() ? nullptr : &it->second;
        c.ignoreBits = c.ignore ? c.ignore->bits : 0;
        if (c.ignore) c.ignore->state = &c;
    }
    void UnlinkIgnores(ColliderState& c) {
        if (c.ignore) c.ignore->state = nullptr;
        c.ignore = nullptr;
        c.ignoreBits = 0;
    }
    /// The entry's bits anew from its partners, and its collider's copy.
    static void Rebit(IgnoreEntry& e) {
        e.bits = 0;
        for (std::uint32_t p : e.partners) e.bits |= IgnoreBit(p);
        if (e.state) e.state->ignoreBits = e.bits;
    }
    /// Takes `partner` out of `serial`'s list; the entry goes with its last partner.
    void DropPartner(std::uint32_t serial, std::uint32_t partner) {
        const auto it = ignores.find(serial);
        if (it == ignores.end()) return;
        std::erase(it->second.partners, partner);
        Rebit(it->second);
        if (!it->second.partners.empty()) return;
        if (it->second.state) it->second.state->ignore = nullptr;
        ignores.erase(it);
    }
    /// Adds or takes out the pair; false when it already was (or was not) ignored. The callers
    /// link the colliders' records afterwards.
    bool SetIgnored(std::uint32_t a, std::uint32_t b, bool ignore) {
        if (IgnoredSerials(a, b) == ignore) return false;
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
            if (ignore) {
                IgnoreEntry& e = ignores[from];
                e.partners.push_back(to);
                Rebit(e);
            } else {
                DropPartner(from, to);
            }
            if (a == b) break;
        }
        ignoredPairs += ignore ? 1 : -1;
        return true;
    }
    /// Every pair of a collider that is freed: nothing can name it again.
    void ReleaseIgnores(std::uint32_t serial) {
        const auto it = ignores.find(serial);
        if (it == ignores.end()) return;
        const std::vector<std::uint32_t> partners = std::move(it->second.partners);
        if (it->second.state) it->second.state->ignore = nullptr, it->second.state->ignoreBits = 0;
        ignores.erase(it);
        for (std::uint32_t p : partners)
            if (p != serial) DropPartner(p, serial);
        ignoredPairs -= partners.size();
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

inline bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Static and kinematic things never push each other; sorting them out here spares the
    // narrowphase. Two kinematic bodies that both ask for it still meet, for their collision begin
    // (the solver gives such a pair no response).
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) {
        auto asks = [](const btCollisionObject* o) {
            return o->isKinematicObject() && o->getUserIndex() == kOwnerBody &&
                   static_cast<const BodyState*>(o->getUserPointer())->kinematicContacts;
        };
        if (!asks(a) || !asks(b)) return false;
    }
    return sim.ObjectsCollide(a, b);
}

// ---- shared between the module's files ----

// Where an object sits, without scale.
inline btTransform ObjectPose(const Transform& t) { return ToBt(t.position(), t.rotation()); }

inline std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Keeping Bullet in step (BulletSync.cpp).
/// Lists the record on its transform (on creation) or takes it off (when it leaves the simulation).
void LinkToTransform(ColliderState& c);
void UnlinkFromTransform(ColliderState& c);
void LinkToTransform(BodyState& b);
void UnlinkFromTransform(BodyState& b);
/// Takes the world's list of moved transforms and marks the records on and under them moved.
void NoteMoves(Simulation& s);
/// World shapes of every collider that moved, on the world's worker threads where it has them.
void RefreshWorldShapes(Simulation& s);
/// Takes a collider out of its body's shape and out of Bullet's world.
void DetachCollider(Simulation& s, ColliderState& st);
/// Notes edits made since the last step (triggers, shapes, parents, layers, kinematic flags), in one
/// pass over the colliders and one over the bodies; those whose objects are being destroyed are
/// listed in the simulation's `leaving` and `leavingBodies` instead.
void ReadEdits(Simulation& s);
void BuildJoint(Simulation& s, JointState& js);
/// Compound children that moved within their body (of every body in Bullet's world, or of one).
void SyncCompoundChildren(Simulation& s);
void SyncChildren(Simulation& s, BodyState& b);
/// Moved transforms and settings into Bullet.
void PushMovedTransforms(Simulation& s, const Vector3& gravity, float dt);
/// The body's Bullet body, made now if it has none yet (as it would have been made when the body
/// was built, so entering the world later changes nothing in the simulation). Null before it is built.
btRigidBody* BulletBody(BodyState& b);
/// Into Bullet's world or out of it, as the body's settings say; layers and gravity anew.
void PlaceBody(Simulation& s, BodyState& b, const Vector3& gravity);
/// Dynamic bodies write their pose back, parents first.
void WriteBackPoses(Simulation& s);
/// What outside bodies' joints hold, put back on them after the step.
void PlaceCarried(Simulation& s);

// Contacts (Contacts.cpp).
/// The collider's shape in the world, recomputed when its transform moved.
void UpdateWorldShape(ColliderState& c);

}  // namespace platform::physics_detail
