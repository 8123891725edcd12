// The overlay in a build without Dear ImGui (the browser build): nothing is drawn over the picture
// and no input is taken. The view names are still checked, and the game's own debug lines
// ("lines") still show, since the world draws those itself.
#include "app/devtools/Overlay.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

using namespace platform;

namespace crowdrace::devtools {

struct Overlay::Impl {
    bool told = false;
};

Overlay::Overlay(World& world, Profiler* profiler)
    : impl_(std::make_unique<Impl>()), world_(world), profiler_(profiler) {}

Overlay::~Overlay() = default;

std::shared_ptr<RenderBackend> Overlay::Wrap(std::shared_ptr<RenderBackend> inner, bool) {
    if (visible_ && !impl_->told) {
        Log::Warning("devtools: this build has no developer overlay; the game runs without it");
        impl_->told = true;
    }
    return inner;
}

void Overlay::ReleaseWindow() {}

void Overlay::Select(SceneObject*) {}

bool Overlay::WantsPointer() const { return false; }
bool Overlay::WantsKeys() const { return false; }

void Overlay::Draw(int, int, const FrameStats&) {}

}  // namespace crowdrace::devtools
