#pragma once
// The fair bare baseline of a race frame: the libraries alone doing the job this design asks of
// them, each timed on its own in the same run as the game.
//  - Bullet stepping only what the game simulates in it now: the level's static colliders, free
//    and held goods, leaders and knocked-over stickmen (copied from the game world's bodies that
//    are in Bullet: one bare body per body, shaped by the collider on its own object, with its
//    mass, velocity and the project's layer filter);
//  - DetourCrowd updating the same agents (its own update, none of the module's work around it);
//  - a uniform grid of every collider's bounds answering every trigger volume (the sensing),
//    with a bounds test per candidate.

#include "bench/BenchClock.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshImpl.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace bench {

using namespace platform;

// Each timed piece of work runs in a function of its own that is never inlined, so an
// instruction count (scripts/bench-instructions, under callgrind) can collect exactly it.
[[gnu::noinline]] inline void GameFrame(World& w, float dt) { w.Tick(dt); }
[[gnu::noinline]] inline void BareBulletStep(btDiscreteDynamicsWorld& world) {
    world.stepSimulation(0.02f, 0, 0.02f);
}
// DetourCrowd's own update of every mesh's crowd: the agents the game has, nothing of the
// navigation module's work around it (settings, placing objects, arrival).
[[gnu::noinline]] inline void BareNavFrame(const std::vector<NavMesh*>& meshes, float dt) {
    for (NavMesh* m : meshes)
        if (m->isBuilt() && m->impl().crowd) m->impl().crowd->update(dt, nullptr);
}

// The same clock as the game's frames (bench/BenchClock.h: this thread's CPU time).
inline double BareNowMs() { return NowMs(); }

class BareBullet {
public:
    explicit BareBullet(World& w) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        std::vector<const RigidBody*> built;
        for (Collider* c : w.FindObjectsOfType<Collider>()) {
            if (!c->isActiveAndEnabled() || c->isTrigger) continue;
            RigidBody* body = c->attachedRigidbody();
            if (body && body->isKinematic && body->gridOnly) continue;  // not in Bullet in the game either
            if (body && (&body->sceneObject() != &c->sceneObject() ||
                         std::find(built.begin(), built.end(), body) != built.end()))
                continue;  // a body's other parts (a head) ride in its compound in the game
            const int layer = c->sceneObject().layer;
            const int group = layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
            const int mask = layer >= 0 && layer < 32 ? static_cast<int>(w.project.collisionMask[layer]) : 0;
            const ColliderShape s = c->worldShape();
            btCollisionShape* shape = Shape(s);
            btTransform pose(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                             btVector3(s.center.x, s.center.y, s.center.z));
            if (!body) {
                auto o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(shape);
                o->setWorldTransform(pose);
                world_.addCollisionObject(o.get(), group, mask);
                statics_.push_back(std::move(o));
                continue;
            }
            const float mass = body->isKinematic ? 0.0f : std::max(1e-3f, body->mass);
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            auto rb = std::make_unique<btRigidBody>(info);
            rb->setWorldTransform(pose);
            const Vector3 v = body->velocity();
            rb->setLinearVelocity(btVector3(v.x, v.y, v.z));
            if (body->isKinematic) {
                rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                rb->setActivationState(DISABLE_DEACTIVATION);
            }
            world_.addRigidBody(rb.get(), group, mask);
            bodies_.push_back(std::move(rb));
            built.push_back(body);
        }
    }
    ~BareBullet() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        for (auto& o : statics_) world_.removeCollisionObject(o.get());
    }
    std::size_t bodies() const { return bodies_.size(); }
    /// Milliseconds for `steps` fixed steps of 0.02 s.
    double Step(int steps) {
        const double t0 = BareNowMs();
        for (int i = 0; i < steps; ++i) BareBulletStep(world_);
        return BareNowMs() - t0;
    }

private:
    btCollisionShape* Shape(const ColliderShape& s) {
        std::unique_ptr<btCollisionShape> shape;
        switch (s.kind) {
            case ColliderShape::Kind::Box:
                shape = std::make_unique<btBoxShape>(
                    btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z));
                break;
            case ColliderShape::Kind::Sphere: shape = std::make_unique<btSphereShape>(s.radius); break;
            case ColliderShape::Kind::Capsule:
                shape = std::make_unique<btCapsuleShape>(s.radius, glm::length(s.segmentB - s.segmentA));
                break;
        }
        shapes_.push_back(std::move(shape));
        return shapes_.back().get();
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
};

/// Every trigger volume against every collider near it, as a plain uniform grid of columns.
class BareSensing {
public:
    explicit BareSensing(World& w) {
        for (Collider* c : w.FindObjectsOfType<Collider>()) {
            if (!c->isActiveAndEnabled()) continue;
            const ColliderShape s = c->worldShape();
            const int layer = c->sceneObject().layer;
            Item item{s.boundsMin, s.boundsMax, layer >= 0 && layer < 32 ? 1u << layer : 0u,
                      layer >= 0 && layer < 32 ? w.project.collisionMask[layer] : 0u};
            (c->isTrigger ? volumes_ : items_).push_back(item);
        }
    }
    /// Milliseconds for one pass; `pairs` is what it found.
    [[gnu::noinline]] double Pass(int& pairs) {
        const double t0 = BareNowMs();
        cells_.clear();
        for (std::uint32_t i = 0; i < items_.size(); ++i) {
            const Item& it = items_[i];
            for (int x = Cell(it.mn.x); x <= Cell(it.mx.x); ++x)
                for (int z = Cell(it.mn.z); z <= Cell(it.mx.z); ++z) cells_[Key(x, z)].push_back(i);
        }
        pairs = 0;
        std::vector<std::uint32_t> seen(items_.size(), 0);
        std::uint32_t stamp = 0;
        for (const Item& v : volumes_) {
            ++stamp;
            for (int x = Cell(v.mn.x); x <= Cell(v.mx.x); ++x)
                for (int z = Cell(v.mn.z); z <= Cell(v.mx.z); ++z) {
                    auto found = cells_.find(Key(x, z));
                    if (found == cells_.end()) continue;
                    for (std::uint32_t i : found->second) {
                        if (seen[i] == stamp) continue;
                        seen[i] = stamp;
                        const Item& o = items_[i];
                        if (!(v.mask & o.bit)) continue;
                        if (v.mn.x <= o.mx.x && o.mn.x <= v.mx.x && v.mn.y <= o.mx.y && o.mn.y <= v.mx.y &&
                            v.mn.z <= o.mx.z && o.mn.z <= v.mx.z)
                            ++pairs;
                    }
                }
        }
        return BareNowMs() - t0;
    }

private:
    struct Item {
        Vector3 mn, mx;
        std::uint32_t bit, mask;
    };
    static int Cell(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f) / 2.0f)); }
    static std::uint64_t Key(int x, int z) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
               static_cast<std::uint32_t>(z);
    }
    std::vector<Item> items_, volumes_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

/// The three, timed alone on the world as it is now: milliseconds per frame of 1/60 s.
struct BareFrame {
    double bulletMs = 0, crowdMs = 0, sensingMs = 0;
    std::size_t bulletBodies = 0;
    int sensingPairs = 0;
    double total() const { return bulletMs + crowdMs + sensingMs; }
};

inline BareFrame MeasureBare(World& w, int frames = 60) {
    BareFrame f;
    {
        BareBullet bullet(w);
        f.bulletBodies = bullet.bodies();
        const int steps = std::max(1, frames * 5 / 6);  // 0.02 s steps in `frames` of 1/60 s
        f.bulletMs = bullet.Step(steps) / frames;
    }
    {
        BareSensing sensing(w);
        double ms = 0;
        for (int i = 0; i < frames; ++i) ms += sensing.Pass(f.sensingPairs);
        f.sensingMs = ms / frames * 5 / 6;  // sensing runs once per physics step
    }
    // DetourCrowd on the same agents.
    const std::vector<NavMesh*> meshes = w.FindObjectsOfType<NavMesh>();
    double ms = 0;
    for (int i = 0; i < frames; ++i) {
        const double t0 = BareNowMs();
        BareNavFrame(meshes, 1.0f / 60);
        ms += BareNowMs() - t0;
    }
    f.crowdMs = ms / frames;
    return f;
}

}  // namespace bench
