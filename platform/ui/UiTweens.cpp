/*
 * Runs tweens directly on the fields of UI images and texts. Each function hands Tweens::Value a
 * getter, a setter, a target and a duration, then returns the resulting Tween. The lambdas hold a
 * plain pointer to the element and do not keep it alive, so the owner argument at the end must
 * stay the same element.
 */
#include "platform/ui/UiTweens.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace platform::UiTweens {

// Every shortcut passes the element as the owner, so a tween of a destroyed element stops quietly.

Tween Fade(Image& image, float alpha, float seconds) {
    Image* i = &image;
    // Only alpha is written, so red, green and blue set elsewhere during the fade are kept.
    return Tweens::Value<float>(
        image.world(), [i] { return i->color.a; }, [i](float a) { i->color.a = a; }, alpha, seconds, i);
}

Tween ColorTo(Image& image, const Color& to, float seconds) {
    Image* i = &image;
    // All four channels are written, so a Fade running on the same image would write alpha too.
    return Tweens::Value<Color>(
        image.world(), [i] { return i->color; }, [i](Color c) { i->color = c; }, to, seconds, i);
}

Tween Fill(Image& image, float amount, float seconds) {
    Image* i = &image;
    return Tweens::Value<float>(
        image.world(), [i] { return i->fillAmount; }, [i](float f) { i->fillAmount = f; }, amount, seconds,
        i);
}

Tween Fade(Text& text, float alpha, float seconds) {
    Text* t = &text;
    return Tweens::Value<float>(
        text.world(), [t] { return t->color.a; }, [t](float a) { t->color.a = a; }, alpha, seconds, t);
}

Tween ColorTo(Text& text, const Color& to, float seconds) {
    Text* t = &text;
    return Tweens::Value<Color>(
        text.world(), [t] { return t->color; }, [t](Color c) { t->color = c; }, to, seconds, t);
}

}  // namespace platform::UiTweens
