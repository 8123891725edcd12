#pragma once
// World: owns every scene object of the loaded scenes and runs the frame.
//
// World::Tick(seconds) runs one frame, always in this order:
//   1. input snapshot (modules' BeginFrame)
//   2. start of each newly active component before its first frame step
//   3. physics steps: per fixedDeltaTime of accumulated scaled time, every component's
//      OnPhysicsStep, then the modules' PhysicsStep (simulation, contact moments)
//   4. every active component's OnFrame, then the modules' Frame (agents, animators)
//   5. routines resume
//   6. delayed calls that are due
//   7. modules' LateFrame (tweens)
//   8. destruction of what was destroyed during the frame
//   9. modules' Draw
// Creation moments run when an object, a scene or a template is complete (all of it before any
// of its components starts), not at a step of the frame.

#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

class World;

/// A piece of the platform that lives once per world (physics, navigation, tweens, input...).
class WorldModule {
public:
    virtual ~WorldModule() = default;
    /// Lower runs first within each step.
    virtual int Order() const { return 0; }
    virtual void BeginFrame() {}
    virtual void PhysicsStep(float dt) { (void)dt; }
    virtual void Frame(float dt) { (void)dt; }
    virtual void LateFrame(float dt) { (void)dt; }
    virtual void Draw() {}
    /// A scene object is about to be freed (after its components' OnDestroyed).
    virtual void ObjectFreed(SceneObject& object) { (void)object; }
    /// A scene object's first component that hears trigger stays came, or its last one went.
    virtual void StayListenersChanged(SceneObject& object) { (void)object; }
};

/// Times the frame for the developer tools. While one is attached the world calls Enter and Leave
/// around each step of Tick ("input", "start", "physics", "frame", "routines", "delayed calls",
/// "late frame", "destruction", "draw") and, nested inside, around each module's part of a step
/// (`module` set), each fixed physics step ("physics step", holding the components' "physics
/// moments" and the modules) and the components' "frame moments". Unattached, a step costs one test.
/// The clock is the profiler's own: only the program reads the wall clock.
class FrameProfiler {
public:
    virtual ~FrameProfiler() = default;
    virtual void BeginFrame() {}
    virtual void Enter(const char* step, const WorldModule* module) = 0;
    virtual void Leave() = 0;
    virtual void EndFrame() {}
};

class World {
public:
    explicit World(const ProjectSettings& settings = ProjectSettings::Global());
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time time;
    Random random;
    ProjectSettings project;
    Screen screen;
    /// The threads the frame's passes over many objects share (project.workerThreads at start).
    Jobs jobs{project.workerThreads};
    /// Times the frame's steps when set (not owned).
    FrameProfiler* profiler = nullptr;

    /// Runs one frame of `frameSeconds` of real time. [>= 0]
    void Tick(float frameSeconds);
    /// Ticks frames of `step` seconds until `seconds` have passed.
    void Run(float seconds, float step = 1.0f / 60.0f);
    /// True while Tick runs (work that frees objects waits for a safe step then).
    bool ticking() const { return ticking_; }
    /// True while debug lines are kept and drawn (Debug::SetDrawing, the app's --debug-draw).
    bool debugDrawing() const { return debugDrawing_; }

    // Objects.
    /// A new empty active object, a root or under `parent`; its creation moments run as
    /// components are added (or when the enclosing CreationBatch ends).
    SceneObject& CreateObject(std::string name = "Object", Transform* parent = nullptr);
    /// A copy of `source` (a template) under `parent`; nullptr when it cannot be built.
    SceneObject* Instantiate(const ObjectTemplate& source, Transform* parent = nullptr);
    SceneObject* Instantiate(const ObjectTemplate& source, const Vector3& position,
                             const Quaternion& rotation, Transform* parent = nullptr);
    /// Destroys the object and its children at the end of this frame, or after `delay` seconds.
    void Destroy(SceneObject& object, float delay = 0);
    void Destroy(Component& component, float delay = 0);
    /// Frees everything now (scene unload, world teardown); moments OnDisabled/OnDestroyed run.
    void DestroyNow(SceneObject& object);

    /// First active object with this name in any loaded scene (a path "a/b" looks below a root).
    /// It walks the scene: look once and keep the reference, never each frame.
    SceneObject* Find(std::string_view name) const;
    /// The active objects with this tag, oldest first, from the world's index of tags (no walk
    /// of the scene, except for "Untagged", which is not indexed).
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    const std::vector<Transform*>& roots() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }
    /// Walks over the whole scene so far (Find by name, FindObject(s)OfType, objects tagged
    /// "Untagged"): the frame itself should make none.
    std::uint64_t sceneWalks() const { return sceneWalks_; }

    /// While one lives, creation moments of new components wait; when the outermost ends, every
    /// waiting component is created (in order), then enabled. Scenes and templates load inside one.
    class CreationBatch {
    public:
        explicit CreationBatch(World& w);
        ~CreationBatch();
        CreationBatch(const CreationBatch&) = delete;
        CreationBatch& operator=(const CreationBatch&) = delete;

    private:
        World& world_;
    };

    // Scenes: handles for groups of root objects. Handle 0 is the scene a new world starts with.
    int CreateScene(std::string name, int buildIndex = -1);
    /// Frees every root of the scene except those marked to survive scene loads.
    void UnloadScene(int scene);
    void SetActiveScene(int scene);
    int activeScene() const { return activeScene_; }
    const std::string& SceneName(int scene) const;
    int SceneBuildIndex(int scene) const;
    std::vector<int> LoadedScenes() const;

    // Modules.
    /// The world's module of type M, made on first use (M is built from World&).
    template <class M>
    M& Module();
    /// The module of type M if it exists.
    template <class M>
    M* FindModule() const;

    /// Runs `f` for a callback of `component`; a thrown error is logged naming the object,
    /// the component and the moment, and the world goes on.
    template <class F>
    void Guard(const Component* component, const char* moment, F&& f);
    /// Number of errors the guard has caught.
    int caughtErrors() const { return caughtErrors_; }

    // Used by Component and SceneObject.
    RoutineHandle StartRoutine(Component& owner, Routine routine, std::string name);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(const Component& owner, const std::string* name);
    void Invoke(Component& owner, const std::string& method, float delay, float rate, const MethodArg& arg);
    void CancelInvoke(const Component& owner, const std::string* method);
    bool IsInvoking(const Component& owner, const std::string* method) const;
    std::vector<Transform*>& RootList() { return roots_; }
    /// Tells the modules that an object's first stay listener came or its last one went.
    void StayListenersChanged(SceneObject& object);
    /// The next stamp for a changed transform of this world (they never repeat).
    std::uint64_t NextTransformStamp() { return ++transformStamps_; }
    /// Transforms moved since the physics module last took them (Transform::TakeMoved), each once.
    std::vector<Transform*>& MovedList() { return moved_; }
    void Refresh(Component& c);
    void Register(Component& c);
    /// Moves `o` in the index of tags from the list of `before` to that of its tag now.
    void Retag(SceneObject& o, std::string_view before);
    int routineCount() const { return static_cast<int>(routines_.size()); }

private:
    struct RoutineState;
    struct DelayedCall {
        Ref<Component> owner;
        std::string method;
        MethodArg arg;
        double due;
        float rate;  // > 0 repeats
        std::uint64_t order;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        Ref<SceneObject> object;
        Ref<Component> component;
        double due;
    };

    void RunStarts();
    void RunPhysicsStep();
    void RunFrame();
    void RunRoutines();
    void ResumeRoutine(RoutineState& r);
    void RunDelayedCalls();
    void RunDestruction();
    void FreeObject(SceneObject& object);
    void FreeComponent(Component& c);
    void CreatePending();
    std::vector<WorldModule*> SortedModules() const;
    template <class F>
    void EachModule(const std::vector<WorldModule*>& modules, const char* step, F&& f);
    WorldModule* AddModule(std::type_index type, std::unique_ptr<WorldModule> module);
    void CompactLists();
    /// Calls `visit` on every active object depth first, until it returns true.
    template <class F>
    void WalkActive(F&& visit) const;
    void Untag(SceneObject& o, std::string_view tag);
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Transform*> roots_;
    // Every object with a tag other than "Untagged", by tag, in no order (SceneObject::tagSlot_).
    std::unordered_map<std::string, std::vector<SceneObject*>, TagHash, std::equal_to<>> tagged_;
    mutable std::uint64_t sceneWalks_ = 0;
    std::uint64_t transformStamps_ = 0;
    std::vector<Transform*> moved_;
    std::vector<Component*> frameList_;
    std::vector<Component*> physicsList_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Component*> pendingCreation_;
    int batchDepth_ = 0;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::uint64_t nextRoutineId_ = 1;
    std::vector<DelayedCall> delayedCalls_;
    std::uint64_t nextCallOrder_ = 0;
    double physicsAccumulator_ = 0;
    bool badTimeScaleReported_ = false;
    float lastTimeScale_ = 1;
    bool listsDirty_ = false;
    int caughtErrors_ = 0;

    struct SceneInfo {
        std::string name;
        int buildIndex = -1;
        bool loaded = true;
    };
    std::map<int, SceneInfo> scenes_;
    int activeScene_ = 0;
    int nextScene_ = 1;

    std::unordered_map<std::type_index, std::unique_ptr<WorldModule>> modules_;
    mutable std::vector<WorldModule*> moduleOrder_;
    bool tearingDown_ = false;
    bool ticking_ = false;
    // Read by every debug line drawn, so that one left in game code costs a test of a flag.
    bool debugDrawing_ = false;
    friend class Debug;
};

// ---- templates -----------------------------------------------------------------------------

/// Logs a caught error of a callback (used by the guard and by events).
void ReportCallbackError(const Object* target, const char* where, const std::exception& error);

template <class F>
void World::Guard(const Component* component, const char* moment, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ++caughtErrors_;
        ReportCallbackError(component, moment, e);
    }
}

template <class M>
M& World::Module() {
    auto it = modules_.find(std::type_index(typeid(M)));
    if (it != modules_.end()) return static_cast<M&>(*it->second);
    return static_cast<M&>(*AddModule(std::type_index(typeid(M)), std::make_unique<M>(*this)));
}

template <class M>
M* World::FindModule() const {
    auto it = modules_.find(std::type_index(typeid(M)));
    return it == modules_.end() ? nullptr : static_cast<M*>(it->second.get());
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    ++sceneWalks_;
    for (const auto& o : objects_) {
        if (o->destroying_ || (!includeInactive && !o->activeInHierarchy())) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    ++sceneWalks_;
    for (const auto& o : objects_) {
        if (o->destroying_ || (!includeInactive && !o->activeInHierarchy())) continue;
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
}

}  // namespace platform
