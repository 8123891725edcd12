/*
 * Eases a camera toward a place recomputed every frame from the followed target, or from fixed
 * finish values once the arena's round is over. Focus picks the ground point, Eye adds the
 * matching offset, and OnFrame closes part of the remaining gap.
 */
#include "controllers/ArenaCamera.h"

#include "controllers/DeckArena.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using Tovrin::ArenaCamera;

PLATFORM_COMPONENT(ArenaCamera) {
    type.Field("target", &ArenaCamera::target);
    type.Field("offset", &ArenaCamera::offset);
    type.Field("lead", &ArenaCamera::lead);
    type.Field("focusMin", &ArenaCamera::focusMin);
    type.Field("focusMax", &ArenaCamera::focusMax);
    type.Field("followSeconds", &ArenaCamera::followSeconds);
    type.Field("finishFocus", &ArenaCamera::finishFocus);
    type.Field("finishOffset", &ArenaCamera::finishOffset);
}

bool ArenaCamera::RoundOver() const { return arena_ && arena_->finished(); }

Vector3 ArenaCamera::Focus() const {
    if (RoundOver() || !target) return finishFocus;
    const Vector3 p = target->position() + lead;
    // The Vector2 limits hold z in y, and each min must not exceed its max. By default, a carrier
    // at (7, 0, 5) gives (4, 0, 6).
    return {std::clamp(p.x, focusMin.x, focusMax.x), 0, std::clamp(p.z, focusMin.y, focusMax.y)};
}

Vector3 ArenaCamera::Eye() const { return Focus() + (RoundOver() ? finishOffset : offset); }

void ArenaCamera::OnStart() {
    // Found first, because Eye below asks whether the round is over.
    arena_.Reset(DeckArena::Find(world()));
    transform().SetRotation(math::LookRotation(-offset));
    transform().SetPosition(Eye());
}

void ArenaCamera::OnFrame() {
    // Frame-rate independent easing toward the wanted place: the same path at 30 or 120 frames.
    const float dt = world().time.deltaTime;
    // With 0.3 s, a 1/60 s frame closes about 5% of the gap; the floor avoids dividing by zero.
    const float k = 1.0f - std::exp(-dt / std::max(0.01f, followSeconds));
    const Vector3 at = transform().position();
    transform().SetPosition(at + (Eye() - at) * k);
    const Quaternion look = math::LookRotation(RoundOver() ? -finishOffset : -offset);
    transform().SetRotation(math::Slerp(transform().rotation(), look, k));
}
