#pragma once
// Overlay: the developer tools drawn over the game (F1 shows and hides it). A scene tree of every
// object (name, tag, layer, active flag), an inspector of the selected object whose widgets come
// from the reflection, the world's state, the frame profiler's graph, and debug views drawn over
// the picture: colliders and trigger volumes, the navigation mesh and the agents' paths,
// the trigger grid's cells, the game's Debug::DrawLine lines. It draws with Dear ImGui through its own small
// GLES 3 renderer, into whichever backend it wraps (the window, or the off-screen picture of a headless run).
//
//   Overlay overlay(world, &profiler);
//   render.AttachBackend(overlay.Wrap(window));   // draws the overlay after each frame

#include "app/devtools/Profiler.h"

#include "platform/render/RenderBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class SceneObject;
class World;
}  // namespace platform

namespace crowdrace::devtools {

/// What the overlay draws over the picture, each a toggle.
struct DebugViews {
    bool colliders = false;
    bool navigation = false;
    bool triggerGrid = false;
};

class Overlay {
public:
    /// `profiler` may be nullptr (then the profiler panel says how to get one).
    Overlay(platform::World& world, Profiler* profiler);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    /// A backend that draws through `inner` and then the overlay over it (in the same picture, so
    /// screenshots show it). `fromWindow`: `inner` is the window whose GL context is current, and
    /// mouse, keys and F1 come from it.
    std::shared_ptr<platform::RenderBackend> Wrap(std::shared_ptr<platform::RenderBackend> inner,
                                                  bool fromWindow);

    /// Lets go of the window's input before the window closes (also done on destruction).
    void ReleaseWindow();

    bool visible() const { return visible_; }
    void SetVisible(bool on) { visible_ = on; }
    DebugViews views;
    /// Opens the profiler's graph panel (it starts folded otherwise).
    bool showProfiler = true;

    /// Shows `object` in the inspector (nullptr: none).
    void Select(platform::SceneObject* object);

    /// Turns on views named in `list` ("colliders,navigation,grid,lines"; lines are the game's
    /// Debug::DrawLine lines, the world's debug drawing); false with the bad name.
    bool EnableViews(const std::string& list, std::string& bad);
    /// The overlay has the pointer (the game should not take the click).
    bool WantsPointer() const;
    /// A text field of the overlay is being typed into (the game should not take the keys).
    bool WantsKeys() const;

    /// Draws the overlay into the current GL context's picture of `width` × `height` pixels.
    void Draw(int width, int height, const platform::FrameStats& stats);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    platform::World& world_;
    Profiler* profiler_;
    bool visible_ = false;
};

}  // namespace crowdrace::devtools
