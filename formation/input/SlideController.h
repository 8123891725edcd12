#pragma once
// A swipe detector: one report once the pointer has travelled slideDistance pixels, then a rest of
// `delay` seconds. It polls only when something calls InputCheck.

#include "formation/input/InputBase.h"
#include "platform/core/Event.h"

namespace Tovrin::InputSys {

/// A swipe's unit direction.
using SlideMsgHandler = platform::Event<platform::Vector3>;

class SlideController : public InputBase<SlideController> {
public:
    /// Pixels a swipe must exceed. [>= 0]
    float slideDistance = 10;
    /// Seconds of rest after a swipe. [>= 0]
    float delay = 1;
    DirectionFliter direct_fliter = DirectionFliter::OnlyHorizontal;

    SlideMsgHandler OnTriggerSlide;

    platform::Vector3 cur_direct{0};
    float cdTimer = 0;

    void InputCheck() override;
    bool ActiveSlideMsg();

    /// Polls only when something calls InputCheck.
    void OnFrame() override {}
};

}  // namespace Tovrin::InputSys
