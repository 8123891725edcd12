#pragma once
// The world's list of animators, advanced once per frame after every component's frame moment.

#include "platform/core/World.h"

#include <set>
#include <string>
#include <vector>

namespace platform {

class Animator;

class AnimatorSystem : public WorldModule {
public:
    explicit AnimatorSystem(World& world) : world_(world) {}
    /// After navigation agents have moved their objects this frame.
    int Order() const override { return 20; }
    void Frame(float dt) override;

    /// An animator joins when first enabled; it leaves when destroyed.
    void Add(Animator& animator);
    /// Every living animator, in the order they joined (the renderer poses from these).
    std::vector<Animator*> Animators() const;
    /// True the first time a controller path is reported unusable in this world: a crowd of
    /// animators naming one bad file says so once.
    bool FirstReport(const std::string& controllerPath) { return reported_.insert(controllerPath).second; }

private:
    World& world_;
    std::set<std::string> reported_;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace platform
