#pragma once
// A snake-like lag for a body: its sideways moves are queued and replayed on its children one
// after another, one child per moveDelay seconds, so a move travels down the body like a wave.
// While seven or more moves wait, the game runs at half speed.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <vector>

namespace Tovrin::Path {

class SneakWalker : public platform::Component {
public:
    /// The body whose children are the bricks.
    platform::Ref<platform::Transform> sneakBody;
    /// Seconds per replay tick.
    float moveDelay = 0.1f;
    /// Moves at least this long (metres) are damped before they are queued. [> 0]
    float maxStep = 0.25f;

    /// Queues a move (the body's parent space).
    void AddMovement(const platform::Vector3& move);
    /// One replay step; runs every frame once the walker is in use.
    void SneakMove();

    void OnStart() override;
    void OnFrame() override { SneakMove(); }

    int queued() const { return static_cast<int>(moveCache.size()); }
    const std::vector<platform::Vector3>& queuedMoves() const { return moveCache; }

private:
    std::vector<platform::Ref<platform::Transform>> brick;
    std::vector<platform::Vector3> moveCache;
    std::vector<int> moveProcess;
    float timer = 0;
};

}  // namespace Tovrin::Path
