#include "controllers/CarrierBadge.h"

#include "controllers/BaseController.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"

#include <string>

using namespace platform;
using Tovrin::CarrierBadge;

PLATFORM_COMPONENT(CarrierBadge) {
    type.Field("carrier", &CarrierBadge::carrier);
    type.Field("label", &CarrierBadge::label);
    type.Field("board", &CarrierBadge::board);
    type.Field("offset", &CarrierBadge::offset);
}

void CarrierBadge::OnFrame() {
    if (!carrier || !label) return;
    if (board) {
        board->SetPosition(carrier->transform().position() + offset);
        if (const Camera* cam = Camera::main(world())) board->SetRotation(cam->transform().rotation());
    }
    const int count = carrier->GetDeckCount();
    if (count == shown_) return;
    const bool grew = count > shown_ && shown_ >= 0;
    shown_ = count;
    label->text = std::to_string(count);
    Transform& plate = label->transform().parent() ? *label->transform().parent() : label->transform();
    plate.sceneObject().SetActive(count > 0);
    if (grew && count > 0) Tweens::ShakeScale(plate, 0.25f, Vector3(0.25f), 6);
}
