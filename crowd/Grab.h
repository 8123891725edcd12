#pragma once
// A grabbing hand of a stickman: a free good on its layer that it bumps into is welded to it and
// reported; later the hand drops it back into the level (punched) or hands it to a car.

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace platform {
class Collider;
class ConfigurableJoint;
class Puppet;
class RigidBody;
}  // namespace platform

/// Callbacks of a hand's reports take nothing.
using GrabEventHandler = platform::Event<>;

class Grab : public platform::Component {
public:
    /// The stickman's ragdoll: its solver passes go up while the hand holds something.
    platform::Ref<platform::Puppet> puppet;
    /// The only layer whose goods the hand takes (levels use "GrabItem"). [0, 31]
    int grabLayer = 0;
    /// The hand has welded a good.
    GrabEventHandler OnGrabItem;
    /// The hand lets go of its good (dropped or handed over).
    GrabEventHandler OnReleaseItem;

    /// The hand's mass factor while it holds a good.
    static constexpr int massMlp = 5;
    /// The ragdoll's solver-pass factor per held good.
    static constexpr int solverIterationMlp = 10;

    bool Grabbed() const { return grabbed; }
    /// Drops the held good back into the level, free for either team; its transform, or nullptr.
    platform::Transform* ReleaseItem();
    /// Gives the held good up for a car (it stays "Grabbed", its collider off); nullptr if none.
    platform::Transform* SubmitItem();
    /// Game-clock second before which the hand takes nothing.
    double nextGrab() const { return nextGrabTime; }

    void OnStart() override;
    void OnCollisionBegin(const platform::Collision& collision) override;

private:
    platform::Transform* LetGo(bool submit);

    bool grabbed = false;
    platform::Ref<platform::RigidBody> r;
    platform::Ref<platform::Collider> c;
    platform::Ref<platform::Collider> otherCollider;
    platform::Ref<platform::ConfigurableJoint> joint;
    double nextGrabTime = 0;
};
