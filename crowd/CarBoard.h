#pragma once
// The total over a car: hidden while it would stand in the band at the top of the screen that the
// countdown and the score panels hold (the panels show the same total there).

#include "platform/core/Component.h"

namespace platform {
class RectTransform;
}

class CarBoard : public platform::Component {
public:
    /// The board on the car's world canvas.
    platform::Ref<platform::RectTransform> board;
    /// Band at the top of the screen kept for the countdown and the scores, in units of a
    /// 1920-high screen. [>= 0]
    float topBand = 560;

    void OnFrame() override;

    bool shown() const { return shown_; }

private:
    bool shown_ = true;
};
