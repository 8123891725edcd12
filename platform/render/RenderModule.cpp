/*
 * Turns the world into a picture: each render clears one reused draw list, has the view fill it
 * through the main camera, and passes it to the attached backend. The frame step then presents the
 * result, while a screenshot renders afresh and reads the pixels back without presenting.
 */
#include "platform/render/RenderModule.h"

#include "platform/core/Log.h"
#include "platform/view/Camera.h"

namespace platform {

RenderModule::RenderModule(World& world) : world_(world), view_(world.Module<ViewModule>()) {}
RenderModule::~RenderModule() = default;

void RenderModule::AttachBackend(std::shared_ptr<RenderBackend> backend) { backend_ = std::move(backend); }

void RenderModule::Draw() {
    if (!backend_) return;
    RenderNow();
    backend_->Present();
}

bool RenderModule::RenderNow() {
    if (!backend_) return false;
    const Camera* camera = Camera::main(world_);
    // Warns once per module, not every frame. A null camera is still passed on, so the overlay
    // gets drawn.
    if (!camera && !warnedNoCamera_) {
        Log::Warning("render: no camera in the scene, only the screen overlay is drawn");
        warnedNoCamera_ = true;
    }
    list_.Clear();
    view_.Gather(list_, camera);
    stats_ = backend_->Render(list_, view_.MakeView(camera));
    ++framesDrawn_;
    return true;
}

bool RenderModule::SaveScreenshot(const std::string& path) {
    if (!backend_) {
        Log::Error("render: cannot save the screenshot '{}': no renderer is attached", path);
        return false;
    }
    // Counts as a drawn frame too: it replaces the last stats and raises framesDrawn_.
    RenderNow();
    std::vector<std::uint8_t> rgba;
    if (!backend_->ReadPixels(rgba)) {
        Log::Error("render: cannot save the screenshot '{}': the '{}' renderer keeps no pixels", path,
                   backend_->name());
        return false;
    }
    return WritePicture(path, backend_->width(), backend_->height(), rgba);
}

}  // namespace platform
