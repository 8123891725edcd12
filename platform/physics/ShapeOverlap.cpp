/*
 * Answers whether two world-space shapes touch and where a ray enters one. ShapesOverlap picks the
 * test by kind: separating axes for two boxes, otherwise a squared distance between a segment and
 * a box or another segment, compared with the squared radius. RayShape works on its own, with
 * slabs for boxes and a cylinder plus two balls for round shapes. The functions keep no state and
 * expect shapes whose world data is already up to date.
 */
#include "platform/physics/ShapeOverlap.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

float SegmentSegmentDistanceSq(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1) {
    // Closest points of two segments (the classic clamped solution).
    const Vector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    // a and e are squared lengths, so a value near zero marks a segment that is really a point and
    // must not be divided by.
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    constexpr float eps = 1e-12f;
    float s = 0, t = 0;
    if (a <= eps && e <= eps) {
        return glm::dot(r, r);
    }
    if (a <= eps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= eps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments have a denom near 0 and start from s = 0; the clamping of t then
            // corrects s. For (0,0,0)-(2,0,0) and (1,1,0)-(5,1,0), t = -4/16 is clamped to 0, s
            // becomes 2/4, and the squared distance is 1.
            s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // s was chosen for the unclamped t, so once t is moved to an end, s has to be solved
            // again for that end.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vector3 diff = (p0 + d1 * s) - (q0 + d2 * t);
    return glm::dot(diff, diff);
}

float PointBoxDistanceSq(const Vector3& p, const ColliderShape& box) {
    const Vector3 local = glm::inverse(box.rotation) * (p - box.center);
    // Clamping in the box's own axes gives its nearest point. With half extents of 1, local
    // (3,0,0) clamps to (1,0,0), a squared distance of 4; an inside point clamps to itself and
    // gives 0.
    const Vector3 clamped = glm::clamp(local, -box.halfExtents, box.halfExtents);
    const Vector3 d = local - clamped;
    return glm::dot(d, d);
}

float SegmentBoxDistanceSq(const Vector3& a, const Vector3& b, const ColliderShape& box) {
    // The distance from a point to a convex shape is convex along a line, so a golden-section
    // search over the segment finds its least value; accurate to well under a millimetre.
    const Quaternion inv = glm::inverse(box.rotation);
    const Vector3 la = inv * (a - box.center), lb = inv * (b - box.center);
    auto dist = [&](float t) {
        const Vector3 p = la + (lb - la) * t;
        const Vector3 d = p - glm::clamp(p, -box.halfExtents, box.halfExtents);
        return glm::dot(d, d);
    };
    const float da = dist(0), db = dist(1);
    if (da == 0 || db == 0) return 0;
    constexpr float g = 0.6180339887f;
    float lo = 0, hi = 1;
    // The golden ratio makes one inner sample of each range land on a sample of the next, so a
    // round costs one new distance.
    float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    float f1 = dist(x1), f2 = dist(x2);
    // 28 rounds shrink the range to about 1.4 millionths of the segment. A zero distance ends the
    // search early, as nothing can be lower.
    for (int i = 0; i < 28 && f1 > 0 && f2 > 0; ++i) {
        if (f1 < f2) {
            // The order matters: hi must take x2 before x2 is overwritten by x1.
            hi = x2, x2 = x1, f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = dist(x1);
        } else {
            lo = x1, x1 = x2, f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = dist(x2);
        }
    }
    // The ends are included because the search only closes in on them and does not sample them.
    return std::min({da, db, f1, f2});
}

bool BoxesOverlap(const ColliderShape& a, const ColliderShape& b) {
    // Separating axes: 3 + 3 face normals and 9 edge cross products.
    const glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
    const Vector3 t = b.center - a.center;
    Vector3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = ra[i];
    for (int i = 0; i < 3; ++i) axes[n++] = rb[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vector3 c = glm::cross(ra[i], rb[j]);
            // Near-parallel edges give a tiny cross product whose direction is mostly rounding
            // noise, so it is left out.
            if (glm::dot(c, c) > 1e-10f) axes[n++] = c;
        }
    for (int k = 0; k < n; ++k) {
        const Vector3& L = axes[k];
        float pa = 0, pb = 0;
        for (int i = 0; i < 3; ++i) {
            pa += a.halfExtents[i] * std::abs(glm::dot(ra[i], L));
            pb += b.halfExtents[i] * std::abs(glm::dot(rb[i], L));
        }
        // Axes need not be unit length, since both sides scale alike. Touching counts as overlap:
        // unrotated boxes with half extents of 1 and centers 2 apart give 2 > 1 + 1, which is
        // false.
        if (std::abs(glm::dot(t, L)) > pa + pb) return false;
    }
    return true;
}

bool ShapesOverlap(const ColliderShape& a, const ColliderShape& b) {
    using K = ColliderShape::Kind;
    const bool boxA = a.kind == K::Box, boxB = b.kind == K::Box;
    if (boxA && boxB) return BoxesOverlap(a, b);
    if (boxA || boxB) {
        const ColliderShape& box = boxA ? a : b;
        const ColliderShape& round = boxA ? b : a;
        const float r2 = round.radius * round.radius;
        // A sphere needs a single point test, which spares it the search over the segment.
        if (round.segmentA == round.segmentB) return PointBoxDistanceSq(round.segmentA, box) <= r2;
        return SegmentBoxDistanceSq(round.segmentA, round.segmentB, box) <= r2;
    }
    const float r = a.radius + b.radius;
    return SegmentSegmentDistanceSq(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= r * r;
}

namespace {

// Entry of a ray into a ball; false when it misses or starts inside.
bool RayBall(const Vector3& c, float r, const Vector3& o, const Vector3& d, float& t) {
    // Needs a unit d, which makes the quadratic's first factor 1. For a ball of radius 1 centered
    // 5 ahead, b = -5, cc = 24 and disc = 1, so t = 5 - 1 = 4.
    const Vector3 m = o - c;
    const float b = glm::dot(m, d), cc = glm::dot(m, m) - r * r;
    if (cc < 0) return false;
    const float disc = b * b - cc;
    // b > 0 means the ray is heading away from the center, so from outside it cannot enter.
    if (b > 0 || disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
}

}  // namespace

bool RayShape(const ColliderShape& shape, const Vector3& origin, const Vector3& dir, float maxDistance,
              float& distance, Vector3& normal) {
    constexpr float eps = 1e-6f;
    if (shape.kind == ColliderShape::Kind::Box) {
        // Slabs in the box's own axes.
        const Quaternion inv = glm::inverse(shape.rotation);
        const Vector3 o = inv * (origin - shape.center), d = inv * dir;
        const Vector3& h = shape.halfExtents;
        float enter = -1e30f, leave = 1e30f;
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i) {
            // Parallel to this pair of faces: the ray either stays between them or misses the box,
            // and dividing by d[i] would blow up.
            if (std::abs(d[i]) < eps) {
                if (o[i] < -h[i] || o[i] > h[i]) return false;
                continue;
            }
            float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
            float s = -1;
            // sign follows the face entered. With h = 1, o = -3 and d = 1, t0 is 2 and t1 is 4, so
            // the ray enters at -h and the normal is -1, facing back at it.
            if (t0 > t1) std::swap(t0, t1), s = 1;
            if (t0 > enter) enter = t0, axis = i, sign = s;
            leave = std::min(leave, t1);
        }
        if (axis < 0 || enter > leave || leave < 0) return false;
        // The small negative allowance lets a ray that starts on the surface count as a hit at
        // distance 0.
        if (enter < -1e-5f || enter > maxDistance) return false;  // starts inside, or too far
        distance = std::max(0.0f, enter);
        Vector3 n(0);
        n[axis] = sign;
        normal = shape.rotation * n;
        return true;
    }
    // Sphere or capsule: the round body of the segment, then its two end balls.
    const Vector3 a = shape.segmentA, b = shape.segmentB;
    const float r = shape.radius;
    // The radius is shrunk slightly so that rounding does not make a start on the surface look
    // like a start inside.
    if (SegmentSegmentDistanceSq(origin, origin, a, b) < r * r * (1 - 1e-5f)) return false;
    float best = 1e30f;
    Vector3 bestNormal(0);
    const Vector3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 > eps) {
        const Vector3 axis = ab / std::sqrt(len2);
        const Vector3 m = origin - a;
        // Removing the part along the axis reduces the endless cylinder to a circle met by a line.
        const Vector3 dPerp = dir - axis * glm::dot(dir, axis), mPerp = m - axis * glm::dot(m, axis);
        const float qa = glm::dot(dPerp, dPerp), qb = glm::dot(mPerp, dPerp),
                    qc = glm::dot(mPerp, mPerp) - r * r;
        const float disc = qb * qb - qa * qc;
        if (qa > eps && disc >= 0) {
            const float t = (-qb - std::sqrt(disc)) / qa;
            const float along = glm::dot(m + dir * t, axis);
            // Keeps only entries between the segment's ends; beyond them the end balls decide.
            // Comparing squares avoids another root.
            if (t >= -1e-5f && along >= 0 && along * along <= len2) {
                best = std::max(0.0f, t);
                const Vector3 p = origin + dir * best, onAxis = a + axis * along;
                bestNormal = math::Normalized(p - onAxis);
            }
        }
    }
    for (const Vector3& c : {a, b}) {
        float t;
        if (RayBall(c, r, origin, dir, t) && t < best) {
            best = std::max(0.0f, t);
            bestNormal = math::Normalized(origin + dir * best - c);
        }
    }
    // best is still 1e30 when nothing was met, so this one check covers both a miss and a hit too
    // far away.
    if (best > maxDistance) return false;
    distance = best;
    normal = bestNormal;
    return true;
}

}  // namespace platform::physics_detail
