/*
 * Keeps the renderer tracked by the ViewModule while it is enabled, and gives it a private
 * material on first request.
 */
#include "platform/view/MeshRenderer.h"

#include "platform/core/World.h"
#include "platform/view/ViewModule.h"

PLATFORM_COMPONENT(platform::MeshRenderer) {
    using platform::MeshRenderer;
    type.Field("primitive", &MeshRenderer::primitive);
    type.Field("sharedMaterial", &MeshRenderer::sharedMaterial);
    type.Field("castShadows", &MeshRenderer::castShadows);
}

namespace platform {

void MeshRenderer::OnEnabled() { world().Module<ViewModule>().Track(this); }

void MeshRenderer::OnDisabled() {
    // Looks the module up without assuming it exists, so disabling works when there is none.
    if (auto* m = world().FindModule<ViewModule>()) m->Untrack(this);
}

Material& MeshRenderer::material() {
    // A mismatch means another material was assigned since the last copy; matching pointers return
    // the existing copy, so repeated calls do not clone again.
    if (!instance_ || sharedMaterial != instance_) {
        instance_ = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        sharedMaterial = instance_;
    }
    return *sharedMaterial;
}

}  // namespace platform
