#pragma once
// BaseController: a deck carrier. It runs where a finger drag points (or where its behaviour tree
// and navigation agent take it), stacks the items it touches in a grid of slots on its back, is
// knocked over when it bumps into a carrier that holds more, and hands its whole deck over to a
// target with jumping items.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <memory>
#include <string>
#include <vector>

class EmojiBase;
namespace platform {
class Animator;
class BehaviourTree;
class CapsuleCollider;
class Collider;
class Material;
class NavAgent;
class ObjectTemplate;
class RigidBody;
class Toggle;
}  // namespace platform
namespace Tovrin::Tool {
class AnimEvent;
}

namespace Tovrin {

/// One item's hand-over jump ended.
using CharacterEventHandler = platform::Event<>;
/// A whole hand-over ended, with the number of items handed over.
using CharacterClearEventHandler = platform::Event<int>;

class BaseController : public platform::Component {
public:
    enum class STATE { Accept = 0, Repal = 1, Steal = 2 };

    CharacterEventHandler OnPutStep;
    CharacterClearEventHandler OnPutAll;

    /// Steer by pointer drags.
    bool keyboard = true;
    bool test = false;
    platform::Ref<platform::Toggle> isGyro;
    /// Running speed, units per second.
    float speed = 2;
    /// The anchor the collected items hang under; slots are local to it.
    platform::Ref<platform::Transform> deckPoint;
    /// Tag of the collectable items.
    std::string collection;
    std::shared_ptr<platform::ObjectTemplate> template_;
    /// A deck layer has `row` rows of `col` slots. [>= 1; lower counts as 1, logged]
    int row = 1;
    int col = 2;
    int lyr = -1;
    /// Local Euler angles (degrees) a collected item turns to.
    platform::Vector3 rotate{0};
    /// Gap added to the item size on each axis of the grid.
    platform::Vector3 space{0};
    /// Item size and scale used by the grid; taken from the first item while the size is zero.
    platform::Vector3 collSize{0};
    platform::Vector3 collScale{0};
    float force = 30;
    bool isGetAttacker = false;
    std::vector<std::shared_ptr<platform::Material>> attackerMat;
    float stealDuration = 0.5f;
    int stealCount = 1;
    /// Seconds the idle timer is set to.
    float idleTime = 0.5f;
    /// The character's animator; its object carries the animation-event relay.
    platform::Ref<platform::Animator> animator;
    platform::Ref<platform::Transform> atkPoint;
    std::shared_ptr<platform::ObjectTemplate> atkEffect;
    platform::Vector3 effectScale{1, 1, 1};
    std::shared_ptr<platform::Material> castleMat;

    /// Hands the whole deck over: each item jumps to the target and is gone.
    void PutItemToAttacker(platform::Transform& targetTran);
    /// Knocks the character back, away along the bumper's velocity `direct`.
    void TryAddForce(const platform::Vector3& direct);
    void StealCancelCheck();
    void AIStealed(platform::Transform* cheif);
    void AIStealedStop();
    /// Empties the deck list and drops every hand-over subscriber (the items stay where they are).
    void ClearDeckCheck();
    /// A computer-driven carrier's tree and agent on or off; nothing for a player's.
    void SetAIenabled(bool value);
    void ShowEmoji(const std::string& name);
    void HideEmoji();
    int GetDeckCount() const { return static_cast<int>(deck.size()); }
    bool IsAccept() const { return state == STATE::Accept; }
    bool GetIsAI() const { return isAI; }
    /// A player always; a computer carrier while it holds fewer than 10 items.
    bool IsPrepareToSteal() const;
    STATE GetState() const { return state; }
    /// The collected items in slot order.
    const std::vector<platform::Ref<platform::SceneObject>>& Deck() const { return deck; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerBegin(platform::Collider& other) override;
    void OnCollisionBegin(const platform::Collision& collision) override;

    /// Declares the private state the debug inspector shows beside the settings.
    static void ReflectState(platform::TypeBuilder<BaseController>& type);

private:
    void InputCheck();
    /// Switches contacts back on with those of `rejoin` that no longer touch the capsule.
    void RejoinApart();
    void GroundCheck();
    void SwitchAnim(const std::string& trigger);
    platform::Vector3 GetDeckPos(platform::SceneObject& item);
    void Collect(platform::SceneObject& item);
    void AttackEffect();
    void ActiveEffect(platform::Transform* pos, const std::shared_ptr<platform::ObjectTemplate>& effect,
                      float delay, const platform::Vector3& offset);
    void SetLayer(const char* name, float weight);
    void SetAnimBool(const char* name, bool value);
    template <class V>
    void SetTreeVariable(const std::string& name, V&& value);

    bool isAI = false;
    platform::Quaternion face{1, 0, 0, 0};
    float idleTimer = 0;
    platform::Vector3 pressPosition3{0};
    platform::Vector3 dir3{0};
    platform::Ref<platform::RigidBody> rgbody;
    platform::Ref<platform::CapsuleCollider> capsule;
    platform::Ref<platform::BehaviourTree> bt;
    platform::Ref<platform::NavAgent> navagent;
    platform::Ref<EmojiBase> emoji;
    platform::Ref<Tool::AnimEvent> ae;
    std::vector<platform::Ref<platform::SceneObject>> deck;
    STATE state = STATE::Accept;
    platform::RoutineHandle stealCoroutine;
    // Scratch slots of the character's designers; nothing reads them.
    platform::Vector3 pos{0};
    platform::Quaternion rotateCamera{1, 0, 0, 0};
    std::vector<platform::Ref<platform::Collider>> ignore;
    /// Bumpers whose contacts wait to come back until they stand apart from this carrier.
    std::vector<platform::Ref<platform::Collider>> rejoin;
    bool warnedGrid = false;
};

}  // namespace Tovrin
