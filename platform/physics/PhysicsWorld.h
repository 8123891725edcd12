#pragma once
// PhysicsWorld: the world's one physics simulation. Rigid bodies and solid colliders live in a
// Bullet dynamics world; trigger volumes are answered by our own grid of every collider's bounds
// with exact shape tests, so sensing volumes cost little even in big crowds.
//
// Each physics step: settings, layers and moved transforms are read, the simulation advances,
// dynamic bodies write their pose back, then contact moments go out in this order, each sorted
// by the creation serials of the two colliders: trigger end, trigger begin, trigger stay,
// collision begin (ends first, so a good that moves from one volume to the next leaves before it
// enters). Moments reach every enabled component on the collider's object and, for a
// collider that is part of a parent's rigid body, on the body's object too.

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Collider;
class RigidBody;
class ConfigurableJoint;
class CharacterController;

namespace physics_detail {
struct Simulation;
struct ColliderState;
}  // namespace physics_detail

/// Every layer.
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

struct RaycastHit {
    Vector3 point{0};
    /// Surface normal at the point, unit length.
    Vector3 normal{0, 1, 0};
    /// From the ray's origin, in units.
    float distance = 0;
    /// Valid during the call that found it.
    Collider* collider = nullptr;
};

/// What the simulation holds now (a debug inspector's figures).
struct PhysicsCounts {
    std::size_t colliders = 0;  ///< in the simulation
    std::size_t bodies = 0;
    std::size_t bodiesInBullet = 0;  ///< rigid bodies in Bullet's world (not kept out of it)
    std::size_t bulletPairs = 0;     ///< pairs Bullet's broadphase kept after the layer filter
    std::size_t ignoreLists = 0;     ///< colliders with ignore pairs
    std::size_t ignoredPairs = 0;
    std::uint64_t shapeBuilds = 0;  ///< collider shapes built since the world began
    std::uint64_t bodyBuilds = 0;   ///< rigid bodies (re)built since the world began
    std::uint64_t childMoves = 0;   ///< colliders re-placed within their compound body since then
    std::uint64_t posePushes = 0;   ///< moved bodies' poses handed to Bullet since then (each once a step)
    std::size_t bulletBodies = 0;   ///< bodies with a Bullet body (made when one first enters its world)
    std::size_t bulletShapes = 0;   ///< Bullet shapes (one for every solid collider of a kind and size)
};

/// How the last physics step spent its time (filled only when a profiling clock is set).
struct PhysicsStepProfile {
    double syncMs = 0;      ///< reading settings and moved transforms
    double simulateMs = 0;  ///< Bullet's step and the pose write-back
    double contactsMs = 0;  ///< deriving trigger overlaps and solid contact begins
    double dispatchMs = 0;  ///< calling the components' contact moments
    int triggerPairs = 0;   ///< trigger overlaps this step
    int solidPairs = 0;     ///< touching solid pairs this step
};

class PhysicsWorld : public WorldModule {
public:
    /// The most solver passes a joint runs, whatever its bodies ask for.
    static constexpr int kMaxSolverIterations = 30;
    /// Solver passes for contacts each step; joints run their bodies' own count.
    static constexpr int kWorldSolverIterations = 6;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    int Order() const override { return -100; }
    void PhysicsStep(float dt) override;
    void StayListenersChanged(SceneObject& object) override;

    World& world() const { return world_; }
    /// Units per second squared; (0, -9.81, 0) by default.
    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& g);

    // Queries. They see solid colliders as Bullet has them now and trigger volumes as of the last
    // physics step.
    /// The nearest collider on `layerMask` that the ray meets within `maxDistance`.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t layerMask,
                 RaycastHit& hit, bool hitTriggers = false);
    /// Every collider on `layerMask` that the ray meets, nearest first.
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       std::uint32_t layerMask, bool hitTriggers = false);
    /// Every collider on `layerMask` that overlaps the sphere, in creation order.
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, std::uint32_t layerMask,
                                         bool hitTriggers = true);
    /// Static colliders (no rigid body) on `layerMask` that are in the simulation, in creation order
    /// (the navigation mesh is built from them).
    std::vector<Collider*> StaticColliders(std::uint32_t layerMask) const;

    /// Stops (or restores) every contact between two colliders, triggers included.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsIgnoringCollision(const Collider& a, const Collider& b) const;
    /// Stops (or restores) contacts between two layers in this world's collision matrix.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);

    /// Side length of the trigger grid's cells in units. [> 0]
    float triggerCellSize = 2.0f;
    /// When set (benchmarks, a debug overlay), each step is timed with it; milliseconds.
    std::function<double()> profileClock;
    const PhysicsStepProfile& lastStepProfile() const { return profile_; }
    PhysicsCounts counts() const;

    // Used by the physics components.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ForgetCollider(Collider& c);
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b);
    void AddJoint(ConfigurableJoint& j);
    void RemoveJoint(ConfigurableJoint& j);
    /// Builds what was added or changed since the last step, so a query or a move sees it.
    void Flush();
    /// Applies a body's settings now rather than at the next step (a kinematic body let go, so
    /// the velocity and forces given to it next land on a dynamic body).
    void SyncBody(RigidBody& b);
    /// Sweeps the controller's capsule by `delta`, sliding; used by CharacterController.
    Vector3 SweepController(CharacterController& controller, const Vector3& delta, int& contacts);
    physics_detail::Simulation& simulation() { return *sim_; }

private:
    using ColliderState = physics_detail::ColliderState;
    struct TriggerEvent {
        ColliderState* a;
        ColliderState* b;
    };
    struct CollisionEvent {
        ColliderState* a;
        ColliderState* b;
        Collision forA, forB;
    };
    struct Events {
        std::vector<TriggerEvent> ends, begins, stays;
        std::vector<CollisionEvent> collisions;
    };
    void DeriveContacts();
    void DispatchContacts();
    /// kind: 0 begin, 1 stay, 2 end.
    void DeliverTrigger(ColliderState* self, ColliderState* other, int kind);
    void DeliverCollision(ColliderState* self, ColliderState* other, Collision& collision);
    CollisionEvent MakeCollisionEvent(ColliderState* a, ColliderState* b, int manifold);

    World& world_;
    Vector3 gravity_{0, -9.81f, 0};
    std::unique_ptr<physics_detail::Simulation> sim_;
    PhysicsStepProfile profile_;
    Events events_;
};

}  // namespace platform
