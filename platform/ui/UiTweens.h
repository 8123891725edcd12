#pragma once
// Tweens of UI images and texts: the result screen's fades, the countdown bar's colour, a dial
// draining. Each dies with the element it changes.

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace platform {

class Image;
class Text;

namespace UiTweens {

/// The image's alpha to `alpha` [0, 1] over `seconds`.
Tween Fade(Image& image, float alpha, float seconds);
/// The image's whole colour (alpha included) to `to`.
Tween ColorTo(Image& image, const Color& to, float seconds);
/// The image's fill amount to `amount` [0, 1].
Tween Fill(Image& image, float amount, float seconds);
/// The text's alpha to `alpha` [0, 1].
Tween Fade(Text& text, float alpha, float seconds);
/// The text's whole colour to `to`.
Tween ColorTo(Text& text, const Color& to, float seconds);

}  // namespace UiTweens
}  // namespace platform
