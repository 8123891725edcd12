/*
 * Turns a press and release on a UI rectangle into a click, which raises an event and then calls a
 * method chosen by name on a target component. The argument is stored as text and is parsed only
 * at click time, once the method has been looked up and its argument kind is known. Pointer input
 * and PressShown both end in Click, so they share its error handling.
 */
#include "platform/ui/Button.h"

#include "platform/core/Log.h"
#include "platform/core/ParseNumber.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"

#include <charconv>
#include <cmath>

namespace platform {

PLATFORM_COMPONENT(Button) {
    type.Field("target", &Button::target);
    type.Field("method", &Button::method);
    type.Field("argument", &Button::argument);
    type.Field("interactable", &Button::interactable);
    type.Method("Click", &Button::Click);
    type.Event("onClick", &Button::onClick);
    type.Raises("Click", "onClick");
}

namespace {

// The text of a button's argument as the kind of value the method takes; false when it is not one.
bool ParseArgument(const std::string& text, std::size_t kind, MethodArg& out) {
    // For kind 2 the whole text must be one int: "12" gives 12, while "12px", "" and an
    // out-of-range number are refused.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    switch (kind) {
        case 0: out = std::monostate{}; return true;
        // The comma operator stores the value in `out` first, then returns true for success.
        case 1:
            if (text == "true" || text == "1") return out = true, true;
            if (text == "false" || text == "0") return out = false, true;
            return false;
        case 2: {
            int v = 0;
            auto [end, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || end != last) return false;
            out = v;
            return true;
        }
        case 3: {
            float v = 0;
            if (!ParseFloat(text, v) || !std::isfinite(v)) return false;
            out = v;
            return true;
        }
        default: out = text; return true;
    }
}

}  // namespace

void Button::OnCreate() {
    // OnPointerRelease needs this rectangle for its hit test and ignores the release without one.
    if (!GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
}

void Button::OnPointerPress(Vector2) { pressedInside_ = true; }

void Button::OnPointerRelease(Vector2 screen) {
    const bool wasPressed = pressedInside_;
    // Cleared on every release, even outside the rectangle, so one press gives at most one click.
    pressedInside_ = false;
    RectTransform* rt = GetComponent<RectTransform>();
    if (wasPressed && interactable && rt && rt->ContainsScreenPoint(screen)) Click();
}

Button* Button::FindShown(const World& world, const std::string& method) {
    // With several matches, the first in the world's search order wins.
    for (Button* b : world.FindObjectsOfType<Button>())
        if (b->method == method && b->interactable && b->sceneObject().activeInHierarchy()) return b;
    return nullptr;
}

bool Button::PressShown(const World& world, const std::string& method) {
    Button* shown = FindShown(world, method);
    if (shown) shown->Click();
    return shown != nullptr;
}

// Does not check `interactable`; the callers here do that first.
void Button::Click() {
    // Raised before the checks below, so listeners run even when no method is set or the call
    // fails.
    onClick.Raise();
    if (method.empty()) return;
    Component* t = target.Get();
    if (!t) {
        Log::Error("{}: field 'target' is not set, so the tap cannot call '{}'", DebugName(), method);
        return;
    }
    const MethodInfo* m = t->typeInfo().FindMethod(method);
    if (!m) {
        Log::Error("{}: field 'method': {} has no method '{}'", DebugName(), t->DebugName(), method);
        return;
    }
    MethodArg arg;
    if (!ParseArgument(argument, m->argKind, arg)) {
        Log::Error("{}: field 'argument': '{}' does not fit the argument of '{}'", DebugName(), argument,
                   method);
        return;
    }
    world().Guard(t, "button tap", [&] { t->CallMethod(method, arg); });
}

}  // namespace platform
