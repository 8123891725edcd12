#pragma once
// The number of pieces a carrier holds, shown over it on a small plate beside its face; the plate
// pops when the stack changes and hides while the stack is empty.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Text;
}

namespace Tovrin {

class BaseController;

class CarrierBadge : public platform::Component {
public:
    platform::Ref<BaseController> carrier;
    /// The plate's text; the plate is the text's parent (or the text's own object without one).
    platform::Ref<platform::Text> label;
    /// The world-space canvas the plate is drawn on: kept at `offset` from the carrier in world
    /// axes and square to the camera, however the carrier turns.
    platform::Ref<platform::Transform> board;
    platform::Vector3 offset{1.15f, 3.9f, 0};

    void OnFrame() override;

private:
    int shown_ = -1;
};

}  // namespace Tovrin
