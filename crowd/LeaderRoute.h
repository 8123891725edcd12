#pragma once
// Walks a leader through a loop of waypoints (goods areas, then its car), resting a moment at
// each: how a leader without a player moves in test levels, demos and bots.

#include "platform/core/Component.h"

#include <vector>

namespace platform {
class NavAgent;
class RigidBody;
}  // namespace platform

class LeaderRoute : public platform::Component {
public:
    /// The points walked in order; after the last the route starts over (when `loop`).
    std::vector<platform::Ref<platform::Transform>> waypoints;
    /// Walking speed on a rigid body (an agent walks at its own speed). [> 0] m/s
    float speed = 4;
    /// A point counts as reached this close, on the ground plane. [> 0] metres
    float arriveDistance = 0.6f;
    /// Seconds spent at each point before walking on. [>= 0]
    float pause = 1;
    /// Seconds after the start before the first step. [>= 0]
    float startDelay = 0;
    bool loop = true;

    /// Index of the waypoint walked to now. [0, waypoints.size())
    int current() const { return index; }

    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    void Walk(const platform::Vector3& toward);

    platform::Ref<platform::RigidBody> body;
    platform::Ref<platform::NavAgent> agent;
    int index = 0;
    float waited = 0;
    float rest = 0;
    bool done = false;
};
