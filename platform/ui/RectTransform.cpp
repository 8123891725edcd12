#include "platform/ui/RectTransform.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_COMPONENT(RectTransform) {
    type.Field("anchorMin", &RectTransform::anchorMin);
    type.Field("anchorMax", &RectTransform::anchorMax);
    type.Field("anchoredPosition", &RectTransform::anchoredPosition);
    type.Field("sizeDelta", &RectTransform::sizeDelta);
    type.Field("pivot", &RectTransform::pivot);
}

// Laid out at creation, so that code that moves a fresh element right after instantiating it
// (a score label set to local position zero under its car's canvas) has its move kept.
// A canvas waits for the frame's layout, so code can still make it a world canvas first.
void RectTransform::OnCreate() {
    if (!GetComponent<Canvas>()) Resolve();
}

RectTransform* RectTransform::ParentElement() const {
    Transform* parent = transform().parent();
    return parent ? parent->sceneObject().GetComponent<RectTransform>() : nullptr;
}

bool RectTransform::PlacedByItsOwner() {
    if (Canvas* c = GetComponent<Canvas>();
        c && c->renderMode == CanvasMode::ScreenSpace && c->isRootCanvas()) {
        c->PlaceOnScreen(*this);
        return true;
    }
    // A world canvas, or an element hung under a plain object: the level places it, the layout
    // only sizes it.
    if (!ParentElement()) {
        size_ = sizeDelta;
        return true;
    }
    return false;
}

void RectTransform::Resolve() {
    if (PlacedByItsOwner()) return;
    RectTransform* p = ParentElement();
    p->Resolve();
    ResolveIn(p->LocalRect());
}

void RectTransform::ResolveIn(const Rect& parentRect) {
    if (PlacedByItsOwner()) return;
    Place(parentRect);
}

void RectTransform::ResolveBelowCanvas(const Rect& parentRect, bool parentIsElement) {
    if (!parentIsElement) {
        size_ = sizeDelta;
        return;
    }
    Place(parentRect);
}

void RectTransform::Place(const Rect& parentRect) {
    const Vector2 a = parentRect.min() + parentRect.size() * anchorMin;
    const Vector2 b = parentRect.min() + parentRect.size() * anchorMax;
    size_ = (b - a) + sizeDelta;
    const Vector2 reference = a + (b - a) * pivot;

    Transform& t = transform();
    const Vector3 local = t.localPosition();
    // Someone moved the transform (a tween, a screen lock, code) while anchoredPosition stayed:
    // the move wins and becomes the new anchored position.
    if (placed_ && anchoredPosition == lastAnchored_ && Vector2(local.x, local.y) != lastLocal_)
        anchoredPosition = Vector2(local.x, local.y) - reference;
    const Vector2 target = reference + anchoredPosition;
    if (target.x != local.x || target.y != local.y) t.SetLocalPosition({target.x, target.y, local.z});
    lastLocal_ = target;
    lastAnchored_ = anchoredPosition;
    placed_ = true;
}

Rect RectTransform::rect() {
    Resolve();
    return LocalRect();
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
    const Rect r = rect();
    const Transform& t = transform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}), t.TransformPoint({r.x + r.width, r.y, 0})};
}

Rect RectTransform::screenRect() {
    const auto corners = GetWorldCorners();
    Vector2 lo(corners[0]), hi(corners[0]);
    for (const Vector3& c : corners) {
        lo = glm::min(lo, Vector2(c));
        hi = glm::max(hi, Vector2(c));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) { return HitByScreenPoint(screen, nullptr); }

bool RectTransform::HitByScreenPoint(Vector2 screen, float* distance) {
    const Rect r = rect();
    // Through the element's own axes, so a turned or squashed element is hit where it shows;
    // an element scaled to nothing (mid-bounce) cannot be hit.
    const Vector3 s = transform().lossyScale();
    if (s.x == 0 || s.y == 0) return false;
    Vector3 local;
    float along = 0;
    const Canvas* root = rootCanvas();
    if (root && root->renderMode == CanvasMode::WorldSpace) {
        // A label hanging in the level is hit where the finger's ray through the main camera
        // crosses its face, from either side.
        const Camera* camera = Camera::main(world());
        if (!camera) return false;
        const Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0});
        const Matrix4 toLocal = transform().worldToLocalMatrix();
        const Vector3 o(toLocal * Vector4(ray.origin, 1));
        const Vector3 d(toLocal * Vector4(ray.direction, 0));
        if (!(std::fabs(d.z) > 1e-12f)) return false;  // seen edge on
        // The local direction is the world's unit direction carried over, so the same parameter
        // is a distance in world metres.
        along = -o.z / d.z;
        if (!(along >= 0) || !std::isfinite(along)) return false;
        local = o + d * along;
    } else {
        local = transform().InverseTransformPoint({screen.x, screen.y, 0});
    }
    if (!std::isfinite(local.x) || !std::isfinite(local.y) || !r.Contains({local.x, local.y})) return false;
    if (distance) *distance = along;
    return true;
}

void RectTransform::MoveByScreenPixels(Vector2 delta) {
    Transform* parent = transform().parent();
    Vector3 local{delta.x, delta.y, 0};
    if (parent) local = Vector3(parent->worldToLocalMatrix() * Vector4(delta.x, delta.y, 0, 0));
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
    Resolve();
    anchoredPosition += Vector2(local.x, local.y);
    Resolve();
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->sceneObject().GetComponent<Canvas>()) found = c;
    return found;
}

}  // namespace platform
