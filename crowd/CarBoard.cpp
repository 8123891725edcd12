/*
 * Projects the board's corners to the screen each frame and shows the board only while its highest
 * corner is below the top band.
 */
#include "crowd/CarBoard.h"

#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/view/Camera.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(CarBoard) {
    type.Field("board", &CarBoard::board);
    type.Field("topBand", &CarBoard::topBand);
}

void CarBoard::OnFrame() {
    if (!Present(*this, board, "board")) return;
    Camera* camera = Camera::main(world());
    if (!camera) return;
    // Screen y grows upward: the band is everything above this height.
    const float h = static_cast<float>(world().screen.height);
    // With topBand 560 on a screen 960 high, the band takes 280 pixels and starts at 680.
    const float bandBottom = h - topBand / 1920.0f * h;
    float top = -1e30f;
    for (const Vector3& corner : board->GetWorldCorners())
        top = std::max(top, camera->WorldToScreenPoint(corner).y);
    const bool show = top < bandBottom;
    // Without a change the object is left alone; shown_ starts true, so the board is expected to
    // start active.
    if (show == shown_) return;
    shown_ = show;
    board->sceneObject().SetActive(show);
}
