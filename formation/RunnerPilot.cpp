/*
 * Turns a scored choice of sideways place into scripted finger events, at most one per frame. Once
 * engaged, OnFrame deals with the end of the walk, a pending re-press and the first press before
 * it steers. To steer, it asks ChooseTarget for a local x, converts the gap between the handler
 * and that x into pixels and shifts finger_ by them. down_ and liftFrames_ carry the finger's
 * state from frame to frame and must change together with the events sent.
 */
#include "formation/RunnerPilot.h"

#include "formation/GroupManager.h"
#include "formation/Lips.h"
#include "formation/PathWalkController.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_COMPONENT(RunnerPilot) {
    type.Field("walker", &RunnerPilot::walker);
    type.Field("group", &RunnerPilot::group);
    type.Field("lookAhead", &RunnerPilot::lookAhead);
    type.Field("maxPixelsPerFrame", &RunnerPilot::maxPixelsPerFrame);
}

int RunnerPilot::EngageAll(World& world) {
    int n = 0;
    for (RunnerPilot* p : world.FindObjectsOfType<RunnerPilot>(true)) {
        // Enabling has to accompany Engage, which only sets a flag for OnFrame to act on.
        p->SetEnabled(true);
        p->Engage();
        ++n;
    }
    return n;
}

void RunnerPilot::Engage() { engaged_ = true; }

namespace {
struct Span {
    float minX, maxX, minZ, maxZ;
};

// Flattens the collider's world bounds to x and z. With no active collider it returns false and
// leaves out untouched, so such an obstacle costs nothing.
bool SpanOf(const SceneObject& o, Span& out) {
    const Collider* c = o.GetComponent<Collider>();
    if (!c || !c->isActiveAndEnabled()) return false;
    const ColliderShape s = c->worldShape();
    out = {s.boundsMin.x, s.boundsMax.x, s.boundsMin.z, s.boundsMax.z};
    return true;
}
}  // namespace

// Compares places in the x of the handler's parent but keeps z in world space. It relies on
// OnFrame having tested walker, group and the handler.
float RunnerPilot::ChooseTarget() const {
    const Tovrin::Path::PathWalkController& w = *walker;
    const Tovrin::Group::GroupManager& g = *group;
    Transform& handler = *w.handler;
    Transform* space = handler.parent();
    auto localX = [&](const Vector3& p) { return space ? space->InverseTransformPoint(p).x : p.x; };
    const float frontZ = handler.position().z;
    // With a step of 0.5, an itemWidth of 0.3 and three items in the row, halfWidth becomes 0.5 +
    // 0.15 = 0.65.
    const float step = g.itemWidth + g.colSpace;
    // From the centre line to the outer edge of the outermost lipstick of a full row.
    const float halfWidth =
        0.5f * step * static_cast<float>(std::clamp(g.total, 1, std::max(1, g.rowLength)) - 1) +
        0.5f * g.itemWidth;
    const float depth = g.rowSpace * static_cast<float>(g.rowTotal());
    const float current = handler.localPosition().x;

    struct Thing {
        float minX, maxX, z, weight;
    };
    std::vector<Thing> good, bad;
    for (SceneObject* o : world().FindObjectsWithTag("Lipstick")) {
        const Vector3 p = o->transform().position();
        const float dz = p.z - frontZ;
        if (dz < -0.3f || dz > lookAhead) continue;
        const float x = localX(p);
        // The pull fades with distance: a lipstick 4 m ahead weighs 1 / (1 + 1) = 0.5.
        good.push_back({x, x, p.z, 1.0f / (1.0f + 0.25f * std::max(0.0f, dz))});
    }
    auto addBad = [&](const SceneObject& o, float weight) {
        Span s;
        if (!SpanOf(o, s)) return;
        if (s.maxZ < frontZ - depth - 0.5f || s.minZ > frontZ + lookAhead) return;
        // A turned parent can swap the two ends, so they are put back in order when stored.
        const float a = localX({s.minX, 0, s.minZ}), b = localX({s.maxX, 0, s.minZ});
        // What stands among the rows right now matters most; what lies further ahead less so.
        const bool amongRows = s.minZ < frontZ + 1.0f;
        // A Special 5 m ahead weighs 20 × 0.5 = 10; one among the rows weighs 20 × 5 = 100.
        const float near = amongRows ? 5.0f : 1.0f / (1.0f + 0.2f * (s.minZ - frontZ));
        bad.push_back({std::min(a, b), std::max(a, b), s.minZ, weight * near});
    };
    for (SceneObject* o : world().FindObjectsWithTag("Special")) addBad(*o, 20);
    for (Lips* lips : world().FindObjectsOfType<Lips>()) addBad(lips->sceneObject(), 8);

    float best = current, bestScore = -1e9f;
    const float lo = w.right(), hi = w.left();
    if (!std::isfinite(lo) || !std::isfinite(hi)) return current;
    // Places 0.15 m apart across the path; a path too wide for that (a field gone wild) is looked
    // at in kMostPlaces places, so the step always moves x and the look ends.
    constexpr int kMostPlaces = 400;
    const double room = static_cast<double>(hi) - static_cast<double>(lo);
    // A path up to 60 m wide keeps the 0.15 stride; one of 100 m is sampled every 0.25.
    const float stride = room <= 0.15 * kMostPlaces ? 0.15f : static_cast<float>(room / kMostPlaces);
    int places = 0;
    for (float x = lo; x <= hi + 1e-4f && places <= kMostPlaces + 1; x += stride, ++places) {
        // Travel has a small price, 0.16 for 2 m, so a trifling gain does not pull the formation
        // across the path.
        float score = -0.08f * std::abs(x - current);
        for (const Thing& t : good)
            if (std::abs(t.minX - x) < halfWidth + 0.25f) score += t.weight;
        // The deeper the overlap, the worse: where nothing clears an obstacle, the least overlap does.
        for (const Thing& t : bad) {
            const float overlap =
                std::min(t.maxX, x + halfWidth + 0.1f) - std::max(t.minX, x - halfWidth - 0.1f);
            // An overlap of 0.1 costs 0.45 of the weight; from about 0.24 on it costs the full
            // weight.
            if (overlap > 0) score -= t.weight * std::min(1.0f, 0.05f + 4 * overlap);
        }
        // The strict test keeps the first of equal scores, which is the one with the lowest x.
        if (score > bestScore) {
            bestScore = score;
            best = x;
        }
    }
    return best;
}

void RunnerPilot::OnFrame() {
    if (!engaged_ || !Present(*this, walker, "walker") || !Present(*this, group, "group") || !walker->handler)
        return;
    Input& input = world().Module<Input>();
    const double now = world().time.unscaledTime;
    if (walker->Statu() == Tovrin::Path::WalkerStatu::End) {
        // The walk is over: the finger leaves the screen, free for the result card's buttons.
        if (down_) input.ScriptPointer(PointerPhase::Up, finger_, now);
        down_ = false;
        liftFrames_ = 0;
        return;
    }
    const float w = static_cast<float>(world().screen.width), h = static_cast<float>(world().screen.height);
    if (liftFrames_ > 0) {
        // The finger was lifted to re-centre; it comes down again on the next frame.
        if (--liftFrames_ == 0) {
            finger_ = {w * 0.5f, h * 0.25f};
            input.ScriptPointer(PointerPhase::Down, finger_, now);
            down_ = true;
        }
        return;
    }
    if (!down_) {
        finger_ = {w * 0.5f, h * 0.25f};
        input.ScriptPointer(PointerPhase::Down, finger_, now);
        down_ = true;
        return;
    }
    target_ = ChooseTarget();
    const float gap = target_ - walker->handler->localPosition().x;
    // The rest of a clamped gap is not stored: the next frame measures it afresh from the handler.
    // maxPixelsPerFrame must not be negative, or the clamp's bounds cross.
    const float pixels = std::clamp(gap * walker->perUnitPixel, -maxPixelsPerFrame, maxPixelsPerFrame);
    if (std::abs(pixels) < 0.5f) return;
    const float x = finger_.x + pixels;
    // Within 16 pixels of a side the finger lifts where it is, without making the move, and later
    // presses again at mid-screen with room to drag either way.
    if (x < 16 || x > w - 16) {
        input.ScriptPointer(PointerPhase::Up, finger_, now);
        down_ = false;
        // The next frame counts this down to 1, and the frame after it reaches 0 and presses.
        liftFrames_ = 2;
        return;
    }
    finger_.x = x;
    input.ScriptPointer(PointerPhase::Move, finger_, now);
}
