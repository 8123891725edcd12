// Contacts: trigger overlaps from the trigger grid with exact shape tests, solid contact begins
// from Bullet's manifolds, each merged with the last step's and sent to the components in the
// order PhysicsWorld.h gives.

#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeOverlap.h"

#include <algorithm>

namespace platform {
namespace physics_detail {

void UpdateWorldShape(ColliderState& c) {
    if (c.shapeFresh) return;  // nothing moved it since it was made (NoteMoves says)
    c.shapeFresh = true;
    const Transform& t = *c.xf;
    const std::uint64_t version = t.version();
    if (version == c.shapeVersion) return;
    c.world = ToWorldShape(c.local, t.position(), t.rotation(), c.scale);
    c.shapeVersion = version;
}

namespace {

// Whether a stay of this collider may be heard, from its record alone: a collider taken out of
// the simulation during this step's moments is no longer kept, so it is looked at closely.
bool MayHearStays(const ColliderState& c) { return c.hearsOwn || c.hearsBody || c.removed; }

// Whether anything on the collider's object or its body's object listens for trigger stays, as
// kept in its record, or for one taken out of the simulation, as its objects say (asked only
// while its collider lives).
bool HearsStays(const ColliderState& c) {
    if (!c.removed) return c.hearsOwn || c.hearsBody;
    if (c.owner->triggerStayListeners() > 0) return true;
    const RigidBody* b = c.attached.Get();
    return b && b->sceneObject().triggerStayListeners() > 0;
}

// Every collider's bounds and filter bits into the grid, packed, so its candidates are sorted out
// without touching the colliders' own (large) records.
void BuildGrid(Simulation& s) {
    s.grid.Begin(s.cellSize);
    for (auto& cp : s.colliders) {
        ColliderState& c = *cp;
        UpdateWorldShape(c);
        TriggerGrid::Proxy p;
        p.mn = c.world.boundsMin;
        p.mx = c.world.boundsMax;
        p.layerBit = c.layerBit();
        p.mask = s.MaskOfLayer(c.layer);
        p.serial = c.serial;
        p.trigger = c.trigger;
        p.moving = c.attached || c.controller;
        p.ignores = c.ignore != nullptr;
        p.probe = !c.trigger && c.body && c.body->outside;
        p.pushable = !c.trigger && c.body && c.body->inWorld && !c.body->kinematic;
        p.user = &c;
        p.owner = c.owner;
        const RigidBody* body = c.attached.Get();
        p.body = body;
        if (body != c.hearsBodyOf) {  // attached to another body (or to none) since last read
            c.hearsBodyOf = body;
            c.hearsBody = body && body->sceneObject().triggerStayListeners() > 0;
        }
        s.grid.Add(p);
    }
    s.grid.Finish();
}

// Volumes a chunk of the pair pass takes: enough that a chunk outweighs handing it to a thread.
constexpr std::size_t kVolumesPerChunk = 256;

// A candidate pair of the grid that truly overlaps, into `out`: reads the two records only.
void TriggerPair(const Simulation& s, std::uint32_t ti, std::uint32_t ci,
                 std::vector<Simulation::Pair>& out) {
    const TriggerGrid::Proxy& tp = s.grid.proxy(ti);
    const TriggerGrid::Proxy& cp = s.grid.proxy(ci);
    ColliderState& t = *static_cast<ColliderState*>(tp.user);
    ColliderState& o = *static_cast<ColliderState*>(cp.user);
    if (tp.ignores && cp.ignores && s.Ignored(t, o)) return;
    if (!ShapesOverlap(t.world, o.world)) return;
    ColliderState* a = t.serial < o.serial ? &t : &o;
    ColliderState* b = a == &t ? &o : &t;
    out.push_back({PairKey(a->serial, b->serial), a, b, -1});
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

}  // namespace
}  // namespace physics_detail

using namespace physics_detail;

void PhysicsWorld::DeriveContacts() {
    Simulation& s = *sim_;
    BuildGrid(s);

    // Trigger volumes against every collider near them: a pure pass over the grid and the world
    // shapes, each chunk of volumes writing its own pairs (on the worker threads where there are
    // some), joined in chunk order and sorted, so the pairs are the same however it ran.
    const std::vector<std::uint32_t>& volumes = s.grid.volumes();
    const std::size_t chunks = Jobs::ChunkCount(volumes.size(), kVolumesPerChunk);
    if (s.chunkPairs.size() < chunks) s.chunkPairs.resize(chunks);
    world_.jobs.ParallelFor(
        volumes.size(), kVolumesPerChunk, [&](std::size_t begin, std::size_t end, std::size_t chunk) {
            std::vector<Simulation::Pair>& out = s.chunkPairs[chunk];
            out.clear();
            for (std::size_t k = begin; k < end; ++k)
                s.grid.PairsOf(volumes[k],
                               [&](std::uint32_t ti, std::uint32_t ci) { TriggerPair(s, ti, ci, out); });
        });
    s.curTriggers.clear();
    for (std::size_t c = 0; c < chunks; ++c)
        s.curTriggers.insert(s.curTriggers.end(), s.chunkPairs[c].begin(), s.chunkPairs[c].end());
    SortPairs(s.curTriggers, s.sortScratch);

    // Solid pairs: bodies outside Bullet's world touching dynamic ones, from the grid...
    s.curSolids.clear();
    s.grid.ForEachProbePair([&](std::uint32_t pi, std::uint32_t ci) {
        ColliderState& p = *static_cast<ColliderState*>(s.grid.proxy(pi).user);
        ColliderState& o = *static_cast<ColliderState*>(s.grid.proxy(ci).user);
        if (s.Ignored(p, o) || !ShapesOverlap(p.world, o.world)) return;
        ColliderState* a = p.serial < o.serial ? &p : &o;
        ColliderState* b = a == &p ? &o : &p;
        s.curSolids.push_back({PairKey(a->serial, b->serial), a, b, -1});
    });
    // ...and the rest from Bullet's contact manifolds.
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
    s.curSolids.erase(
        std::unique(s.curSolids.begin(), s.curSolids.end(),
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
                    // Whether anybody hears it is asked when it is sent: an end or a begin of
                    // this step may switch a listener on or off.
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
            const bool known =
                i < prev.size() && prev[i].key == p.key && prev[i].a == p.a && prev[i].b == p.b;
            if (!known) events_.collisions.push_back(MakeCollisionEvent(p.a, p.b, p.manifold));
        }
        prev.swap(cur);
    }
}

PhysicsWorld::CollisionEvent PhysicsWorld::MakeCollisionEvent(ColliderState* a, ColliderState* b,
                                                              int manifold) {
    Simulation& s = *sim_;
    CollisionEvent e{a, b, {}, {}};
    auto velocity = [](ColliderState* c) { return c->body ? c->body->stepStartVelocity : Vector3(0); };
    e.forA.collider = b->collider;
    e.forA.rigidBody = b->attached.Get();
    e.forA.relativeVelocity = velocity(b) - velocity(a);
    e.forB.collider = a->collider;
    e.forB.rigidBody = a->attached.Get();
    e.forB.relativeVelocity = velocity(a) - velocity(b);
    if (manifold < 0) {
        // A touch found by the grid: one contact between the two shapes' centres.
        const Vector3 d = a->world.center - b->world.center;
        const Vector3 towardA = glm::dot(d, d) > 1e-12f ? d / std::sqrt(glm::dot(d, d)) : Vector3(0, 1, 0);
        const Vector3 point = (a->world.center + b->world.center) * 0.5f;
        e.forA.contacts.push_back({point, towardA, 0});
        e.forB.contacts.push_back({point, -towardA, 0});
        return e;
    }
    btPersistentManifold* m = s.dispatcher.getManifoldByIndexInternal(manifold);
    const bool aIsBody0 =
        s.ColliderOf(m->getBody0(), m->getNumContacts() ? m->getContactPoint(0).m_index0 : -1) == a;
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

void PhysicsWorld::StayListenersChanged(SceneObject& object) {
    const bool hears = object.triggerStayListeners() > 0;
    for (const auto& component : object.components()) {
        if (auto* c = dynamic_cast<Collider*>(component.get())) {
            if (ColliderState* st = Access::Of(*c)) st->hearsOwn = hears;
        } else if (auto* b = dynamic_cast<RigidBody*>(component.get())) {
            if (BodyState* st = Access::Of(*b))
                for (ColliderState* c : st->attachedAll)
                    if (c->hearsBodyOf == b) c->hearsBody = hears;
        }
    }
}

void PhysicsWorld::DeliverTrigger(ColliderState* self, ColliderState* other, int kind) {
    Collider* me = self->ref.Get();
    if (!me) return;
    // Most of a crowd's overlaps go on unheard: nobody on this side listens now.
    if (kind == 1 && !HearsStays(*self)) return;
    Collider* them = other->ref.Get();
    if (!them) return;
    SceneObject* objects[2] = {&me->sceneObject(), nullptr};
    if (RigidBody* b = self->attached.Get(); b && &b->sceneObject() != objects[0])
        objects[1] = &b->sceneObject();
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
            // Every moment of a crowd's senses is a stay; most of a stickman's parts never listen.
            if (kind == 1 && !c->hearsTriggerStays()) continue;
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
    if (RigidBody* b = self->attached.Get(); b && &b->sceneObject() != objects[0])
        objects[1] = &b->sceneObject();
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
        // Asked before the collider's own checks: a side nobody hears costs no more.
        if (MayHearStays(*e.a)) DeliverTrigger(e.a, e.b, 1);
        if (MayHearStays(*e.b)) DeliverTrigger(e.b, e.a, 1);
    }
    for (auto& e : events_.collisions) {
        DeliverCollision(e.a, e.b, e.forA);
        DeliverCollision(e.b, e.a, e.forB);
    }
    s.dispatching = false;
}

}  // namespace platform
