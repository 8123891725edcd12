#pragma once
// Tovrin::InputSys::BaseController: a lighter drag-steered character with no deck and no bumps,
// which keeps its own vertical speed, and sinks and drowns when it enters water ("Ocean").

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <vector>

namespace platform {
class Animator;
class CapsuleCollider;
class Collider;
class RigidBody;
}  // namespace platform
namespace Tovrin::Tool {
class AnimEvent;
}

namespace Tovrin::InputSys {

/// The sinking after entering water has ended.
using CharacterEventHandler = platform::Event<>;

class BaseController : public platform::Component {
public:
    enum class STATE { Accept = 0, Repal = 1, Steal = 2 };

    CharacterEventHandler OnDrown;

    /// Steer by pointer drags.
    bool keyboard = true;
    /// Running speed, units per second.
    float speed = 2;
    platform::Ref<platform::Animator> animator;
    /// World height the character sinks to in water.
    float drowny = 0;

    /// Hands the character to a scripted pose: no gravity, still, upright, "Stand" off.
    void DisableRigAndActiveAnim();
    /// Hands it back to physics: gravity on, only its vertical speed kept, "Stand" on.
    void ActiveRigAndDisableAnim();
    bool GetIsAI() const { return isAI; }
    STATE GetState() const { return state; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerBegin(platform::Collider& other) override;

private:
    void StandFix();
    void InputCheck();
    void SwitchAnim(const std::string& trigger);
    void SetStand(float weight);

    bool isAI = false;
    platform::Quaternion face{1, 0, 0, 0};
    platform::Vector3 pressPosition3{0};
    platform::Vector3 dir3{0};
    platform::Ref<platform::RigidBody> rgbody;
    platform::Ref<Tool::AnimEvent> ae;
    STATE state = STATE::Accept;
    // Part of the character's state, read by nothing yet (no steal routine counts it down).
    [[maybe_unused]] float idleTimer = 0;
    [[maybe_unused]] float length = 120;
    platform::Ref<platform::CapsuleCollider> capsule;
    std::vector<platform::Ref<platform::Collider>> ignore;
};

}  // namespace Tovrin::InputSys
