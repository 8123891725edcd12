#include "platform/ui/Canvas.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

PLATFORM_ENUM(platform::CanvasMode, {"ScreenSpace", 0}, {"WorldSpace", 1});

namespace platform {

PLATFORM_COMPONENT(Canvas) {
    type.Field("renderMode", &Canvas::renderMode);
    type.Field("referenceResolution", &Canvas::referenceResolution);
    type.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    type.Field("sortingOrder", &Canvas::sortingOrder);
}

// A canvas added or removed changes whether the canvases below it are roots.
Canvas::~Canvas() { SceneObject::BumpHierarchyEpoch(); }

void Canvas::OnCreate() {
    SceneObject::BumpHierarchyEpoch();
    if (!GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
}

void Canvas::OnEnabled() { world().Module<UiSystem>().Add(*this); }
void Canvas::OnDisabled() {
    // The UI system may be absent here, and then there is nothing to leave; Module is not used for
    // that reason.
    if (auto* ui = world().FindModule<UiSystem>()) ui->Remove(*this);
}

bool Canvas::isRootCanvas() const {
    const std::uint64_t epoch = SceneObject::hierarchyEpoch();
    if (rootEpoch_ == epoch) return isRoot_;
    isRoot_ = true;
    for (const Transform* t = transform().parent(); t && isRoot_; t = t->parent())
        if (t->sceneObject().GetComponent<Canvas>()) isRoot_ = false;
    rootEpoch_ = epoch;
    return isRoot_;
}

float Canvas::scaleFactor() const {
    if (renderMode == CanvasMode::WorldSpace) return 1;
    Vector2 ref = referenceResolution;
    // Written as a negation so that not-a-number is caught along with zero and negative sizes.
    if (!(ref.x > 0 && ref.y > 0)) ref = {1080, 1920};  // faulty data: lay out as the phone does
    // At least 1 pixel, since the logarithm of a zero-sized window would not be finite.
    const float w = static_cast<float>(std::max(1, world().screen.width));
    const float h = static_cast<float>(std::max(1, world().screen.height));
    const float m = std::isfinite(matchWidthOrHeight) ? math::Clamp01(matchWidthOrHeight) : 0.0f;
    // Blending logarithms treats doubling and halving as equal and opposite: ratios 2 and 0.5 at m
    // = 0.5 give 1, where a plain average would give 1.25.
    return std::exp2(math::Lerp(std::log2(w / ref.x), std::log2(h / ref.y), m));
}

void Canvas::PlaceOnScreen(RectTransform& own) {
    const float s = scaleFactor();
    const float w = static_cast<float>(world().screen.width);
    const float h = static_cast<float>(world().screen.height);
    own.anchorMin = own.anchorMax = {0, 0};
    own.pivot = {0.5f, 0.5f};
    own.anchoredPosition = {0, 0};
    // Dividing by the scale gives canvas units: a 720 x 1600 window with the default settings has
    // s = 2/3 and a size of 1080 x 2400, which the transform's scale brings back to window pixels.
    own.sizeDelta = {w / s, h / s};
    own.size_ = own.sizeDelta;
    // Written only when it changes, so the transform's version stays still between resizes.
    Transform& t = transform();
    const Vector3 centre{w * 0.5f, h * 0.5f, 0};
    if (t.position() != centre || t.rotation() != math::Identity())
        t.SetPositionAndRotation(centre, math::Identity());
    if (t.localScale() != Vector3(s)) t.SetLocalScale(Vector3(s));
}

namespace {
// Parents are laid out before their children, so each element is placed against a fresh rectangle.
// Below the canvas no canvas is a root, so an element is placed by the level exactly when its
// parent is no UI element: the walk knows that already and looks nothing up for it.
void Visit(Transform& t, const Rect* parentRect, bool parentIsElement, std::vector<Graphic*>* draw) {
    SceneObject& o = t.sceneObject();
    Rect own{};
    RectTransform* rt = o.GetComponent<RectTransform>();
    if (rt) {
        if (!parentRect) {
            own = rt->rect();
        } else {
            own = Canvas::LayoutBelowCanvas(*rt, *parentRect, parentIsElement);
        }
    }
    if (draw) {
        if (!o.activeInHierarchy()) return;
        for (Graphic* g : o.GetComponents<Graphic>())
            if (g->enabled()) draw->push_back(g);
    }
    for (Transform* c : t.children()) Visit(*c, &own, rt != nullptr, draw);
}
}  // namespace

Rect Canvas::LayoutBelowCanvas(RectTransform& element, const Rect& parentRect, bool parentIsElement) {
    element.ResolveBelowCanvas(parentRect, parentIsElement);
    return element.LocalRect();
}

Rect Canvas::LayoutElement(RectTransform& element, const Rect& parentRect) {
    element.ResolveIn(parentRect);
    return element.LocalRect();
}

void Canvas::Layout() { Visit(transform(), nullptr, false, nullptr); }

std::vector<Graphic*> Canvas::DrawList() const {
    std::vector<Graphic*> out;
    Visit(transform(), nullptr, false, &out);
    return out;
}

}  // namespace platform
