#pragma once
// MeshRenderer: draws its object as one of the built-in shapes with a material, scaled by the
// object's transform, with a soft shadow on the ground below it.

#include "platform/core/Component.h"
#include "platform/view/DrawList.h"
#include "platform/view/Material.h"

#include <memory>

namespace platform {

class MeshRenderer : public Component {
public:
    PrimitiveType primitive = PrimitiveType::Box;
    /// The material shared with other renderers; nullptr draws plain white.
    std::shared_ptr<Material> sharedMaterial;
    /// Lays a blob shadow on the ground under the object.
    bool castShadows = true;

    /// This renderer's own material: the first call replaces the shared one with a copy of it, so
    /// a colour change here leaves the other renderers alone.
    Material& material();
    /// Shows or hides the shape without stopping the object (same as SetEnabled).
    void SetVisible(bool on) { SetEnabled(on); }
    bool isVisible() const { return isActiveAndEnabled(); }

    void OnEnabled() override;
    void OnDisabled() override;

private:
    // The copy made for this renderer; a shared material assigned later is copied again.
    std::shared_ptr<Material> instance_;
};

}  // namespace platform

PLATFORM_ENUM(platform::PrimitiveType, {"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3},
              {"Plane", 4}, {"Quad", 5});
