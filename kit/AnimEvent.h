#pragma once
// Small operations that animation clips call by name at chosen moments: relay a named moment to
// game code, set animator triggers, switch root motion, stop the game clock, switch attached
// props on and off or re-parent them, and announce when a swing's punch goes on and off (the fist
// listens; the relay knows nothing of fists).

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace platform {
class Animator;
}

namespace Tovrin::Tool {

/// A named moment of a clip, without and with a name.
using AnimatorEventHandler = platform::Event<>;
using AnimatorParmEventHandler = platform::Event<const std::string&>;
/// A switch of the clip: on (true) or off (false).
using AnimatorSwitchEventHandler = platform::Event<bool>;

class AnimEvent : public platform::Component {
public:
    /// Fire autoTrigger by itself `delay` seconds after start.
    bool isAuto = false;
    float delay = 0;
    std::string autoTrigger;
    /// The props the item operations address by index.
    std::vector<platform::Ref<platform::SceneObject>> items;
    /// The bind point of SetParentAndOffset and SetOffset.
    platform::Ref<platform::Transform> bindTarget;
    /// Local position given by SetParentAndOffset.
    platform::Vector3 offset{0};

    AnimatorEventHandler OnTriggerPoint;
    AnimatorParmEventHandler OnTriggerPointWithStr;
    /// Raised by EnablePunch (true) and DisablePunch (false): the attack clip's fist switch.
    AnimatorSwitchEventHandler OnPunchSwitch;

    void AE_SetTrigger(const std::string& value);
    void AE_TriggerPoint();
    void AE_TriggerPointWithStr(const std::string& name);
    /// Stops scaled time for the whole game; nothing here restores it.
    void AE_StopTime();
    /// Root motion on (the name says off; clips rely on what it does).
    void AE_Off_ARMotion();
    /// Root motion off.
    void AE_On_ARMotion();
    void AE_SwitchApplyRootMotion(bool value);
    void AE_SelfDestory();
    /// Exactly items[value] on among the items, unless it already was (then nothing changes).
    void SetGameObjectActive(int value);
    void SetGameObjectInActive(int value);
    void SetGameObjectAnimator(const std::string& trigger);
    void SetParentAndOffset(int value);
    void SetOffset(int value);
    /// Drops items[value] as a free body under gravity.
    void SetParentNullAndRigidbody(int value);
    void EnablePunch();
    void DisablePunch();

    void OnCreate() override;
    void OnStart() override;

private:
    /// items[value], or nullptr (logged) when the index is outside the list or the entry is empty.
    platform::SceneObject* Item(int value, const char* operation);

    platform::Ref<platform::Animator> animator;
};

}  // namespace Tovrin::Tool
