#pragma once
// Steers a stickman's navigation agent toward its target (the leader or the car), to a spot
// scattered around it so the crowd spreads instead of piling onto one point; feeds the walk
// animation, keeps the agent off while the ragdoll is down, and plays the end-of-race poses.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Animator;
class NavAgent;
class Puppet;
}  // namespace platform

class NavMeshPuppet : public platform::Component {
public:
    /// The ragdoll whose standing state lets the agent walk.
    platform::Ref<platform::Puppet> puppet;
    /// The stickman's agent; its object is the ragdoll's animated target.
    platform::Ref<platform::NavAgent> agent;
    /// What the stickman runs to.
    platform::Ref<platform::Transform> target;
    /// Base distance kept from the target. [>= 0] metres
    float arriveDistance = 1.0f;
    /// Range of the random extra distance. [minFloat <= maxFloat] metres
    float minFloat = -0.25f;
    float maxFloat = 0.25f;
    /// Reads "Forward", the dance trigger and "FallDown".
    platform::Ref<platform::Animator> animator;

    void OnFrame() override { PuppetAgentFollow(); }
    /// One frame of following: a new spot only when the target has moved.
    void PuppetAgentFollow();
    /// Stops for good (end of race): the agent and this driver are switched off.
    void StopImmediately();
    /// Sets the trigger "Dancing1".
    void SetSuccessDance();
    /// Sets the trigger "FallDown".
    void SetFailPosing();
    void LoseBalance() {}

    /// The spot last given to the agent.
    const platform::Vector3& destination() const { return lastDestination; }

private:
    platform::Vector3 lastDestination{0};
    platform::Vector3 lastRecord{0};
    bool hasRecord = false;
};
