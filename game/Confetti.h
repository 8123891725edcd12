#pragma once
// The win's confetti: the pieces under this object tumble down in front of the camera when it is
// shown, each at its own pace, and start again from the top until it is hidden.

#include "platform/core/Component.h"
#include "platform/tween/Tween.h"

#include <vector>

namespace Tovrin::Game {

class Confetti : public platform::Component {
public:
    /// How far each piece falls. [m > 0]
    float fall = 4.5f;
    /// Seconds a piece takes to fall, at the slowest; the fastest take half. [> 0]
    float duration = 2.4f;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    std::vector<platform::Tween> falling;
    std::vector<std::pair<platform::Ref<platform::Transform>, platform::Vector3>> tops;
};

}  // namespace Tovrin::Game
