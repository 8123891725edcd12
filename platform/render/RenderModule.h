#pragma once
// RenderModule: the world's drawing. At the frame's draw step it gathers what the world shows
// through the main camera into a draw list and hands it to the attached backend; with no backend
// (headless runs, most tests) drawing costs nothing. What is gathered is pluggable per kind of
// thing drawn: mesh renderers, stick figures and trails are built in; other modules (puppets, UI)
// add a gatherer.
//
//   auto& render = world.Module<RenderModule>();
//   render.AttachBackend(MakeOffscreenBackend(540, 960));
//   world.Tick(1 / 60.f);
//   render.SaveScreenshot("out/shot.png");

#include "platform/core/World.h"
#include "platform/render/DrawList.h"
#include "platform/render/RenderBackend.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Camera;
class MeshRenderer;
class StickFigure;
class TrailRenderer;

class RenderModule : public WorldModule {
public:
    /// Adds what one kind of thing shows; `camera` may be nullptr (no camera in the scene).
    using Gatherer = std::function<void(World& world, const Camera* camera, DrawList& list)>;

    explicit RenderModule(World& world);
    ~RenderModule() override;
    RenderModule(const RenderModule&) = delete;
    RenderModule& operator=(const RenderModule&) = delete;

    /// After tweens, so trails see where objects ended the frame.
    int Order() const override { return 1000; }
    void LateFrame(float dt) override;
    void Draw() override;

    /// Direction the sunlight travels. [non-zero]
    Vector3 lightDirection{-0.35f, -1.0f, 0.45f};
    /// Share of light on the sides turned from the sun. [0, 1]
    float ambient = 0.45f;
    /// Height of the ground that blob shadows lie on, in metres.
    float groundHeight = 0;

    /// Draws through `backend` from now on (nullptr: draw nothing).
    void AttachBackend(std::shared_ptr<RenderBackend> backend);
    RenderBackend* backend() const { return backend_.get(); }

    /// Everything the world shows through `camera`, added to `list`.
    void Gather(DrawList& list, const Camera* camera);
    /// Gathers and draws a frame now; false when no backend is attached.
    bool RenderNow();
    /// Renders the world as it stands and writes it as a PNG; false (logged) without a backend
    /// that keeps pixels or when the file cannot be written.
    bool SaveScreenshot(const std::string& path);
    /// What the last drawn frame took.
    const FrameStats& lastFrame() const { return stats_; }
    int framesDrawn() const { return framesDrawn_; }

    /// A gatherer for this world only; returns its id for RemoveGatherer.
    int AddGatherer(Gatherer gatherer);
    void RemoveGatherer(int id);
    /// A gatherer for every world (modules register theirs from a static initialiser).
    static bool RegisterGlobalGatherer(Gatherer gatherer);

    // Kept up to date by the drawn components as they are enabled and disabled.
    void Track(MeshRenderer* r);
    void Untrack(MeshRenderer* r);
    void Track(StickFigure* f);
    void Untrack(StickFigure* f);
    void Track(TrailRenderer* t);
    void Untrack(TrailRenderer* t);

private:
    template <class T>
    struct Registry {
        std::vector<T*> items;
        std::unordered_map<T*, std::size_t> slots;
        void Add(T* t);
        void Remove(T* t);
    };

    FrameView MakeView(const Camera* camera) const;
    void GatherMeshes(DrawList& list) const;
    void GatherFigures(DrawList& list);

    World& world_;
    std::shared_ptr<RenderBackend> backend_;
    DrawList list_;
    FrameStats stats_;
    int framesDrawn_ = 0;
    bool warnedNoCamera_ = false;
    std::set<std::string> warnedPoses_;
    std::vector<std::pair<int, Gatherer>> gatherers_;
    int nextGatherer_ = 1;
    Registry<MeshRenderer> meshes_;
    Registry<StickFigure> figures_;
    Registry<TrailRenderer> trails_;
};

}  // namespace platform
