/*
 * Starts two endless tweens per child when enabled, a fall and a spin, and on disabling kills them
 * and puts the children back. The tweens and the starting places are kept in two lists, filled in
 * OnEnabled and emptied in OnDisabled, so showing it again starts afresh.
 */
#include "game/Confetti.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"

#include <algorithm>

using namespace platform;
using Tovrin::Game::Confetti;

PLATFORM_COMPONENT(Confetti) {
    type.Field("fall", &Confetti::fall);
    type.Field("duration", &Confetti::duration);
}

void Confetti::OnEnabled() {
    const float slowest = std::max(0.05f, duration);
    for (Transform* piece : transform().children()) {
        // Pieces keep where they were placed as the top of their fall.
        const Vector3 top = piece->localPosition();
        tops.emplace_back(Ref<Transform>(piece), top);
        // With duration 2.4 a piece takes 1.2 to 2.4 s and waits up to 1.2 s first.
        const float seconds = world().random.Range(slowest * 0.5f, slowest);
        const float delay = world().random.Range(0.0f, slowest * 0.5f);
        falling.push_back(Tweens::MoveLocal(*piece, top - Vector3(0, std::max(0.01f, fall), 0), seconds)
                              .SetEase(Ease::Linear)
                              .SetDelay(delay)
                              .SetLoops(-1));
        const Vector3 spin(world().random.Range(-720.0f, 720.0f), world().random.Range(-720.0f, 720.0f), 0);
        // Shares seconds and delay with the fall, so both loops restart together.
        falling.push_back(Tweens::TurnLocal(*piece, spin, seconds, Tweens::TurnMode::FullTurn)
                              .SetEase(Ease::Linear)
                              .SetDelay(delay)
                              .SetLoops(-1));
    }
}

void Confetti::OnDisabled() {
    // Each piece goes back to the top of its fall for the next win.
    for (const Tween& t : falling) t.Kill();
    falling.clear();
    // The tweens are killed by now, so none moves a piece away again; a piece that is gone is
    // skipped.
    for (auto& [piece, top] : tops)
        if (piece) piece->SetLocalPosition(top);
    tops.clear();
}
