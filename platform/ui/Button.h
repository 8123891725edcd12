#pragma once
// Button: a control that calls a method named in data on a target component when tapped (the
// menus' start, next-level and retry buttons). A tap is the pointer going up inside the button
// after going down inside it.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/UiSystem.h"

#include <string>

namespace platform {

class Button : public Component, public PointerReceiver {
public:
    /// The component whose method a tap calls.
    Ref<Component> target;
    /// The method's name, as the target declares it; empty calls nothing (onClick still runs).
    std::string method;
    /// The method's one argument as text ("true", "3", "0.5", "Level2"); empty for none.
    std::string argument;
    /// A button that is not interactable ignores taps.
    bool interactable = true;
    /// Raised on every tap, before the named method.
    Event<> onClick;

    void OnCreate() override;
    void OnPointerPress(Vector2 screen) override;
    void OnPointerRelease(Vector2 screen) override;
    /// Runs the tap: onClick, then the named method (a missing target or method is logged).
    void Click();
    /// The shown, interactable button of `world` that calls `method`: what a player's tap would
    /// reach (a bot's way to press it); null when none is shown.
    static Button* FindShown(const World& world, const std::string& method);
    /// Taps FindShown's button, as the player would; false when none is shown.
    static bool PressShown(const World& world, const std::string& method);

private:
    bool pressedInside_ = false;
};

}  // namespace platform
