/*
 * Flips a stored on/off value when a press is released inside the element, and keeps the graphic's
 * enabled state in step with it. A change made through SetIsOn goes first to the event's
 * listeners, then to the named method on the target.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform {

PLATFORM_COMPONENT(Toggle) {
    type.Field("isOn", &Toggle::isOn);
    type.Field("interactable", &Toggle::interactable);
    type.Field("graphic", &Toggle::graphic);
    type.Field("target", &Toggle::target);
    type.Field("method", &Toggle::method);
    type.Method("SetIsOn", &Toggle::SetIsOn);
    type.Event("onValueChanged", &Toggle::onValueChanged);
}

void Toggle::OnCreate() {
    if (!GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
}

void Toggle::OnStart() { ShowGraphic(); }

void Toggle::OnPointerPress(Vector2) { pressedInside_ = true; }

// The press flag is cleared whatever the outcome, so a finger that slides off and lifts leaves the
// value as it was.
void Toggle::OnPointerRelease(Vector2 screen) {
    const bool wasPressed = pressedInside_;
    pressedInside_ = false;
    RectTransform* rt = GetComponent<RectTransform>();
    if (wasPressed && interactable && rt && rt->ContainsScreenPoint(screen)) SetIsOn(!isOn);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
    // Setting the current value again raises nothing, which also stops a listener that sets the
    // same value back from looping.
    if (on == isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Raise(on);
    if (method.empty()) return;
    Component* t = target.Get();
    if (!t) {
        Log::Error("{}: field 'target' is not set, so the switch cannot call '{}'", DebugName(), method);
        return;
    }
    world().Guard(t, "toggle change", [&] { t->CallMethod(method, on); });
}

}  // namespace platform
