#pragma once
// RenderModule: the world's drawing. At the frame's draw step it gathers what the world shows
// through the main camera (the view module's draw list) and hands it to the attached backend;
// with no backend (headless runs, most tests) drawing costs nothing. What is gathered is the
// view's business: drawn components enrol with the ViewModule, and other modules (the UI) add a
// gatherer there.
//
//   auto& render = world.Module<RenderModule>();
//   render.AttachBackend(MakeOffscreenBackend(540, 960));
//   world.Tick(1 / 60.f);
//   render.SaveScreenshot("out/shot.png");

#include "platform/core/World.h"
#include "platform/render/RenderBackend.h"
#include "platform/view/DrawList.h"
#include "platform/view/ViewModule.h"

#include <memory>
#include <string>

namespace platform {

class Camera;

class RenderModule : public WorldModule {
public:
    /// Adds what one kind of thing shows; `camera` may be nullptr (no camera in the scene).
    using Gatherer = ViewModule::Gatherer;

    explicit RenderModule(World& world);
    ~RenderModule() override;
    RenderModule(const RenderModule&) = delete;
    RenderModule& operator=(const RenderModule&) = delete;

    /// After the view has settled the frame.
    int Order() const override { return 1000; }
    void Draw() override;

    /// Draws through `backend` from now on (nullptr: draw nothing).
    void AttachBackend(std::shared_ptr<RenderBackend> backend);
    RenderBackend* backend() const { return backend_.get(); }

    /// Everything the world shows through `camera`, added to `list` (the view's gathering).
    void Gather(DrawList& list, const Camera* camera) { view_.Gather(list, camera); }
    /// Gathers and draws a frame now; false when no backend is attached.
    bool RenderNow();
    /// Renders the world as it stands and writes it as a PNG; false (logged) without a backend
    /// that keeps pixels or when the file cannot be written.
    bool SaveScreenshot(const std::string& path);
    /// What the last drawn frame took.
    const FrameStats& lastFrame() const { return stats_; }
    int framesDrawn() const { return framesDrawn_; }

    /// A gatherer for this world only (kept by the view); returns its id for RemoveGatherer.
    int AddGatherer(Gatherer gatherer) { return view_.AddGatherer(std::move(gatherer)); }
    void RemoveGatherer(int id) { view_.RemoveGatherer(id); }

private:
    World& world_;
    ViewModule& view_;
    std::shared_ptr<RenderBackend> backend_;
    DrawList list_;
    FrameStats stats_;
    int framesDrawn_ = 0;
    bool warnedNoCamera_ = false;
};

}  // namespace platform
