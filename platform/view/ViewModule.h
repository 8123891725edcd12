#pragma once
// ViewModule: what the world shows, with no GPU in sight. The drawn components (mesh renderers,
// stick figures, trails) enrol here as they are enabled; Gather turns them, and whatever other
// modules add through a gatherer (the UI's canvases), into a draw list. The render module hands
// that list to a backend; tests and benchmarks read it directly.
//
//   DrawList list;
//   world.Module<ViewModule>().Gather(list, Camera::main(world));
//
// Stick figures take their motion and body from whatever knows it: a module that moves figures
// (the animator, a puppet's bodies) adds a figure poser instead of this module reaching into it.

#include "platform/core/World.h"
#include "platform/view/DrawList.h"
#include "platform/view/StickFigure.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Camera;
class MeshRenderer;
class TrailRenderer;

/// How the frame is seen and lit.
struct FrameView {
    Matrix4 view{1};
    Matrix4 projection{1};
    Vector3 eye{0};
    Color background = Color::Black();
    /// Direction the sunlight travels (unit length).
    Vector3 lightDirection{0, -1, 0};
    /// Share of light that reaches surfaces facing away from the sun. [0, 1]
    float ambient = 0.45f;
};

/// How one stick figure is drawn this frame, before its pose is worked out. Posers change what
/// they know about and leave the rest.
struct FigureFrame {
    /// Where the figure stands and faces: its feet on the origin, facing +Z.
    Matrix4 placement{1};
    /// Where its shadow falls from (the feet).
    Vector3 feet{0};
    /// Metres from feet to the top of the head. [> 0]
    float height = 1.2f;
    StickMotion motion = StickMotion::Idle;
    /// Seconds into the motion (or the share of a state, with an animator).
    float phase = 0;
    /// Where the hands really are, when something holds them.
    std::optional<Vector3> handLeft, handRight;
};

class ViewModule : public WorldModule {
public:
    /// Adds what one kind of thing shows; `camera` may be nullptr (no camera in the scene).
    using Gatherer = std::function<void(World& world, const Camera* camera, DrawList& list)>;
    /// Adjusts how `figure` is drawn this frame.
    using FigurePoser = std::function<void(World& world, const StickFigure& figure, FigureFrame& frame)>;

    explicit ViewModule(World& world);
    ~ViewModule() override;
    ViewModule(const ViewModule&) = delete;
    ViewModule& operator=(const ViewModule&) = delete;

    /// After tweens, so trails see where objects ended the frame.
    int Order() const override { return 1000; }
    void LateFrame(float dt) override;

    /// Direction the sunlight travels. [non-zero]
    Vector3 lightDirection{-0.35f, -1.0f, 0.45f};
    /// Share of light on the sides turned from the sun. [0, 1]
    float ambient = 0.45f;
    /// Height of the ground that blob shadows lie on, in metres.
    float groundHeight = 0;

    /// Everything the world shows through `camera`, added to `list`.
    void Gather(DrawList& list, const Camera* camera);
    /// How `camera` sees the frame and how the sun lights it (identity matrices without a camera).
    FrameView MakeView(const Camera* camera) const;

    /// A gatherer for this world only; returns its id for RemoveGatherer.
    int AddGatherer(Gatherer gatherer);
    void RemoveGatherer(int id);
    /// A gatherer for every world (modules register theirs from a static initialiser).
    static bool RegisterGlobalGatherer(Gatherer gatherer);
    /// A figure poser for every world, registered the same way.
    static bool RegisterFigurePoser(FigurePoser poser);

    /// True the first time `key` is asked about in this world: for warnings about data that would
    /// otherwise repeat every frame.
    bool FirstTime(const std::string& key) { return warned_.insert(key).second; }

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

    void GatherMeshes(DrawList& list) const;
    void GatherFigures(DrawList& list);

    World& world_;
    std::set<std::string> warned_;
    std::vector<std::pair<int, Gatherer>> gatherers_;
    int nextGatherer_ = 1;
    Registry<MeshRenderer> meshes_;
    Registry<StickFigure> figures_;
    Registry<TrailRenderer> trails_;
};

}  // namespace platform
