#pragma once
// NavAgent: a character that walks over the navigation mesh as one of its crowd (stickmen, the
// rival leader, deck carriers). Each frame, after every component's frame step, the crowd moves
// the agent and the agent places its object there, turned toward where it walks.
//
// An agent sent to a spot round a transform (`SetDestination(spot, around)`: a follower after its
// leader or its car) is a follower: it walks on the mesh's flow field toward that transform, shared
// by every follower of it, instead of planning a path of its own in the crowd (far cheaper for big
// crowds). It keeps off every agent it stands inside, followers and crowd agents alike. Where the
// field cannot lead it (no way from the transform to where it stands, off the field's grid) it
// walks as a crowd agent, and goes back to the field once the field leads it again; either way the
// interface below behaves the same.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <cstdint>

struct dtCrowdAgentParams;

namespace platform {

class NavMesh;

/// How hard an agent works to steer around its neighbours (dearer with quality).
enum class AvoidanceQuality { None = 0, Low, Medium, Good, High };

class NavAgent : public Component {
public:
    /// Top speed, metres per second. [>= 0]
    float speed = 3.5f;
    /// Turning speed toward the walking direction, degrees per second. [>= 0]
    float angularSpeed = 120.0f;
    /// Metres per second squared. [>= 0]
    float acceleration = 8.0f;
    /// The agent stops this far from its destination. [>= 0]
    float stoppingDistance = 0.0f;
    /// Metres. [> 0]
    float radius = 0.5f;
    /// Metres. [> 0]
    float height = 2.0f;
    /// Height of the object's origin above the mesh surface. [any]
    float baseOffset = 0.0f;
    /// Turn the object toward its velocity.
    bool updateRotation = true;
    AvoidanceQuality avoidance = AvoidanceQuality::Medium;
    /// Neighbours are looked for within this many radii: further sees crowds coming sooner, costs
    /// more and, in dense crowds, crowds out the nearest ones. [>= 1]
    float neighbourRange = 3.0f;
    /// Straightens its path toward corners it can see within this many radii, each frame; 0 never
    /// (it walks the corridor its path search gave, corner to corner). [>= 0]
    float pathOptimizationRange = 30.0f;
    /// Now and then looks for a shorter way through the polygons just ahead.
    bool optimizeTopology = true;
    /// How hard it steps away from the neighbours it stands too close to (cheap, unlike
    /// avoidance, which steers around them before they meet). [>= 0]
    float separationWeight = 2.0f;

    NavAgent();
    ~NavAgent() override;

    /// Walks to the mesh point nearest `target`; false when the agent is not on a mesh (the
    /// destination is kept and taken up once it is). The agent walks as a crowd agent.
    bool SetDestination(const Vector3& target);
    /// The same for a spot chosen round `around` (a leader, a car): the agent follows on the flow
    /// field of `around` while the field leads it, as a crowd agent otherwise.
    bool SetDestination(const Vector3& target, Transform& around);
    /// The destination asked for last.
    Vector3 destination() const { return destination_; }
    /// Stops walking (the path is kept) or walks on.
    void SetStopped(bool stopped);
    bool isStopped() const { return stopped_; }
    /// Forgets the destination; the agent slows down where it is.
    void ResetPath();
    /// Moves the agent to the mesh point nearest `position` at once (its destination is kept).
    bool Warp(const Vector3& position);

    /// Current velocity, metres per second.
    Vector3 velocity() const;
    /// Overrides the velocity for this frame (the agent accelerates again from it).
    void SetVelocity(const Vector3& v);
    /// Metres left along the path; 0 without a destination.
    float remainingDistance() const { return remainingDistance_; }
    /// The path to the last destination is still being searched.
    bool pathPending() const;
    bool hasPath() const { return hasDestination_; }
    /// Stopped at its destination: within its stopping distance, packed against agents already
    /// standing there (a crowd sent to one point spreads around it), or held back close to it.
    bool hasArrived() const { return hasDestination_ && arrived_; }
    /// The destination it last walked to.
    Vector3 arrivedAt() const { return requested_; }
    /// Placed on a mesh (in its crowd or on one of its flow fields).
    bool isOnNavMesh() const { return crowdIndex_ >= 0 || onField_; }
    /// Walks on a flow field now (not in the crowd).
    bool isOnFlowField() const { return onField_; }

    /// Applies changed settings (speed, radius, ...) to the crowd; the navigation step does so
    /// each frame for an agent whose settings differ from those it applied last.
    void ApplySettings();

    /// The crowd's parameters for the current settings (those out of range reported once); for the
    /// module and for benchmarks that set up crowds of their own like the game's.
    dtCrowdAgentParams Params() const;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class Navigation;
    friend class NavMesh;
    void Attach(NavMesh& mesh);
    void Detach();
    void RequestTarget();
    bool Destine(const Vector3& target);
    /// Into the mesh's crowd at `at` (the crowd grows when full, up to the mesh's maxAgents).
    bool JoinCrowd(NavMesh& mesh, const Vector3& at, const Vector3& vel);
    /// A new crowd of `capacity` agents takes over the mesh's (false, and the old one stays, when
    /// they would not fit or it cannot be made).
    static bool ResizeCrowd(NavMesh& mesh, int capacity);
    void LeaveCrowd();
    /// From the crowd onto the field, and back.
    void ToField();
    void ToCrowd();

    Ref<NavMesh> mesh_;
    int crowdIndex_ = -1;
    // A follower: the transform its spots lie round, and, on a field, its own place and pace.
    Ref<Transform> around_;
    bool onField_ = false;
    int field_ = -1;  // the mesh's field it follows this frame
    Vector3 fieldPos_{0}, fieldVel_{0};
    float fieldCooldown_ = 0;  // seconds a follower that left the field stays in the crowd at least
    float fieldSpeed_ = 0, fieldAcceleration_ = 0, fieldRadius_ = 0;  // its settings, in range
    Vector3 destination_{0};
    Vector3 requested_{0};             // destination last given to the crowd
    Vector3 requestedOnMesh_{0};       // the mesh point nearest to it, on this mesh ...
    bool hasRequestedOnMesh_ = false;  // ... once looked up
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool arrived_ = false;
    float remainingDistance_ = 0;
    float bestRemaining_ = 1e30f;      // closest it has come since the destination was given
    float stalled_ = 0;                // seconds without getting closer
    std::uint64_t placedVersion_ = 0;  // transform version after the agent last placed its object
    // Where the agent last put its object, and whether it has since it got on its mesh: an agent
    // the crowd neither moved nor turned leaves its object alone.
    Vector3 placedAt_{0};
    bool placed_ = false;

    /// The settings as the crowd has them: the navigation step compares them with the public
    /// fields, and only a change is worked out again and handed to the crowd.
    struct Settings {
        float speed, acceleration, radius, height, neighbourRange, pathOptimizationRange, separationWeight;
        AvoidanceQuality avoidance;
        bool optimizeTopology;
        bool operator==(const Settings&) const = default;
    };
    Settings Current() const {
        return {speed,           acceleration,          radius,           height,
                neighbourRange,  pathOptimizationRange, separationWeight, avoidance,
                optimizeTopology};
    }
    Settings applied_{};
    mutable unsigned reported_ = 0;  // fields already reported out of range, one bit each
    float AtLeast(unsigned bit, const char* field, float value, float low, const char* instead) const;
};

}  // namespace platform

PLATFORM_ENUM(platform::AvoidanceQuality, {"None", 0}, {"Low", 1}, {"Medium", 2}, {"Good", 3}, {"High", 4});
