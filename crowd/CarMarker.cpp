#include "crowd/CarMarker.h"

#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace platform;

PLATFORM_COMPONENT(CarMarker) {
    type.Field("car", &CarMarker::car);
    type.Field("badge", &CarMarker::badge);
    type.Field("arrow", &CarMarker::arrow);
    type.Field("height", &CarMarker::height);
    type.Field("margin", &CarMarker::margin);
    type.Field("topBand", &CarMarker::topBand);
}

void CarMarker::OnFrame() {
    if (!Present(*this, car, "car") || !Present(*this, badge, "badge")) return;
    Camera* camera = Camera::main(world());
    Canvas* canvas = badge->rootCanvas();
    if (!camera || !canvas) return;
    SceneObject& shown = badge->sceneObject();
    const float w = static_cast<float>(world().screen.width), h = static_cast<float>(world().screen.height);
    const float inset = margin * canvas->scaleFactor();
    const float top = std::max(inset, topBand * canvas->scaleFactor());
    const Vector3 s = camera->WorldToScreenPoint(car->position() + Vector3(0, height, 0));
    const bool inView = s.z > camera->nearClipPlane && s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h;
    if (inView || w <= 2 * inset || h <= inset + top) {
        if (shown.activeSelf()) shown.SetActive(false);
        direction_ = -1;
        return;
    }
    // Behind the camera the projection mirrors through the screen's centre: the car lies the
    // other way.
    Vector2 point(s.x, s.y);
    if (s.z <= camera->nearClipPlane) point = Vector2(w, h) - point;
    // From the middle of the free part of the screen (below the top band) out along the line to
    // the car, up to `margin` inside the free part's edge.
    const Vector2 centre(w * 0.5f, (inset + h - top) * 0.5f);
    Vector2 d = point - centre;
    if (math::Magnitude(Vector3(d, 0)) < 1e-3f) d = Vector2(0, -1);
    const float tx = std::fabs(d.x) > 1e-6f ? (centre.x - inset) / std::fabs(d.x) : 1e30f;
    const float ty =
        std::fabs(d.y) > 1e-6f ? (d.y > 0 ? h - top - centre.y : centre.y - inset) / std::fabs(d.y) : 1e30f;
    const Vector2 at = centre + d * std::min(tx, ty);
    badge->anchorMin = badge->anchorMax = Vector2(0, 0);
    badge->anchoredPosition = at / canvas->scaleFactor();
    if (!shown.activeSelf()) shown.SetActive(true);
    // Clockwise from up, in eighths of a turn.
    const float turn = std::atan2(d.x, d.y) * math::kRad2Deg;
    direction_ = (static_cast<int>(std::lround(turn / 45.0f)) % 8 + 8) % 8;
    if (arrow) arrow->sprite = "textures/ui/arrow" + std::to_string(direction_) + ".png";
}
