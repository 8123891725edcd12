// Queries: rays through Bullet's broadphase with our own exact shape tests, overlaps through the
// trigger grid, the static colliders the navigation mesh is built from, and ignore pairs.

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeOverlap.h"

#include <algorithm>

namespace platform {

using namespace physics_detail;

namespace {

// Asks Bullet's broadphase which objects a ray's path meets; each is then tested exactly.
template <class F>
struct BroadphaseRay : btBroadphaseRayCallback {
    // `visit` binds to the caller's callable and nothing is moved out of it, so that callable must
    // outlive this object. The base fields describe the segment for Bullet's box tests: from
    // (0,0,0) to (0,0,10) gives direction (0,0,1), inverse (BT_LARGE_FLOAT, BT_LARGE_FLOAT, 1),
    // signs all 0 and a limit of 10. The large value stands in for a division by zero on axes the
    // ray does not move along.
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

}  // namespace

// Takes the front of RaycastAll's sorted list, so it costs as much as asking for every hit. On a
// miss `hit` keeps what the caller had in it.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           std::uint32_t layerMask, RaycastHit& hit, bool hitTriggers) {
    auto hits = RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, std::uint32_t layerMask,
                                                 bool hitTriggers) {
    std::vector<RaycastHit> out;
    const Vector3 dir = math::Normalized(direction);
    // The negated comparison also turns away a NaN distance, which `maxDistance <= 0` would let
    // through.
    if (dir == Vector3(0) || !(maxDistance > 0)) return out;
    Flush();
    Simulation& s = *sim_;
    NoteMoves(s);  // world shapes as the transforms are now
    // The cap keeps the end point finite when a caller passes infinity: infinity times a zero
    // direction component would be NaN. Nothing beyond 100000 units is reported.
    const float length = std::min(maxDistance, 1e5f);
    struct Hit {
        float distance;
        Vector3 normal;
        ColliderState* collider;
    };
    std::vector<Hit> hits;
    // Checks no trigger flag, so each caller below must hand over only the kind of collider it
    // means to include.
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
        // A Bullet object belongs either to a lone collider or to a body. For a body each solid is
        // tested by itself, so the hit names the collider that was struck and the layer mask
        // applies per collider.
        if (o->getUserIndex() == kOwnerCollider) {
            test(*static_cast<ColliderState*>(o->getUserPointer()));
        } else if (o->getUserIndex() == kOwnerBody) {
            for (ColliderState* c : static_cast<BodyState*>(o->getUserPointer())->solids) test(*c);
        }
    };
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    BroadphaseRay<decltype(solids)> ray(from, to, std::move(solids));
    s.broadphase.rayTest(from, to, ray);
    // Bodies kept out of Bullet's world: the grid has them, as of the last step.
    {
        // The segment's bounding box needs a min and a max per axis because the direction may be
        // negative. A diagonal ray's box takes in far more than the ray meets; the exact test
        // drops the rest.
        const Vector3 lo = glm::min(origin, origin + dir * length),
                      hi = glm::max(origin, origin + dir * length);
        s.grid.Query(lo, hi, layerMask, false, [&](std::uint32_t i) {
            if (s.grid.proxy(i).probe) test(*static_cast<ColliderState*>(s.grid.proxy(i).user));
        });
    }
    if (hitTriggers) {
        // Volumes are not in Bullet's world: each one is tested on the ray's bounds, then exactly.
        const Vector3 lo = glm::min(origin, origin + dir * length),
                      hi = glm::max(origin, origin + dir * length);
        for (auto& cp : s.colliders) {
            ColliderState& c = *cp;
            // A collider still waiting for its shape has no geometry to test yet.
            if (!c.trigger || !(c.layerBit() & layerMask) || c.needsShape) continue;
            UpdateWorldShape(c);
            if (glm::any(glm::lessThan(hi, c.world.boundsMin)) ||
                glm::any(glm::greaterThan(lo, c.world.boundsMax)))
                continue;
            test(c);
        }
    }
    // Equal distances fall back to the creation serial, which keeps the order repeatable and puts
    // two hits on one collider side by side, as the `unique` below needs. Serials 7, 4, 4 all at
    // distance 2.5 sort to 4, 4, 7 and leave 4, 7.
    std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) {
        return x.distance != y.distance ? x.distance < y.distance : x.collider->serial < y.collider->serial;
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Hit& x, const Hit& y) { return x.collider == y.collider; }),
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

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                   std::uint32_t layerMask, bool hitTriggers) {
    std::vector<Collider*> out;
    Simulation& s = *sim_;
    NoteMoves(s);
    ColliderShape sphere;
    sphere.kind = ColliderShape::Kind::Sphere;
    // A sphere is given as a segment of zero length with a radius, so both ends sit at the centre.
    sphere.center = sphere.segmentA = sphere.segmentB = center;
    // A negative radius becomes 0, a point query; left negative it would turn the bounds inside
    // out.
    sphere.radius = std::max(0.0f, radius);
    sphere.boundsMin = center - Vector3(sphere.radius);
    sphere.boundsMax = center + Vector3(sphere.radius);
    std::vector<ColliderState*> found;
    auto test = [&](ColliderState& c) {
        if (c.removed || !c.collider || !(c.layerBit() & layerMask) || (c.trigger && !hitTriggers)) return;
        if (BoundsOverlap(sphere, c.world) && ShapesOverlap(sphere, c.world)) found.push_back(&c);
    };
    // The grid is asked for all layers; `test` applies the caller's mask.
    s.grid.Query(sphere.boundsMin, sphere.boundsMax, kAllLayers, hitTriggers,
                 [&](std::uint32_t i) { test(*static_cast<ColliderState*>(s.grid.proxy(i).user)); });
    // Colliders that joined since the grid was built.
    for (auto& cp : s.colliders)
        if (cp->shapeVersion == 0 && cp->collider) {
            if (cp->needsShape) continue;
            UpdateWorldShape(*cp);
            test(*cp);
        }
    // Serials differ between colliders, so sorting by them makes a collider found both by the grid
    // and by the loop adjacent to itself, ready for `unique`.
    std::sort(found.begin(), found.end(),
              [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (ColliderState* c : found) out.push_back(c->collider);
    return out;
}

std::vector<Collider*> PhysicsWorld::StaticColliders(std::uint32_t layerMask) const {
    std::vector<ColliderState*> found;
    // The shift binds before the `&`: with mask 0b1010, layer 3 gives 1 and passes, layer 2 gives
    // 0b10 & 1 = 0 and does not. Masking the layer with 31 keeps the shift within the 32 bits.
    // Trigger volumes pass too.
    for (auto& c : sim_->colliders)
        if (!c->controller && c->collider && (layerMask >> (c->collider->sceneObject().layer & 31) & 1u) &&
            !c->collider->attachedRigidbody())
            found.push_back(c.get());
    std::sort(found.begin(), found.end(),
              [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    std::vector<Collider*> out;
    for (ColliderState* c : found) out.push_back(c->collider);
    return out;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    Simulation& s = *sim_;
    // Pairs are stored by serial, so two colliders can be set to ignore each other before they are
    // registered; AddCollider keeps a serial given here and links the pairs then.
    if (a.serial_ == 0) a.serial_ = s.nextSerial++;
    if (b.serial_ == 0) b.serial_ = s.nextSerial++;
    if (!s.SetIgnored(a.serial_, b.serial_, ignore)) return;
    // The broadphase decides pairs once; putting both back makes it ask again.
    for (Collider* c : {&a, &b}) {
        ColliderState* st = Access::Of(*c);
        if (!st) continue;
        s.LinkIgnores(*st);
        // A collider that belongs to a body meets Bullet through that body, so the body is what
        // must be put back.
        if (st->body) st->body->needsReAdd = true;
        else st->needsReAdd = true;
        s.structureDirty = true;
    }
}

PhysicsCounts PhysicsWorld::counts() const {
    std::size_t inBullet = 0, made = 0;
    for (const auto& b : sim_->bodies) inBullet += b->inWorld, made += b->rb != nullptr;
    const auto pairs = static_cast<std::size_t>(sim_->world.getPairCache()->getNumOverlappingPairs());
    // Filled by position, so the order must match the fields of PhysicsCounts; swapping two counts
    // would still compile.
    return {sim_->colliders.size(),
            sim_->bodies.size(),
            inBullet,
            pairs,
            sim_->ignores.size(),
            sim_->ignoredPairs,
            sim_->shapeBuilds,
            sim_->bodyBuilds,
            sim_->childMoves,
            sim_->posePushes,
            made,
            sim_->shapes.size()};
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
    // Zero means no serial was ever given, so the collider cannot be in a stored pair.
    if (a.serial_ == 0 || b.serial_ == 0) return false;
    return sim_->IgnoredSerials(a.serial_, b.serial_);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // The matrix records which layers do collide, hence the negation.
    world_.project.SetLayersCollide(layerA, layerB, !ignore);
    Simulation& s = *sim_;
    for (auto& c : s.colliders)
        if (c->inBullet) c->needsReAdd = true;
    // Bodies are flagged whatever their layers, so each call makes all of them re-enter the
    // broadphase; it suits setup better than per-step use.
    for (auto& b : s.bodies) b->needsReAdd = true;
    s.structureDirty = true;
}

}  // namespace platform
