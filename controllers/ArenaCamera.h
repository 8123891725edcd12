#pragma once
// The deck arena's camera: it keeps the player's carrier in view from close enough that a carrier
// reads on a phone, following it smoothly and never drifting far past the field's edges; when the
// round is over it turns to the podium.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Tovrin {

class DeckArena;

class ArenaCamera : public platform::Component {
public:
    /// The carrier the camera follows (the player's).
    platform::Ref<platform::Transform> target;
    /// From the point looked at to the camera. [metres]
    platform::Vector3 offset{0, 12, -9.5f};
    /// How far ahead of the carrier (world axes) the camera looks, so more of the field shows
    /// beyond it than behind. [metres]
    platform::Vector3 lead{0, 0, 2};
    /// The point looked at stays inside this ground rectangle (x, z). [metres]
    platform::Vector2 focusMin{-4, -9}, focusMax{4, 6};
    /// Seconds the camera takes to make up most of the way to where it should be. [> 0]
    float followSeconds = 0.3f;
    /// Where the camera looks once the round is over (the podium), and from how far.
    platform::Vector3 finishFocus{0, 2, -4.5f};
    platform::Vector3 finishOffset{0, 9, -14.5f};

    /// The point the camera means to look at now, and where it means to stand.
    platform::Vector3 Focus() const;
    platform::Vector3 Eye() const;

    void OnStart() override;
    void OnFrame() override;

private:
    bool RoundOver() const;

    /// The arena of the camera's scene, found once.
    platform::Ref<DeckArena> arena_;
};

}  // namespace Tovrin
