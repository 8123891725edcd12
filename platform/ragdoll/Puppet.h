#pragma once
// Puppet: the physical body of a ragdoll stickman and the behaviour that keeps it on its feet.
//
// The body is a torso capsule (with a head sphere on top) and two hand spheres, each with its
// collider, rigid body and hit receiver, children of the puppet's object (named "Torso" with its
// child "Head", "HandL", "HandR"; parts a template already holds are used as they are, missing ones
// are built). While standing, the torso is pinned upright onto its animated target, the object the
// navigation agent moves, and the hands ride along at their offsets: all three are kinematic and
// kept out of the rigid-body world (they sense, are sensed and touch goods through the physics
// module's grid; a good a hand welds rides on it). A hit with a large unpin lets the body go limp:
// the torso (with its head) enters the rigid-body world as one dynamic body and falls; after
// knockOutTime it gets up by itself over getUpTime, pinned again, and leaves the world when it
// stands.
//
// Layout: put the puppet's object where nothing moves it (the body's parts move under physics) and
// let the navigation agent move the target. The body is built when the puppet is created, so its
// shape settings (height, radius, mass, hand size and layers) are read then: code that adds a
// puppet sets them inside a World::CreationBatch, as a template does. The rest is read every step.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace platform {

class RigidBody;
class Collider;

enum class PuppetState { Standing = 0, Unpinned = 1, GettingUp = 2 };

class Puppet : public Component {
public:
    // Settings.
    /// The animated target the body follows while standing; empty: the body holds its place.
    Ref<Transform> target;
    /// Full height of the torso capsule, caps included. [>= 2 * radius] units
    float height = 1.2f;
    /// [> 0] units
    float radius = 0.25f;
    /// Torso mass. [> 0] kg
    float mass = 1;
    /// [> 0] units
    float handRadius = 0.12f;
    /// A head sphere on top of the torso, part of the torso's body; 0: no head. [>= 0] units
    float headRadius = 0.15f;
    /// Right hand's place in the torso's own axes; the left hand mirrors it in x. units
    Vector3 handOffset{0.35f, 0.1f, 0.15f};
    /// How fast the pin pulls the torso onto the target. [> 0] 1/s
    float pinSpring = 12;
    /// How fast the pin turns the torso upright and to the target's heading. [> 0] 1/s
    float rotationSpring = 12;
    /// Fastest the pin moves the torso. [> 0] units/s
    float maxPinSpeed = 8;
    /// A hit with at least this unpin knocks the puppet over; weaker hits only push. [>= 0]
    float knockOutUnpin = 1;
    /// Seconds lying limp before getting up. [>= 0]
    float knockOutTime = 1.2f;
    /// Seconds from starting to get up until standing. [> 0]
    float getUpTime = 0.8f;
    /// Spin given to a knock-over that carries no force of its own, so it always falls. [>= 0] rad/s
    float fallSpin = 5;
    /// Solver passes its bodies ask for; holding a good multiplies it. [>= 1]
    int solverIterations = 6;
    /// Standing as a pinned dynamic body in the rigid-body world (pushing and pushed) instead of
    /// placed on its target outside it.
    bool standsInWorld = false;
    /// Project layers of the torso and of the hands.
    std::string bodyLayer = "Stickman";
    std::string handLayer = "Hand";

    /// Raised when the puppet goes limp, and when it stands again after getting up.
    Event<> OnLoseBalance;
    Event<> OnRegainBalance;

    void OnCreate() override;
    void OnPhysicsStep() override;

    PuppetState state() const { return state_; }
    bool isStanding() const { return state_ == PuppetState::Standing; }
    /// How strongly the body is held on its target now. [0, 1]
    float pinWeight() const { return pinWeight_; }
    /// Knocks the puppet over when `unpin` >= knockOutUnpin; `force` (an impulse) acts at world
    /// `point` either way.
    void Hit(float unpin, const Vector3& force, const Vector3& point);

    RigidBody* torso() const { return torso_.Get(); }
    RigidBody* leftHand() const { return leftHand_.Get(); }
    RigidBody* rightHand() const { return rightHand_.Get(); }
    /// The torso's collider (a stickman's chest).
    Collider* chest() const { return chest_.Get(); }

private:
    RigidBody* MakePart(const std::string& name, bool isHand, const Vector3& at);
    void MakeHead();
    void PlaceHands();
    void Forward(int iterations);
    void SetState(PuppetState s);
    Vector3 TargetTorsoPosition() const;
    /// Kinematic and out of the world while standing; dynamic in it otherwise.
    void SetTorsoPlaced(bool placed);
    void PinPlaced(RigidBody& body, float share, float dt);

    Ref<RigidBody> torso_, leftHand_, rightHand_;
    Ref<Collider> chest_;
    PuppetState state_ = PuppetState::Standing;
    float pinWeight_ = 1;
    float stateTime_ = 0;
    int appliedIterations_ = -1;
    Vector3 holdPosition_{0};
    Vector3 pinVelocity_{0};  // a placed torso's motion, kept the way a pinned body's would be
    Vector3 pinSpin_{0};
    bool warnedTarget_ = false;
};

}  // namespace platform
