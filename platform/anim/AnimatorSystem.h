#pragma once
// The world's list of animators, advanced once per frame after every component's frame moment.
// The frame walks only the animators that are on (a list kept by their enable and disable
// moments, in the order they joined), not every animator asking whether it is: first planning
// each one's advance on the world's threads, then committing the plans or advancing in full, in
// that order, on the game's thread (clip events fire there, in the same order as ever).

#include "platform/anim/Animator.h"
#include "platform/core/World.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform {

class AnimatorSystem : public WorldModule {
public:
    explicit AnimatorSystem(World& world) : world_(world) {}
    /// After navigation agents have moved their objects this frame.
    int Order() const override { return 20; }
    void Frame(float dt) override;

    /// An animator joins when first enabled; it leaves when destroyed.
    void Add(Animator& animator);
    /// It is on (enabled on an active object) or no longer.
    void Activate(Animator& animator);
    void Deactivate(Animator& animator);
    /// Animators on now.
    std::size_t activeCount() const { return active_.size() - holes_; }
    /// Every living animator, in the order they joined (the renderer poses from these).
    std::vector<Animator*> Animators() const;
    /// True the first time a controller path is reported unusable in this world: a crowd of
    /// animators naming one bad file says so once.
    bool FirstReport(const std::string& controllerPath) { return reported_.insert(controllerPath).second; }

private:
    World& world_;
    std::set<std::string> reported_;
    std::vector<Ref<Animator>> animators_;
    // Animators on, by the order they joined; a slot left empty by one turned off is closed at
    // the end of the frame.
    std::vector<Animator*> active_;
    // This frame's plan of each active animator, by slot.
    std::vector<Animator::Plan> plans_;
    std::size_t holes_ = 0;
    bool unsorted_ = false;
    std::uint64_t joins_ = 0;
    std::size_t compactAt_ = 64;
};

}  // namespace platform
