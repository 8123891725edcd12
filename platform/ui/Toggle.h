#pragma once
// Toggle: an on/off switch on the UI (a settings switch); a tap flips it.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/UiSystem.h"

#include <string>

namespace platform {

class Graphic;

class Toggle : public Component, public PointerReceiver {
public:
    bool isOn = false;
    bool interactable = true;
    /// Shown while on, hidden while off (the check mark); may be empty.
    Ref<Graphic> graphic;
    /// A component method called with the new value (bool) whenever it changes; may be empty.
    Ref<Component> target;
    std::string method;
    /// Raised with the new value whenever it changes.
    Event<bool> onValueChanged;

    void OnCreate() override;
    void OnStart() override;
    void OnPointerPress(Vector2 screen) override;
    void OnPointerRelease(Vector2 screen) override;
    /// Sets the value; a change raises onValueChanged and calls the named method.
    void SetIsOn(bool on);
    /// Sets the value without telling anyone.
    void SetIsOnWithoutNotify(bool on);

private:
    void ShowGraphic();
    bool pressedInside_ = false;
};

}  // namespace platform
