#pragma once
// Lips along the path: each lipstick of the formation that touches them leaves the formation, is
// swept aside and laid down, and the lips take the texture of that lipstick's colour. After
// `total` lipsticks they take nothing more.

#include "platform/core/Component.h"

#include <memory>

class TextureSet;
namespace platform {
class BoxCollider;
class MeshRenderer;
}  // namespace platform

class Lips : public platform::Component {
public:
    /// Lipsticks the lips take before they stop reacting. [>= 1]
    int total = 1;
    /// Lipstick contacts so far.
    int current = 0;
    std::shared_ptr<TextureSet> textureSet;
    platform::Ref<platform::BoxCollider> box;
    /// The glossy layer over the lips that fades out when they take a colour; the first mesh
    /// renderer among the children when not set.
    platform::Ref<platform::MeshRenderer> gloss;

    void OnCreate() override;
    void OnTriggerBegin(platform::Collider& other) override;

    /// Lipsticks these lips have taken out of a formation.
    int taken() const { return taken_; }

private:
    int taken_ = 0;
};
