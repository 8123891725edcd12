#pragma once
// The world's tween module: it owns every tween and sequence of the world and advances them once
// per frame at the tween step (World.h, step 7). Reach it with world.Module<TweenRunner>().

#include "platform/core/World.h"
#include "platform/tween/Tween.h"

#include <memory>

namespace platform {

class TweenRunner : public WorldModule {
public:
    explicit TweenRunner(World& world);
    ~TweenRunner() override;
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    void LateFrame(float dt) override;

    /// Tweens and sequences playing on their own (those inside a sequence count with it).
    int playingCount() const;
    /// Kills every playing tween and sequence; with `complete`, each jumps to its end first
    /// (tweens that those completions make keep playing).
    void KillAll(bool complete = false);

    /// Reads as gone once the runner is freed (handles check it).
    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

    /// The module's own bookkeeping (TweenStore.h), shared by its source files.
    struct Store;
    Store& store() { return *store_; }
    /// A handle of type H (Tween or TweenSequence) to the tween in `slot`.
    template <class H>
    H Handle(std::uint32_t slot);

private:
    std::unique_ptr<Store> store_;
    std::shared_ptr<LifeToken> life_;
    std::uint32_t GenerationOf(std::uint32_t slot) const;
};

template <class H>
H TweenRunner::Handle(std::uint32_t slot) {
    H h;
    static_cast<TweenHandle&>(h) = TweenHandle(*this, slot, GenerationOf(slot));
    return h;
}

}  // namespace platform
