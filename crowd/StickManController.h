#pragma once
// One stickman of a team's crowd: runs after its leader, pulls sensed free goods toward a free
// hand, hands everything it holds to its own car on touching the car's volume, fights rival
// stickmen it senses, drops its goods when punched, and shows a face at the end of the race.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Animator;
class Collider;
}  // namespace platform
class CollectorArea;
class Grab;
class NavMeshPuppet;

/// Callbacks of a stickman's reports take nothing.
using StickManEventHandler = platform::Event<>;

class StickManController : public platform::Component {
public:
    /// The hands, in the order they are tried and emptied.
    std::vector<platform::Ref<Grab>> grabLimbs;
    /// The stickman's team index.
    int queueIndex = 0;
    /// Its number within the team, given by the leader. [>= 0]
    int selfIndex = 0;
    /// Its leader, given by the leader.
    platform::Ref<platform::Transform> sign;
    /// Its team car, given by the leader.
    platform::Ref<platform::Transform> car;
    /// Lying limp: rivals leave it alone. Written only through SetIsLoseBalance.
    bool isLoseBalance = false;
    /// The ragdoll's chest collider; its rigid body carries the hit receiver.
    platform::Ref<platform::Collider> chest;
    /// The face template: a text and an animator on its root, the picture on its fifth child.
    std::shared_ptr<platform::ObjectTemplate> emojiPrefeb;
    /// The world-space canvas over the stickman that faces go under.
    platform::Ref<platform::Transform> canvas;
    /// Pictures of the end-of-race faces (resource paths).
    std::string sadFace;
    std::string happyFace;
    /// The first grab since the last hand-over.
    StickManEventHandler OnGrabItem;
    /// A hand-over at the car (also when nothing was held).
    StickManEventHandler OnReleaseItem;

    /// A hand's grab report: raises OnGrabItem once per hand-over.
    void GrabItem();
    /// A hand's release report.
    void ReleaseItem() {}
    /// End of race: hands every held good to `car` at half score.
    void ReleaseItemWithNoSubmit(CollectorArea& car);
    /// A rival punch: the ragdoll goes limp and drops its goods (no release report).
    void GetHit(const platform::Vector3& force);
    void ShowHappyEmoji();
    void ShowSadEmoji();
    void SetIsLoseBalance(bool value) { isLoseBalance = value; }
    void SetTargetToCar();
    void SetTargetToPlayerSign();
    void Stop();
    void SetSuccessPos();
    void SetFailPos();

    /// Its navigation driver (found at creation on its object or a parent).
    NavMeshPuppet* navigation() const { return navPuppet.Get(); }
    /// Points the navigation driver at `where`.
    void SetNavigationTarget(const platform::Ref<platform::Transform>& where);
    /// Goods its hands hold now.
    int heldCount() const;

    void OnCreate() override;
    void OnStart() override;
    void OnTriggerBegin(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerEnd(platform::Collider& other) override;

private:
    void HandOver(CollectorArea* intoCar, bool halfScore);
    void SetAction(int value);
    void ShowFace(const std::string& sprite);
    const std::string& OwnCollectorTag();
    /// A rival stickman's tag; compared against the own team's tag kept ready, since every sensed
    /// team mate asks this each physics step.
    bool IsRivalTag(const std::string& tag);
    void CacheTeamTags();
    /// Stays only while they can order an attack (see SetAction).
    void HearStaysAsNeeded();

    platform::Ref<NavMeshPuppet> navPuppet;
    bool isSendMsg = false;
    platform::Ref<platform::Animator> anim;
    int action = 0;  // the "ActionIndex" last given
    // Rival stickmen's colliders whose contact began and has not ended, once per contact.
    std::vector<platform::Ref<platform::Collider>> rivalsInReach;
    int cachedIndex = -1;
    std::string collectorTag;
    std::string puppetTag;
};
