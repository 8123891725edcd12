#pragma once
// The leader of one team (the "sign" its crowd runs after): the player's is steered by the stick,
// the rival's by its behaviour tree. It numbers its followers, grows and shrinks the crowd for the
// math pads, sends the crowd into the car while it stands there, tells the rival's tree whether
// every follower holds a good, and carries out the end-of-race orders for its crowd.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class BehaviourTree;
class Collider;
class RigidBody;
class SceneObject;
}  // namespace platform
class StickManController;

class PlayerSignController : public platform::Component {
public:
    /// The follower template; its root or a descendant carries the StickManController.
    std::shared_ptr<platform::ObjectTemplate> prefeb;
    /// Where new followers and their spawn effect appear.
    platform::Ref<platform::Transform> reswqnPoint;
    /// The crowd, in the order followers joined.
    std::vector<platform::Ref<StickManController>> followers;
    /// The leader's team car; its object carries the car's CollectorArea.
    platform::Ref<platform::Transform> car;
    /// The leader's team index.
    int queueIndex = 0;
    /// The effect shown where a follower appears (and where one is taken away).
    std::shared_ptr<platform::ObjectTemplate> createEfk;
    /// Local scale of each spawn effect.
    platform::Vector3 efkScale{3, 3, 3};
    /// The rival's tree; when set the leader publishes "EnemyCar" and "isAllHaveItem".
    platform::Ref<platform::BehaviourTree> bt;
    /// Most followers the crowd holds: more are not made (one log line each time the crowd
    /// reaches it). Keeps a huge pad from filling the navigation crowd and memory. [>= 0]
    int crowdLimit = 1000;

    /// A new follower from the template joins the crowd at the spawn point (none at crowdLimit).
    void AddOneFollower();
    /// AddOneFollower `count` times, stopping at crowdLimit; returns the followers added.
    /// [count: any; 0 or less adds none]
    int AddFollowers(std::int64_t count);
    /// Followers still in the level.
    int LiveFollowers() const;
    /// A switched-off follower object joins the crowd: numbered, placed, shown.
    void AddFollowerImmediately(platform::SceneObject& follower);
    /// The newest follower leaves: it drops its goods and disappears in a puff. Empty crowd: nothing.
    void RemoveOneFollower();
    /// Every follower stops at once and hands what it carries to the car at half score.
    void StopAllFollower();
    /// The leader's body stops and is frozen in place for the rest of the level.
    void SelfStop();
    /// Every follower dances.
    void SetSuccessPos();
    /// Every follower takes the defeat pose.
    void SetFailPos();
    void AllShowHappyFace();
    void AllShowSadFace();

    /// Followers that have grabbed since their last hand-over (their selfIndex), each once.
    const std::vector<int>& grabbedFollowers() const { return haveGrabbed; }
    /// The selfIndex the next new follower gets.
    int nextIndex() const { return curIndex; }

    void OnCreate() override;
    void OnStart() override;
    void OnTriggerBegin(platform::Collider& other) override;
    void OnTriggerEnd(platform::Collider& other) override;

private:
    void Enlist(StickManController& follower, int index);
    void OnFollowerGrab(int selfIndex);
    void OnFollowerRelease(int selfIndex);
    void PublishAllHaveItem(bool value);

    std::vector<int> haveGrabbed;
    bool AtLimit();

    platform::Ref<platform::RigidBody> rig;
    int curIndex = 0;
    bool limitReported = false;
};
