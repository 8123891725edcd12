#pragma once
// Easing curves: how a tween's progress through its time maps onto progress through its values.

namespace platform {

/// Every tween starts with OutQuad unless told otherwise (shakes start with Linear).
// clang-format off
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

/// Eased progress for time progress `t` in [0, 1]; 0 gives 0 and 1 gives 1 for every curve
/// (back and elastic curves leave 0..1 in between).
float EaseValue(Ease ease, float t);

}  // namespace platform
