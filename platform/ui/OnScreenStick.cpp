/*
 * Turns a finger's press, drag and release into a direction no longer than 1. A press stores the
 * ring's centre in screen pixels, after moving a non-Fixed ring under the finger, and Track
 * measures that press and later drags against the stored centre. Lifting the finger and disabling
 * the component both end in Release, which zeroes the reading and puts the handle and ring back.
 */
#include "platform/ui/OnScreenStick.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

PLATFORM_ENUM(platform::StickPlacement, {"Fixed", 0}, {"Floating", 1}, {"Dynamic", 2});
PLATFORM_ENUM(platform::StickAxis, {"Both", 0}, {"Horizontal", 1}, {"Vertical", 2});

namespace platform {

PLATFORM_COMPONENT(OnScreenStick) {
    type.Field("placement", &OnScreenStick::placement);
    type.Field("handleRange", &OnScreenStick::handleRange);
    type.Field("deadZone", &OnScreenStick::deadZone);
    type.Field("axisOptions", &OnScreenStick::axisOptions);
    type.Field("moveThreshold", &OnScreenStick::moveThreshold);
    type.Field("background", &OnScreenStick::background);
    type.Field("handle", &OnScreenStick::handle);
}

void OnScreenStick::OnCreate() {
    if (!GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
}

void OnScreenStick::OnStart() {
    if (RectTransform* bg = background.Get()) {
        restPosition_ = bg->anchoredPosition;
        hasRest_ = true;
    }
    const Canvas* canvas =
        GetComponent<RectTransform>() ? GetComponent<RectTransform>()->rootCanvas() : nullptr;
    if (!canvas || canvas->renderMode != CanvasMode::ScreenSpace)
        Log::Warning("{}: the stick is not under a screen canvas, so no finger can reach it", DebugName());
}

void OnScreenStick::OnDisabled() { Release(); }

Vector2 OnScreenStick::RingCentre() {
    if (RectTransform* bg = background.Get()) return bg->screenRect().center();
    if (RectTransform* own = GetComponent<RectTransform>()) return own->screenRect().center();
    return {0, 0};
}

void OnScreenStick::OnPointerPress(Vector2 screen) {
    RectTransform* bg = background.Get();
    // Covers a ring that OnStart did not record, such as a background assigned later; it must run
    // before the move below, or the moved place would become the rest position.
    if (bg && !hasRest_) {
        restPosition_ = bg->anchoredPosition;
        hasRest_ = true;
    }
    pressed_ = true;
    if (placement != StickPlacement::Fixed && bg) bg->MoveByScreenPixels(screen - RingCentre());
    // Read after the move, so a floating ring starts with the finger at its centre and a
    // deflection near 0.
    centre_ = RingCentre();
    Track(screen);
}

void OnScreenStick::OnPointerDrag(Vector2 screen) {
    if (pressed_) Track(screen);
}

void OnScreenStick::OnPointerRelease(Vector2) { Release(); }

void OnScreenStick::Track(Vector2 screen) {
    // The range is in canvas units; the stick's world scale turns it into screen pixels.
    const float radius = handleRange * transform().lossyScale().x;
    // Written as a negated comparison so that NaN is refused too, before the division below.
    if (!(radius > 0) || !std::isfinite(radius)) {
        if (!warnedRange_)
            Log::Warning("{}: field 'handleRange' is {}, it must be above 0; the stick reads 0", DebugName(),
                         handleRange);
        warnedRange_ = true;
        input_ = {0, 0};
        return;
    }
    Vector2 v = (screen - centre_) / radius;
    if (axisOptions == StickAxis::Horizontal) v.y = 0;
    if (axisOptions == StickAxis::Vertical) v.x = 0;
    float length = glm::length(v);

    // With a radius of 100 px and a threshold of 1, a finger 150 px to the right gives v.x = 1.5;
    // 1 is kept and the ring moves 50 px. A length above a non-negative threshold is never 0, so
    // the division is sound.
    if (placement == StickPlacement::Dynamic && std::isfinite(moveThreshold) && moveThreshold >= 0 &&
        length > moveThreshold) {
        // The ring follows the finger so that the thumb stays at the threshold.
        const Vector2 kept = v / length * moveThreshold;
        const Vector2 delta = (v - kept) * radius;
        centre_ += delta;
        if (RectTransform* bg = background.Get()) bg->MoveByScreenPixels(delta);
        v = kept;
        length = moveThreshold;
    }
    if (length > 1) {
        v /= length;
        length = 1;
    }
    if (RectTransform* h = handle.Get()) h->anchoredPosition = v * handleRange;
    // The dead zone silences the reading but not the handle, and nothing is rescaled: at 0.2, a
    // deflection of 0.19 reads 0 and 0.2 reads 0.2.
    const float dead = std::isfinite(deadZone) ? math::Clamp01(deadZone) : 0.0f;
    input_ = length < dead ? Vector2(0, 0) : v;
}

void OnScreenStick::Release() {
    pressed_ = false;
    input_ = {0, 0};
    if (RectTransform* h = handle.Get()) h->anchoredPosition = {0, 0};
    // Without a recorded rest position the ring is left alone, not sent to (0, 0).
    if (RectTransform* bg = background.Get(); bg && hasRest_ && placement != StickPlacement::Fixed)
        bg->anchoredPosition = restPosition_;
}

}  // namespace platform
