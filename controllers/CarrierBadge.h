#pragma once
// The number of pieces a carrier holds, shown over it on a small plate beside its face; the plate
// pops when the stack grows and hides while the stack is empty or the carrier lies knocked over.
// A stack lost to a bump or to the water rises over the carrier as "−N".

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <memory>

namespace platform {
class Text;
}

namespace Tovrin {

class BaseController;
class DeckArena;

class CarrierBadge : public platform::Component {
public:
    platform::Ref<BaseController> carrier;
    /// The plate's text; the plate is the text's parent (or the text's own object without one).
    platform::Ref<platform::Text> label;
    /// The world-space canvas the plate is drawn on: kept at `offset` from the carrier in world
    /// axes and square to the camera, however the carrier turns.
    platform::Ref<platform::Transform> board;
    platform::Vector3 offset{1.15f, 3.9f, 0};
    /// The rising "−N" of a lost stack: a world-space canvas whose first Text gets the number.
    std::shared_ptr<platform::ObjectTemplate> lossMark;

    void OnStart() override;
    void OnFrame() override;

private:
    void MarkLoss(int pieces);

    /// The arena of the badge's scene, found once.
    platform::Ref<DeckArena> arena_;

    int shown_ = -1;
    int held_ = 0;
    int knockBacks_ = 0;
    int drowned_ = 0;
};

}  // namespace Tovrin
