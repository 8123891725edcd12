// Draws the UI model: screen canvases over everything in their sorting order, and world-space
// canvases (score labels over a car, faces over a stickman) placed where the camera sees them.
// World labels are drawn over the level, not hidden by it, so a score never disappears behind
// its car.
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "platform/view/ViewModule.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The part of `r` an image shows once filled, and the matching part of its picture.
void ApplyFill(const Image& image, const Rect& r, ScreenQuad& q) {
    q.min = r.min();
    q.max = r.max();
    if (image.type != ImageType::Filled) return;
    const float f = image.visibleFill();
    switch (image.fillMethod) {
        case FillMethod::Horizontal:
            if (image.fillOrigin == 1)
                q.min.x = r.x + r.width * (1 - f), q.uv.x = 1 - f;
            else
                q.max.x = r.x + r.width * f, q.uv.z = f;
            break;
        case FillMethod::Vertical:
            if (image.fillOrigin == 1)
                q.min.y = r.y + r.height * (1 - f), q.uv.y = 1 - f;
            else
                q.max.y = r.y + r.height * f, q.uv.w = f;
            break;
        case FillMethod::Radial360:
            q.radialFill = f;
            q.radialOrigin = image.fillOrigin;
            q.radialClockwise = image.fillClockwise;
            break;
    }
}

void AddText(const Text& text, const Rect& r, float size, DrawList& list) {
    if (text.text.empty() || !(size > 0)) return;
    const int a = static_cast<int>(text.alignment);
    const int column = a % 3, row = a / 3;  // upper, middle, lower
    ScreenText t;
    t.text = text.text;
    t.size = size;
    t.color = text.color;
    t.align = 0.5f * static_cast<float>(column);
    t.position.x = r.x + r.width * t.align;
    // DejaVu's ascent is about 0.8 of its line height: a line's baseline sits that far below its top.
    if (row == 0)
        t.position.y = r.y + r.height - 0.8f * size;
    else if (row == 1)
        t.position.y = r.y + 0.5f * r.height - 0.3f * size;
    else
        t.position.y = r.y + 0.2f * size;
    list.AddText(t);
}

// One image or text whose rectangle covers `r` on the screen; `pixelsPerUnit` turns font sizes
// (canvas units) into pixels.
void AddGraphic(Graphic& g, const Rect& r, float pixelsPerUnit, DrawList& list) {
    if (g.color.a <= 0 || r.width <= 0 || r.height <= 0) return;
    if (auto* image = dynamic_cast<Image*>(&g)) {
        ScreenQuad q;
        q.color = image->color;
        ApplyFill(*image, r, q);
        if (q.max.x > q.min.x && q.max.y > q.min.y && q.radialFill != 0)
            list.AddScreenQuad(q, image->sprite, image);
    } else if (auto* text = dynamic_cast<Text*>(&g)) {
        AddText(*text, r, static_cast<float>(text->fontSize) * pixelsPerUnit, list);
    }
}

void GatherUi(World& world, const Camera* camera, DrawList& list) {
    UiSystem* ui = world.FindModule<UiSystem>();
    if (!ui) return;
    if (camera) {
        // Farther canvases first, so nearer labels cover them.
        std::vector<std::pair<float, Canvas*>> canvases;
        for (Canvas* c : ui->WorldCanvases())
            canvases.emplace_back(camera->WorldToViewportPoint(c->transform().position()).z, c);
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& [depth, canvas] : canvases) {
            if (depth <= camera->nearClipPlane) continue;
            for (Graphic* g : canvas->DrawList()) {
                RectTransform& rt = g->rectTransform();
                Vector2 lo{1e30f}, hi{-1e30f};
                bool visible = true;
                for (const Vector3& corner : rt.GetWorldCorners()) {
                    const Vector3 s = camera->WorldToScreenPoint(corner);
                    visible = visible && s.z > camera->nearClipPlane;
                    lo = glm::min(lo, Vector2(s)), hi = glm::max(hi, Vector2(s));
                }
                const float localHeight = rt.rect().height;
                if (!visible || localHeight <= 0) continue;
                AddGraphic(*g, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, (hi.y - lo.y) / localHeight, list);
            }
        }
    }
    for (Canvas* canvas : ui->ScreenCanvases())
        for (Graphic* g : canvas->DrawList())
            AddGraphic(*g, g->rectTransform().screenRect(), std::fabs(g->transform().lossyScale().y), list);
}

[[maybe_unused]] const bool registered = ViewModule::RegisterGlobalGatherer(GatherUi);

}  // namespace

}  // namespace platform
