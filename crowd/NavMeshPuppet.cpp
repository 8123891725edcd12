/*
 * Turns the ragdoll's state and the target's position into orders for the agent, once a frame.
 * PuppetAgentFollow matches the agent's switch to the ragdoll, halts near the last spot, then
 * picks a new one if the target has moved. Between frames lastDestination keeps the spot and
 * lastRecord the target position it was picked for. StopImmediately ends the loop, while the pose
 * methods only set animator triggers.
 */
#include "crowd/NavMeshPuppet.h"

#include "platform/anim/Animator.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/ragdoll/Puppet.h"

#include <string>

using namespace platform;

PLATFORM_COMPONENT(NavMeshPuppet) {
    type.Field("puppet", &NavMeshPuppet::puppet);
    type.Field("agent", &NavMeshPuppet::agent);
    type.Field("target", &NavMeshPuppet::target);
    type.Field("arriveDistance", &NavMeshPuppet::arriveDistance);
    type.Field("minFloat", &NavMeshPuppet::minFloat);
    type.Field("maxFloat", &NavMeshPuppet::maxFloat);
    type.Field("animator", &NavMeshPuppet::animator);
    type.Method("StopImmediately", &NavMeshPuppet::StopImmediately);
    type.Method("SetSuccessDance", &NavMeshPuppet::SetSuccessDance);
    type.Method("SetFailPosing", &NavMeshPuppet::SetFailPosing);
    type.Method("LoseBalance", &NavMeshPuppet::LoseBalance);
}

namespace {
// The walk blend reads a quarter of the agent's speed.
constexpr float kForwardPerSpeed = 0.25f;
}  // namespace

void NavMeshPuppet::PuppetAgentFollow() {
    if (!Present(*this, agent, "agent") || !Present(*this, puppet, "puppet")) return;
    NavAgent& a = *agent;
    const bool standing = puppet->isStanding();
    // Switched only on a change, so a steady state costs no call each frame.
    if (a.enabled() != standing) a.SetEnabled(standing);
    if (!standing) return;

    Animator* anim = animator.Get();
    const Vector3 here = a.transform().position();
    // Within 0.1 of the spot the walk blend and the velocity go to zero; the code below may still
    // send the agent off again in the same frame.
    if (math::Distance(here, lastDestination) < 0.1f) {
        if (anim) anim->SetFloat("Forward", 0);
        a.SetVelocity(Vector3(0));
    }
    if (!Present(*this, target, "target")) return;
    const Vector3 goal = target->position();
    // The first frame always picks a spot, even for a target that starts on the world's origin.
    if (hasRecord && math::Distance(goal, lastRecord) < 0.01f) return;

    const float r = world().random.Range(minFloat, maxFloat);
    const Vector2 disc = world().random.insideUnitCircle();
    const Vector3 direction = math::Normalized(Vector3(disc.x, 0, disc.y));
    // The draw gives only an angle, as its length is normalized away. With arriveDistance 1 and r
    // in [-0.25, 0.25] the spot lies 0.75 to 1.25 from the target.
    lastDestination = goal + direction * (r + arriveDistance);
    a.SetDestination(lastDestination, *target);
    // Recorded only when a spot is picked, so a slow drift adds up until it passes 0.01 and counts
    // as a move.
    lastRecord = goal;
    hasRecord = true;
    if (anim) anim->SetFloat("Forward", math::Magnitude(a.velocity()) * kForwardPerSpeed);
}

void NavMeshPuppet::StopImmediately() {
    if (NavAgent* a = agent.Get(); a && a->enabled()) {
        a->SetDestination(a->transform().position());
        a->SetStopped(true);
        a->SetEnabled(false);
    }
    if (Animator* anim = animator.Get()) anim->SetFloat("Forward", 0);
    // Without this the next frame would switch the agent back on while the ragdoll stands.
    SetEnabled(false);
}

void NavMeshPuppet::SetSuccessDance() {
    // One dance clip today: the draw from [1, 2) always gives 1.
    const int dance = world().random.Range(1, 2);
    if (Present(*this, animator, "animator")) animator->SetTrigger("Dancing" + std::to_string(dance));
}

void NavMeshPuppet::SetFailPosing() {
    if (Present(*this, animator, "animator")) animator->SetTrigger("FallDown");
}
