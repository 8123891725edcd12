/*
 * Decides on each physics step where a leader should be heading and passes that spot to Walk,
 * which moves it by whichever means its object has. The step runs through its checks in a fixed
 * order: finished, frozen, start delay, rest, then the current waypoint. Reaching a point starts
 * the rest and moves the index on, and standing still is expressed as walking to one's own
 * position. Once done is set no later step clears it.
 */
#include "crowd/LeaderRoute.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/RigidBody.h"

#include <cmath>

using namespace platform;

PLATFORM_COMPONENT(LeaderRoute) {
    type.Field("waypoints", &LeaderRoute::waypoints);
    type.Field("speed", &LeaderRoute::speed);
    type.Field("arriveDistance", &LeaderRoute::arriveDistance);
    type.Field("pause", &LeaderRoute::pause);
    type.Field("startDelay", &LeaderRoute::startDelay);
    type.Field("loop", &LeaderRoute::loop);
}

void LeaderRoute::OnCreate() {
    // Either lookup may come back empty; Walk prefers an active agent, then the body, then the
    // bare transform.
    body.Reset(GetComponent<RigidBody>());
    agent.Reset(GetComponent<NavAgent>());
}

void LeaderRoute::OnPhysicsStep() {
    const float dt = world().time.deltaTime;
    if (done || waypoints.empty()) return;
    // A leader frozen at the end of the race stays where it is.
    if (RigidBody* b = body.Get(); b && b->constraints == FreezeAxes::All) {
        done = true;
        return;
    }
    if (waited < startDelay) {
        waited += dt;
        return;
    }
    if (rest > 0) {
        rest -= dt;
        // Aiming at its own position gives a zero gap, which clears the body's ground speed while
        // the rest runs down.
        Walk(transform().position());
        return;
    }
    // Passing over a missing last point leaves the index equal to the list's size, so it is
    // brought back into range before use.
    if (index >= static_cast<int>(waypoints.size())) index = 0;
    Transform* point = waypoints[index].Get();
    if (!point) {  // a point gone from the level is passed over
        ++index;
        return;
    }
    const Vector3 here = transform().position();
    Vector3 gap = point->position() - here;
    // Height is ignored, so a point above or below the leader still counts as reached.
    gap.y = 0;
    if (math::Magnitude(gap) <= arriveDistance) {
        rest = pause;
        ++index;
        if (index >= static_cast<int>(waypoints.size())) {
            if (!loop) done = true;
            index = 0;
        }
        // Without loop this is the final order, since done ends every later step early; it leaves
        // the leader standing.
        Walk(here);
        return;
    }
    Walk(point->position());
}

void LeaderRoute::Walk(const Vector3& toward) {
    if (NavAgent* a = agent.Get(); a && a->isActiveAndEnabled()) {
        a->SetDestination(toward);
        return;
    }
    RigidBody* b = body.Get();
    if (!b) {
        Vector3 gap = toward - transform().position();
        gap.y = 0;
        transform().Translate(math::ClampMagnitude(gap, speed * world().time.deltaTime), true);
        return;
    }
    Vector3 gap = toward - b->position();
    gap.y = 0;
    // The floor keeps the division below finite when the step's time is zero.
    const float step = std::max(1e-4f, world().time.deltaTime);
    // Never overshoot the point within one step.
    const Vector3 v = math::ClampMagnitude(gap / step, speed);
    // With speed 4 and a 0.02 s step, a gap of 1 m asks for 50 m/s and is cut to 4, while a gap of
    // 0.05 m gives 2.5 and lands on the point. The body's own vertical speed is kept, so falling
    // goes on undisturbed.
    b->SetVelocity(Vector3(v.x, b->velocity().y, v.z));
}
