/*
 * Registers the renderer's fields, enrols it with the RenderModule while it is enabled, and gives
 * it a material of its own on first access.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/World.h"
#include "platform/render/RenderModule.h"

PLATFORM_COMPONENT(platform::MeshRenderer) {
    using platform::MeshRenderer;
    type.Field("primitive", &MeshRenderer::primitive);
    type.Field("sharedMaterial", &MeshRenderer::sharedMaterial);
    type.Field("castShadows", &MeshRenderer::castShadows);
}

namespace platform {

void MeshRenderer::OnEnabled() {
    world().Module<RenderModule>().Track(this);
}

void MeshRenderer::OnDisabled() {
    // FindModule may give nullptr, and then there is nothing to leave.
    if (auto* m = world().FindModule<RenderModule>()) m->Untrack(this);
}

Material& MeshRenderer::material() {
    // Assigning another sharedMaterial makes the next call clone that one; until then the same
    // instance comes back.
    if (!instance_ || sharedMaterial != instance_) {
        instance_ = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        sharedMaterial = instance_;
    }
    return *sharedMaterial;
}

}  // namespace platform
