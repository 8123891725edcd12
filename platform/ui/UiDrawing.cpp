// Draws the UI model: screen canvases over everything in their sorting order, and world-space
// canvases (score labels over a car, faces over a stickman) placed where the camera sees them.
// World labels are tested against the level's depth at their corner nearest the camera, pulled a
// little toward it: a label lying on a pad shows whole, one that sinks with its pad under the
// ground is hidden, and one behind a wall is covered by it.
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "platform/view/ViewModule.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
            if (image.fillOrigin == 1) q.min.x = r.x + r.width * (1 - f), q.uv.x = 1 - f;
            else q.max.x = r.x + r.width * f, q.uv.z = f;
            break;
        case FillMethod::Vertical:
            if (image.fillOrigin == 1) q.min.y = r.y + r.height * (1 - f), q.uv.y = 1 - f;
            else q.max.y = r.y + r.height * f, q.uv.w = f;
            break;
        case FillMethod::Radial360:
            q.radialFill = f;
            q.radialOrigin = image.fillOrigin;
            q.radialClockwise = image.fillClockwise;
            break;
    }
}

void AddText(const Text& text, const Rect& r, float size, float depth, DrawList& list) {
    if (text.text.empty() || !(size > 0)) return;
    const int a = static_cast<int>(text.alignment);
    const int column = a % 3, row = a / 3;  // upper, middle, lower
    ScreenText t;
    t.text = text.text;
    t.size = size;
    t.color = text.color;
    t.align = 0.5f * static_cast<float>(column);
    t.depth = depth;
    t.position.x = r.x + r.width * t.align;
    // DejaVu's ascent is about 0.8 of its line height: a line's baseline sits that far below its top.
    if (row == 0) t.position.y = r.y + r.height - 0.8f * size;
    else if (row == 1) t.position.y = r.y + 0.5f * r.height - 0.3f * size;
    else t.position.y = r.y + 0.2f * size;
    list.AddText(t);
}

// One image or text whose rectangle covers `r` on the screen; `pixelsPerUnit` turns font sizes
// (canvas units) into pixels.
void AddGraphic(Graphic& g, const Rect& r, float pixelsPerUnit, DrawList& list, float depth = -1) {
    if (g.color.a <= 0 || r.width <= 0 || r.height <= 0) return;
    if (auto* image = dynamic_cast<Image*>(&g)) {
        ScreenQuad q;
        q.color = image->color;
        q.depth = depth;
        ApplyFill(*image, r, q);
        if (q.max.x > q.min.x && q.max.y > q.min.y && q.radialFill != 0)
            list.AddScreenQuad(q, image->sprite, image);
    } else if (auto* text = dynamic_cast<Text*>(&g)) {
        AddText(*text, r, static_cast<float>(text->fontSize) * pixelsPerUnit, depth, list);
    }
}

// How far a world label is pulled toward the camera before its depth test. [m]
constexpr float kLabelLift = 0.3f;

// Clip-space depth of a point `distance` ahead of the camera, as the camera's projection gives it.
float ClipDepth(const Camera& camera, float distance) {
    const float n = std::max(camera.nearClipPlane, 1e-4f);
    const float f = std::max(camera.farClipPlane, n * 1.001f);
    const float d = std::max(distance, n);
    return std::clamp((f + n) / (f - n) - 2.0f * f * n / ((f - n) * d), -1.0f, 1.0f);
}

void GatherUi(World& world, const Camera* camera, DrawList& list) {
    UiSystem* ui = world.FindModule<UiSystem>();
    if (!ui) return;
    if (camera) {
        // Farther canvases first, so nearer labels cover them; then the labels are drawn picture by
        // picture (all of one picture together, in the order each first appears, farther first
        // within each) and the texts last, over the boards they sit on, so a crowd of faces costs
        // a draw per picture, not one per face.
        struct Placed {
            Graphic* graphic;
            Rect rect;
            float pixelsPerUnit, depth;
            int group;
        };
        std::vector<Placed> placed;
        std::vector<std::string> groups;  // "" for plain colour, else the picture
        constexpr int kTexts = 1 << 30;
        auto groupOf = [&groups](Graphic& g) {
            const auto* image = dynamic_cast<Image*>(&g);
            if (!image) return kTexts;
            const std::string& key = image->sprite;
            const auto it = std::find(groups.begin(), groups.end(), key);
            if (it != groups.end()) return static_cast<int>(it - groups.begin());
            groups.push_back(key);
            return static_cast<int>(groups.size()) - 1;
        };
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
                float nearest = 1e30f;
                for (const Vector3& corner : rt.GetWorldCorners()) {
                    const Vector3 s = camera->WorldToScreenPoint(corner);
                    visible = visible && s.z > camera->nearClipPlane;
                    nearest = std::min(nearest, s.z);
                    lo = glm::min(lo, Vector2(s)), hi = glm::max(hi, Vector2(s));
                }
                const float localHeight = rt.rect().height;
                if (!visible || localHeight <= 0) continue;
                placed.push_back({g,
                                  {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y},
                                  (hi.y - lo.y) / localHeight,
                                  ClipDepth(*camera, nearest - kLabelLift),
                                  groupOf(*g)});
            }
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed& a, const Placed& b) { return a.group < b.group; });
        for (const Placed& p : placed) AddGraphic(*p.graphic, p.rect, p.pixelsPerUnit, list, p.depth);
    }
    for (Canvas* canvas : ui->ScreenCanvases())
        for (Graphic* g : canvas->DrawList())
            AddGraphic(*g, g->rectTransform().screenRect(), std::fabs(g->transform().lossyScale().y), list);
}

[[maybe_unused]] const bool registered = ViewModule::RegisterGlobalGatherer(GatherUi);

}  // namespace

}  // namespace platform
