/*
 * Remembers where an object has been and rebuilds a camera-facing ribbon from those points.
 * ViewModule calls Sample in its late frame to expire and add points, then AddTo while gathering,
 * which only reads them. The points stay in order of age, oldest at the front, and both methods
 * rely on that.
 */
#include "platform/view/TrailRenderer.h"

#include "platform/core/World.h"
#include "platform/view/DrawList.h"
#include "platform/view/ViewModule.h"

#include <algorithm>

PLATFORM_COMPONENT(platform::TrailRenderer) {
    using platform::TrailRenderer;
    type.Field("time", &TrailRenderer::time);
    type.Field("startWidth", &TrailRenderer::startWidth);
    type.Field("endWidth", &TrailRenderer::endWidth);
    type.Field("startColor", &TrailRenderer::startColor);
    type.Field("endColor", &TrailRenderer::endColor);
    type.Field("minVertexDistance", &TrailRenderer::minVertexDistance);
    type.Field("emitting", &TrailRenderer::emitting);
    type.Method("Clear", &TrailRenderer::Clear);
}

namespace platform {

void TrailRenderer::OnEnabled() { world().Module<ViewModule>().Track(this); }

void TrailRenderer::OnDisabled() {
    if (auto* m = world().FindModule<ViewModule>()) m->Untrack(this);
}

void TrailRenderer::Sample(double now) {
    // The floor keeps a zero or negative time from dividing by zero when AddTo works out ages.
    const double life = std::max(time, 1e-3f);
    while (!points_.empty() && now - points_.front().born > life) points_.pop_front();
    // Placed after the expiry loop, so a trail that is switched off still runs out.
    if (!emitting) return;
    const Vector3 p = transform().position();
    // A hair under the set distance, so an object moving exactly that far per frame gets a point
    // every frame despite rounding.
    const float step = std::max(minVertexDistance, 1e-4f) * 0.99f;
    if (points_.empty() || math::SqrMagnitude(p - points_.back().position) >= step * step)
        points_.push_back({p, now});
}

void TrailRenderer::AddTo(DrawList& list, const Vector3& eye, double now) const {
    // The newest point follows the object between samples, so the ribbon never lags behind it.
    std::vector<Point> pts(points_.begin(), points_.end());
    if (emitting) {
        const Vector3 head = transform().position();
        // Goes into the local copy only. A head within 0.1 mm of the last point is left out, as it
        // would add a segment with no usable direction.
        if (pts.empty() || math::SqrMagnitude(head - pts.back().position) > 1e-8f) pts.push_back({head, now});
    }
    if (pts.size() < 2) return;
    const double life = std::max(time, 1e-3f);
    // The direction at a point runs from its previous to its next neighbour, clamped at the ends,
    // so adjoining segments share one edge and leave no gap. With a life of 0.5 s, a point 0.25 s
    // old has age 0.5 and, at the default widths, is 0.15 m wide.
    auto edge = [&](std::size_t i, Vector3& left, Vector3& right, Color& color) {
        const Vector3 along = pts[std::min(i + 1, pts.size() - 1)].position - pts[i ? i - 1 : 0].position;
        Vector3 side = math::Normalized(glm::cross(along, eye - pts[i].position));
        const float age = math::Clamp01(static_cast<float>((now - pts[i].born) / life));
        const float width = math::Lerp(startWidth, endWidth, age);
        left = pts[i].position - side * (width * 0.5f);
        right = pts[i].position + side * (width * 0.5f);
        color = Color::Lerp(startColor, endColor, age);
    };
    Vector3 l0, r0, l1, r1;
    Color c0, c1;
    edge(0, l0, r0, c0);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        edge(i, l1, r1, c1);
        list.AddTrailTriangle({l0, c0}, {r0, c0}, {r1, c1});
        list.AddTrailTriangle({l0, c0}, {r1, c1}, {l1, c1});
        // The far edge becomes the next segment's near edge, so each edge is computed once.
        l0 = l1, r0 = r1, c0 = c1;
    }
}

}  // namespace platform
