/*
 * Runs the world: each Tick settles the clocks, then takes components and modules through the
 * fixed steps, and the rest of the code keeps objects, tags, scenes, routines and delayed calls
 * for those steps. Code called back from here may create, destroy or start more at any moment, so
 * freed components leave null slots in the step lists, stopped work is flagged and erased later,
 * and Ref handles are looked up again before use. A component goes through Register, Refresh
 * (create, enable), RunStarts and then the step lists, until RunDestruction or FreeObject takes it
 * out. Component callbacks run inside Guard, which logs and counts a std::exception and lets the
 * frame go on.
 */
#include "platform/core/World.h"

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Frame times arrive as floats: a wait of 0.1 s over ten frames of 0.01 s must end on the tenth.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// A null target stands for an event with no object behind it. For a MissingReference, what()
// supplies just the thing that is missing, so the sentence is built around it; other errors are
// printed as they are.
void ReportCallbackError(const Object* target, const char* where, const std::exception& error) {
    const std::string who = target ? target->DebugName() : std::string("(event)");
    if (dynamic_cast<const MissingReference*>(&error)) {
        Log::Error("{}: {}: missing reference: {} is not set or was destroyed", who, where, error.what());
    } else {
        Log::Error("{}: {}: {}", who, where, error.what());
    }
}

// Turns the recorded chain into one log line. Two events that raise each other read "A -> B ->
// (again)"; a chain of 64 different calls shows six and then "... (58 more)".
void detail::ReportRaiseTooDeep(const RaiseChain& chain) {
    const auto describe = [](const RaiseLevel& l) {
        const std::string event = l.event ? l.event : "an event";
        // The target may have been destroyed since the level was recorded, so its life flag is
        // read before DebugName is called on it. A level without a life flag counts as alive.
        const bool alive = l.target && (!l.life || l.life->alive);
        if (!alive) return event + " -> a listener of the code";
        const std::string target = l.target->DebugName();
        return l.call ? event + " -> " + target + "." + l.call->method : event + " -> " + target;
    };
    // A cycle is shown once round; a long chain that never comes back by its first few calls.
    constexpr int kShown = 6;
    // A cycle is recognised only when it comes back to the very first call; a chain that enters a
    // loop later on is cut by length instead.
    std::string text, first;
    int shown = 0;
    for (int i = 0; i < chain.depth; ++i) {
        const std::string call = describe(chain.levels[i]);
        // This comparison comes before the length check below, so a cycle of exactly six calls
        // still ends in "(again)" and not in a count.
        if (i == 0) first = call;
        else if (call == first) {
            text += " -> (again)";
            break;
        }
        if (shown == kShown) {
            text += fmt::format(" -> ... ({} more)", chain.depth - i);
            break;
        }
        text += (i ? " -> " : "") + call;
        ++shown;
    }
    const char* named = nullptr;
    // Searches from the innermost level outwards, so the message is headed by the deepest event
    // that has a name.
    for (int i = chain.depth - 1; i >= 0 && !named; --i) named = chain.levels[i].event;
    Log::Error("event {}: raises nested more than {} deep, the calls never end: {}; the chain is cut short",
               named ? named : "(of the code)", kMostNestedRaises, text);
}

// One started routine together with the routines it awaits. The innermost is resumed first, and
// when it ends the one below it in the stack goes on.
struct World::RoutineState {
    std::uint64_t id = 0;
    Ref<Component> owner;
    std::string name;
    std::vector<Routine::Handle> stack;  // innermost routine last
    RoutineWait::Kind wait = RoutineWait::None;
    // A moment on the scaled clock for a Seconds wait and on the unscaled clock for an Unscaled
    // one; the other kinds of wait do not read it.
    double resumeAt = 0;
    // The first frame in which the routine may resume, so a wait of zero seconds still lasts until
    // the next frame.
    std::int64_t minFrame = 0;
    std::function<bool()> until;
    // Set to end the routine; the state itself stays in routines_ until RunRoutines erases it, so
    // loops over the list and references to the state hold.
    bool stopped = false;
    // True while the coroutine is executing. Its frame must not be destroyed then, since only a
    // suspended coroutine may be.
    bool running = false;

    // Frees the coroutines that did not finish. Finished ones were destroyed and popped by
    // ResumeRoutine, so no handle is destroyed twice.
    ~RoutineState() {
        for (auto h : stack) h.destroy();
    }
};

World::World(const ProjectSettings& settings) : project(settings) {
    // Handle 0 matches the initial activeScene_, so objects can be created before any scene is;
    // nextScene_ starts at 1 and leaves this entry alone.
    scenes_[0] = SceneInfo{"Untitled", -1, true};
}

World::~World() {
    tearingDown_ = true;
    while (!roots_.empty()) FreeObject(roots_.back()->sceneObject());
    // Cleared after the objects, because OnDisabled and OnDestroyed can still add to both lists,
    // and before the modules, which the locals of a waiting routine may still use.
    routines_.clear();
    delayedCalls_.clear();
    // Modules go in the reverse order of their making: later ones may lean on earlier ones.
    while (!moduleOrder_.empty()) {
        WorldModule* m = moduleOrder_.back();
        // The raw pointer leaves the order list before its module dies, so a walk over the list
        // never meets a module being destroyed.
        moduleOrder_.pop_back();
        for (auto it = modules_.begin(); it != modules_.end(); ++it) {
            if (it->second.get() == m) {
                modules_.erase(it);
                break;
            }
        }
    }
}

// modules_ owns the module and serves lookup by type; moduleOrder_ keeps the order of making,
// which the stable sort and the teardown rely on.
WorldModule* World::AddModule(std::type_index type, std::unique_ptr<WorldModule> module) {
    WorldModule* raw = module.get();
    modules_[type] = std::move(module);
    moduleOrder_.push_back(raw);
    return raw;
}

// Returns a copy, so a module made during a step cannot disturb the loop over it; it joins when
// the next step asks again. Modules of equal Order keep the order in which they were made.
std::vector<WorldModule*> World::SortedModules() const {
    std::vector<WorldModule*> sorted = moduleOrder_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](WorldModule* a, WorldModule* b) { return a->Order() < b->Order(); });
    return sorted;
}

// ---- the frame -----------------------------------------------------------------------------

template <class F>
void World::EachModule(const std::vector<WorldModule*>& modules, const char* step, F&& f) {
    // Read once, so each Enter is matched by a Leave on the same profiler even if a module
    // attaches or detaches one meanwhile.
    FrameProfiler* const prof = profiler;
    for (WorldModule* m : modules) {
        if (prof) prof->Enter(step, m);
        f(*m);
        if (prof) prof->Leave();
    }
}

// A frame of zero seconds still counts: frameCount goes up and all steps run, only the clocks
// stand still.
void World::Tick(float frameSeconds) {
    if (!(frameSeconds >= 0)) frameSeconds = 0;  // NaN and negatives count as no time
    ticking_ = true;
    ++time.frameCount;
    time.unscaledDeltaTime = frameSeconds;
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with negative scales.
    if (!(time.timeScale >= 0)) {
        // A scale below zero would run time backwards and NaN would poison every clock: refused,
        // the game keeps the last scale it ran at.
        if (!badTimeScaleReported_)
            Log::Error("world: time scale {} refused (expected 0 or more); the game keeps {}", time.timeScale,
                       lastTimeScale_);
        badTimeScaleReported_ = true;
        time.timeScale = lastTimeScale_;
    }
    lastTimeScale_ = time.timeScale;
    time.deltaTime = frameSeconds * time.timeScale;
    // Also catches a frame of zero seconds at an infinite scale, since 0 times infinity is NaN.
    // The unscaled clock below goes on regardless.
    if (!std::isfinite(time.deltaTime)) {
        // An infinite scale (or one that overflows a frame) would end time itself: it freezes
        // scaled time instead, and says so once.
        if (!badTimeScaleReported_)
            Log::Error("world: time scale {} makes no frame time; scaled time stands still", time.timeScale);
        badTimeScaleReported_ = true;
        time.deltaTime = 0;
    }
    time.time += time.deltaTime;
    time.unscaledTime += frameSeconds;

    FrameProfiler* const prof = profiler;
    if (prof) prof->BeginFrame();
    // A step of the frame, timed when a profiler is attached.
    const auto step = [prof](const char* name, auto&& run) {
        if (prof) prof->Enter(name, nullptr);
        run();
        if (prof) prof->Leave();
    };
    // Used for the input step alone; later steps sort again. A module first made during the start
    // step therefore gets Frame, LateFrame and Draw in this frame but no BeginFrame until the
    // next.
    const auto modules = SortedModules();
    step("input", [&] { EachModule(modules, "input", [](WorldModule& m) { m.BeginFrame(); }); });  // 1
    // Starts come before physics and frame because both pass over components that have not
    // started.
    step("start", [&] { RunStarts(); });                                                           // 2
    step("physics", [&] { RunPhysicsStep(); });                                                    // 3
    step("frame", [&] {                                                                            // 4
        step("frame moments", [&] { RunFrame(); });
        EachModule(SortedModules(), "frame", [this](WorldModule& m) { m.Frame(time.deltaTime); });
    });
    step("routines", [&] { RunRoutines(); });           // 5
    step("delayed calls", [&] { RunDelayedCalls(); });  // 6
    step("late frame", [&] {                            // 7
        EachModule(SortedModules(), "late frame", [this](WorldModule& m) { m.LateFrame(time.deltaTime); });
    });
    // Destruction follows all the game steps, so pointers to objects destroyed this frame stay
    // usable through them, and precedes draw, so those objects are no longer there to be drawn.
    step("destruction", [&] { RunDestruction(); });                                                // 8
    step("draw", [&] { EachModule(SortedModules(), "draw", [](WorldModule& m) { m.Draw(); }); });  // 9
    if (prof) prof->EndFrame();
    ticking_ = false;
}

void World::Run(float seconds, float step) {
    if (!(step > 0)) step = 1.0f / 60.0f;
    // Rounds up, so at least the asked time passes: 1 s in steps of 0.3 s takes 4 frames. The
    // small subtraction keeps a quotient just above a whole number from adding a frame.
    const int frames = static_cast<int>(std::ceil(seconds / step - 1e-6));
    for (int i = 0; i < frames; ++i) Tick(step);
}

void World::RunStarts() {
    // Components made during a start get theirs in the same step.
    for (int round = 0; round < 64 && !startQueue_.empty(); ++round) {
        // Swapped out because OnStart may queue more components, which the next round takes. After
        // 64 rounds the remainder waits in startQueue_ for the next frame, so starts that keep
        // making components cannot hang this one.
        std::vector<Ref<Component>> queue;
        queue.swap(startQueue_);
        for (auto& ref : queue) {
            Component* c = ref.Get();
            if (!c) continue;
            // Cleared before the checks: a component skipped here because it is off can be queued
            // again by Refresh when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || !c->on_ || c->destroyed_ || c->owner_->destroying_) continue;
            // Set before the call, so an OnStart that throws is not repeated and the component
            // still takes part in the later steps.
            c->started_ = true;
            Guard(c, "start", [c] { c->OnStart(); });
        }
    }
}

void World::RunPhysicsStep() {
    // Scaled time is saved up and spent in whole steps. With a step of 0.02, a frame of 0.05 runs
    // two steps and leaves 0.01; the next frame of 0.05 makes 0.06 and runs three.
    physicsAccumulator_ += time.deltaTime;
    const float frameDelta = time.deltaTime;
    // The floor keeps the step well above kTimeEpsilon; were it smaller than that, the loop
    // condition would hold even with nothing accumulated.
    const double fixed = std::max(1e-4f, time.fixedDeltaTime);
    // A frame of more scaled time than this many steps (a huge time scale, a long stall) runs
    // these and lets the rest go, so one frame always ends.
    constexpr int kMostStepsPerFrame = 1000;
    int steps = 0;
    while (physicsAccumulator_ + kTimeEpsilon >= fixed) {
        if (++steps > kMostStepsPerFrame) {
            physicsAccumulator_ = 0;
            break;
        }
        physicsAccumulator_ -= fixed;
        time.fixedTime += fixed;
        time.inPhysicsStep = true;
        // Callbacks that read time.deltaTime during a physics step see the length of the step; the
        // frame's own value is put back after each one.
        time.deltaTime = static_cast<float>(fixed);
        if (profiler) profiler->Enter("physics step", nullptr);
        if (profiler) profiler->Enter("physics moments", nullptr);
        // The count is taken once and entries are reached by index, because callbacks may register
        // components and make the vector reallocate. Freed ones turn into null, and the list
        // shrinks only in CompactLists.
        const std::size_t n = physicsList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = physicsList_[i];
            if (!c || !c->on_ || !c->started_ || c->destroyed_ || c->owner_->destroying_) continue;
            Guard(c, "physics step", [c] { c->OnPhysicsStep(); });
        }
        if (profiler) profiler->Leave();
        EachModule(SortedModules(), "physics",
                   [fixed](WorldModule& m) { m.PhysicsStep(static_cast<float>(fixed)); });
        if (profiler) profiler->Leave();
        time.inPhysicsStep = false;
        time.deltaTime = frameDelta;
    }
    // The tolerance can start a step slightly early, leaving up to 1e-5 below zero; that tiny debt
    // is dropped.
    if (physicsAccumulator_ < 0) physicsAccumulator_ = 0;
}

void World::RunFrame() {
    // As in the physics step, components registered during the loop lie past n and wait for the
    // next frame; they have not started yet in any case.
    const std::size_t n = frameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameList_[i];
        if (!c || !c->on_ || !c->started_ || c->destroyed_ || c->owner_->destroying_) continue;
        Guard(c, "frame", [c] { c->OnFrame(); });
    }
}

// ---- objects -------------------------------------------------------------------------------

SceneObject& World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *object;
    // The object's index in objects_, which lets FreeObject remove it without a search. It must be
    // kept right whenever entries move.
    o.slot_ = objects_.size();
    o.scene_ = activeScene_;
    objects_.push_back(std::move(object));
    if (parent) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
        // A new object is itself active, so whether it is active in the hierarchy depends on the
        // parent alone. The parent's scene is not taken over: scene_ is the active scene.
        o.activeInHierarchy_ = parent->sceneObject().activeInHierarchy_;
    } else {
        roots_.push_back(&o.transform_);
    }
    return o;
}

SceneObject* World::Instantiate(const ObjectTemplate& source, Transform* parent) {
    // Holds back creation until the whole copy is built, so OnCreate finds all its objects and
    // components. Unless an outer batch is open, the callbacks run before the caller gets the
    // pointer.
    CreationBatch batch(*this);
    return source.Build(*this, parent);
}

SceneObject* World::Instantiate(const ObjectTemplate& source, const Vector3& position,
                                const Quaternion& rotation, Transform* parent) {
    CreationBatch batch(*this);
    SceneObject* o = source.Build(*this, parent);
    // Placed while the batch is still open, so OnCreate and OnEnabled already see the final
    // position and rotation.
    if (o) o->transform().SetPositionAndRotation(position, rotation);
    return o;
}

void World::Destroy(SceneObject& object, float delay) {
    if (delay > 0) {
        // Due on the scaled clock: a delay of 2 asked for at time 10 falls due at 12, later in
        // real time if the game slows down. Until then the object is not marked and works as
        // usual.
        delayedDestroys_.push_back({Ref<SceneObject>(object), {}, time.time + delay});
        return;
    }
    // Marks the subtree at once, which takes it out of the steps and searches, but frees nothing
    // yet. Only the top object is queued, since FreeObject collects the children itself.
    if (object.destroying_) return;
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->destroying_ = true;
        for (Transform* c : o->transform_.children_) stack.push_back(&c->sceneObject());
    }
    destroyQueue_.emplace_back(object);
}

void World::Destroy(Component& component, float delay) {
    if (delay > 0) {
        delayedDestroys_.push_back({{}, Ref<Component>(component), time.time + delay});
        return;
    }
    if (component.destroyed_) return;
    // The steps skip the component from now on, while on_ stays set so that FreeComponent still
    // gives it OnDisabled before OnDestroyed.
    component.destroyed_ = true;
    componentDestroyQueue_.emplace_back(component);
}

void World::DestroyNow(SceneObject& object) { FreeObject(object); }

void World::StayListenersChanged(SceneObject& object) {
    // Indexed rather than iterated, because a module that answers may make another module and grow
    // the list.
    for (std::size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->StayListenersChanged(object);
}

// Turns delayed destroys that are due into ordinary ones, then frees components before objects,
// round by round. What is still queued after 64 rounds waits for the next frame.
void World::RunDestruction() {
    for (auto& d : delayedDestroys_) {
        if (d.due > time.time + kTimeEpsilon) continue;
        if (SceneObject* o = d.object.Get()) Destroy(*o);
        if (Component* c = d.component.Get()) Destroy(*c);
        // Marks the entry as used for the erase below. Real due times are never negative, so -1
        // cannot be mistaken for one.
        d.due = -1;
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return d.due < 0; });

    // OnDestroyed may destroy more; those go in the same step.
    for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        std::vector<Ref<Component>> components;
        components.swap(componentDestroyQueue_);
        for (auto& ref : components) {
            Component* c = ref.Get();
            if (!c) continue;
            // Runs the last callbacks and takes the component out of the step lists; its memory
            // goes when its entry in the owner's components_ is erased below.
            FreeComponent(*c);
            if (c->hearsStays_) c->owner_->CountStayListener(-1);
            auto& list = c->owner_->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        std::vector<Ref<SceneObject>> objects;
        objects.swap(destroyQueue_);
        for (auto& ref : objects)
            if (SceneObject* o = ref.Get()) FreeObject(*o);
    }
    // Compacted here because no loop over the two lists is under way in this step of the frame.
    if (listsDirty_) CompactLists();
}

void World::FreeComponent(Component& c) {
    if (c.on_) {
        // Cleared before the callback, so a Refresh that OnDisabled sets off does not disable the
        // component a second time.
        c.on_ = false;
        Guard(&c, "disable", [&c] { c.OnDisabled(); });
    }
    Guard(&c, "destroy", [&c] { c.OnDestroyed(); });
    StopRoutines(c, nullptr);
    // Nulled, not erased: this can run from inside RunFrame or RunPhysicsStep, whose indices must
    // stay right. Delayed calls need no such care, as they hold a Ref and drop out once it is
    // empty.
    if (c.frameSlot_ >= 0) frameList_[c.frameSlot_] = nullptr;
    if (c.physicsSlot_ >= 0) physicsList_[c.physicsSlot_] = nullptr;
    c.frameSlot_ = c.physicsSlot_ = -1;
    listsDirty_ = true;
}

// Works in passes: collect the subtree, run all component callbacks, tell the modules, then unlink
// and free. During the callbacks every object not freed by a callback itself still exists, so they
// can reach each other.
void World::FreeObject(SceneObject& object) {
    // Collect the subtree first: callbacks below may reshape the hierarchy.
    std::vector<Ref<SceneObject>> subtree;
    // Children are pushed in reverse so they come off in order, parents first. For A with children
    // B and D, and C under B, the subtree is A, B, C, D.
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->destroying_ = true;
        subtree.emplace_back(*o);
        const auto& kids = o->transform_.children_;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->sceneObject());
    }
    for (auto& ref : subtree) {
        SceneObject* o = ref.Get();
        if (!o) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) FreeComponent(*o->components_[i]);
    }
    for (auto& ref : subtree)
        if (SceneObject* o = ref.Get())
            for (auto it = moduleOrder_.begin(); it != moduleOrder_.end(); ++it) (*it)->ObjectFreed(*o);

    if (!subtree.front()) return;  // a callback freed it already
    // Unlink the subtree's root, then free children before parents.
    Transform& t = object.transform_;
    // Leaving roots_ is also what lets the loop in the destructor of World come to an end.
    auto& siblings = t.parent_ ? t.parent_->children_ : roots_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
    t.parent_ = nullptr;
    // Walked backwards, the parent-first list gives children before parents: D, C, B, A for the
    // example above.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* o = it->Get();
        if (!o) continue;
        o->transform_.children_.clear();
        if (o->tag != "Untagged") Untag(*o, o->tag);
        const std::size_t slot = o->slot_;
        // The last object fills the gap, so removal takes constant time but objects_ does not keep
        // the order of creation. The object is held in owned and destroyed last, when the table
        // and the slots are right again.
        std::unique_ptr<SceneObject> owned = std::move(objects_[slot]);
        if (slot + 1 != objects_.size()) {
            objects_[slot] = std::move(objects_.back());
            objects_[slot]->slot_ = slot;
        }
        objects_.pop_back();
        owned.reset();
    }
}

void World::CompactLists() {
    // Closes the gaps and rewrites each slot: A, null, B, null, C becomes A, B, C with slots 0, 1,
    // 2. The order is kept, so components go on running in the order they were registered.
    auto compact = [](std::vector<Component*>& list, int Component::*slot) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[w] = list[r];
            list[w]->*slot = static_cast<int>(w);
            ++w;
        }
        list.resize(w);
    };
    compact(frameList_, &Component::frameSlot_);
    compact(physicsList_, &Component::physicsSlot_);
    listsDirty_ = false;
}

// Takes the list slots even for a component that is inactive; the steps check on_ and started_, so
// later enabling and disabling need not touch the lists.
void World::Register(Component& c) {
    if (c.type_->hasFrame) {
        c.frameSlot_ = static_cast<int>(frameList_.size());
        frameList_.push_back(&c);
    }
    if (c.type_->hasPhysicsStep) {
        c.physicsSlot_ = static_cast<int>(physicsList_.size());
        physicsList_.push_back(&c);
    }
    if (batchDepth_ > 0) {
        pendingCreation_.push_back(&c);
    } else {
        Refresh(c);
    }
}

// Brings a component in line with its flags and its object's state, firing just the callbacks
// needed, so calling it when nothing changed does nothing. OnCreate runs once, at the first time
// the object is active.
void World::Refresh(Component& c) {
    SceneObject& o = *c.owner_;
    const bool live = !c.destroyed_ && !o.destroying_;
    if (!o.activeInHierarchy_ || !live) {
        if (c.on_) {
            c.on_ = false;
            Guard(&c, "disable", [&c] { c.OnDisabled(); });
        }
        return;
    }
    if (!c.created_) {
        if (batchDepth_ > 0) return;  // created when the batch ends
        c.created_ = true;
        Guard(&c, "create", [&c] { c.OnCreate(); });
        // OnCreate may have destroyed the component or switched its object off, in which case
        // enabling must not follow. If it cleared enabled_, the test below sees that too.
        if (c.destroyed_ || o.destroying_ || !o.activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.on_) {
        // Set before the callback, so a nested Refresh from OnEnabled does not enable it twice.
        c.on_ = true;
        Guard(&c, "enable", [&c] { c.OnEnabled(); });
        // A component starts once in its life: enabling it again later brings OnEnabled but no
        // second OnStart. startQueued_ keeps it from standing in the queue twice.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.emplace_back(c);
        }
    } else if (!c.enabled_ && c.on_) {
        c.on_ = false;
        Guard(&c, "disable", [&c] { c.OnDisabled(); });
    }
}

World::CreationBatch::CreationBatch(World& w) : world_(w) { ++world_.batchDepth_; }

World::CreationBatch::~CreationBatch() {
    // Batches nest by counting, and only the outermost creates. An Instantiate inside a loading
    // scene thus waits for the whole scene.
    if (--world_.batchDepth_ == 0) world_.CreatePending();
}

// The waiting list is moved into Refs and emptied before any callback, because an OnCreate may
// open a batch of its own and fill the list again, or free a component that is still waiting here.
void World::CreatePending() {
    std::vector<Ref<Component>> pending;
    pending.reserve(pendingCreation_.size());
    for (Component* c : pendingCreation_) pending.emplace_back(*c);
    pendingCreation_.clear();
    // Every component is created before any is enabled (single-instance types claim their
    // slot before anybody looks for them).
    for (auto& ref : pending) {
        Component* c = ref.Get();
        // Components under an inactive object stay uncreated; Refresh creates them when the object
        // becomes active.
        if (!c || c->created_ || c->destroyed_ || c->owner_->destroying_ || !c->owner_->activeInHierarchy_)
            continue;
        c->created_ = true;
        Guard(c, "create", [c] { c->OnCreate(); });
    }
    for (auto& ref : pending)
        if (Component* c = ref.Get()) Refresh(*c);
}

template <class F>
void World::WalkActive(F&& visit) const {
    ++sceneWalks_;
    // Roots and children go on the stack in reverse, so objects are visited in sibling order, each
    // parent before its children.
    std::vector<Transform*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        SceneObject& o = t->sceneObject();
        // Passing over an inactive or dying object prunes its whole subtree, as its children are
        // never pushed.
        if (!o.activeInHierarchy() || o.destroying_) continue;
        if (visit(o)) return;
        for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
    }
}

SceneObject* World::Find(std::string_view name) const {
    const auto slash = name.find('/');
    if (slash != std::string_view::npos) {
        ++sceneWalks_;
        // "a/b/c" looks for a root named "a" and hands "b/c" to that root's Transform. If the path
        // is not found there or leads to an inactive object, the next root of the same name is
        // tried.
        const std::string_view rootName = name.substr(0, slash);
        for (Transform* r : roots_) {
            if (r->sceneObject().name != rootName) continue;
            if (Transform* t = r->Find(name.substr(slash + 1)); t && t->sceneObject().activeInHierarchy())
                return &t->sceneObject();
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    WalkActive([&](SceneObject& o) {
        if (o.name == name) found = &o;
        return found != nullptr;
    });
    return found;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    auto all = FindObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// "Untagged" objects come in scene order from a walk; the others come from the index and are
// sorted by InstanceId, because removal there shuffles the lists.
std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    if (tag == "Untagged") {
        WalkActive([&](SceneObject& o) {
            if (o.tag == tag) out.push_back(&o);
            return false;
        });
        return out;
    }
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return out;
    for (SceneObject* o : it->second)
        if (o->activeInHierarchy() && !o->destroying_) out.push_back(o);
    std::sort(out.begin(), out.end(),
              [](const SceneObject* a, const SceneObject* b) { return a->InstanceId() < b->InstanceId(); });
    return out;
}

// Call it after o.tag has its new value, with the old one in before: the object leaves the old
// list through its slot and is appended to the new one.
void World::Retag(SceneObject& o, std::string_view before) {
    if (before != "Untagged") Untag(o, before);
    if (o.tag == "Untagged") return;
    auto it = tagged_.find(o.tag.str());
    if (it == tagged_.end()) it = tagged_.emplace(o.tag.str(), std::vector<SceneObject*>{}).first;
    o.tagSlot_ = it->second.size();
    it->second.push_back(&o);
}

void World::Untag(SceneObject& o, std::string_view tag) {
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return;
    std::vector<SceneObject*>& list = it->second;
    // Checks that the slot really holds this object, so an object missing from the list is left
    // alone and no other entry is removed in its place.
    if (o.tagSlot_ >= list.size() || list[o.tagSlot_] != &o) return;
    // The last entry fills the gap: removing A from A, B, C leaves C, B and gives C slot 0. When
    // the object is itself the last, it is written onto itself and then popped.
    list[o.tagSlot_] = list.back();
    list[o.tagSlot_]->tagSlot_ = o.tagSlot_;
    list.pop_back();
    if (list.empty()) tagged_.erase(it);
}

// ---- scenes --------------------------------------------------------------------------------

int World::CreateScene(std::string name, int buildIndex) {
    // Handles only count up, so the handle of an unloaded scene never comes to mean another one.
    const int handle = nextScene_++;
    scenes_[handle] = SceneInfo{std::move(name), buildIndex, true};
    return handle;
}

void World::UnloadScene(int scene) {
    // Collected first, because FreeObject changes roots_ while it works. Refs are needed as the
    // callbacks of one root may free another.
    std::vector<Ref<SceneObject>> doomed;
    for (Transform* r : roots_) {
        SceneObject& o = r->sceneObject();
        if (o.scene_ == scene && !o.survives_) doomed.emplace_back(o);
    }
    for (auto& ref : doomed)
        if (SceneObject* o = ref.Get()) FreeObject(*o);
    // The starting scene keeps its entry even when emptied, so handle 0 stays valid.
    if (scene != 0) scenes_.erase(scene);
}

void World::SetActiveScene(int scene) {
    // An unknown handle is ignored and the active scene stays as it was.
    if (scenes_.count(scene)) activeScene_ = scene;
}

const std::string& World::SceneName(int scene) const {
    // Gives an unknown handle something to return by reference. For a known scene the reference
    // holds until that scene is unloaded.
    static const std::string none;
    auto it = scenes_.find(scene);
    return it == scenes_.end() ? none : it->second.name;
}

int World::SceneBuildIndex(int scene) const {
    auto it = scenes_.find(scene);
    // -1 is also the default build index, so it does not tell an unknown handle from a scene made
    // without one.
    return it == scenes_.end() ? -1 : it->second.buildIndex;
}

std::vector<int> World::LoadedScenes() const {
    std::vector<int> out;
    for (auto& [handle, info] : scenes_) out.push_back(handle);
    return out;
}

// ---- routines ------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component& owner, Routine routine, std::string name) {
    // An empty routine yields an empty handle and no log line, unlike the inactive owner below,
    // which is warned about.
    if (!routine.valid()) return {};
    if (owner.destroyed_ || owner.owner_->destroying_ || !owner.owner_->activeInHierarchy_) {
        Log::Warning("{}: routine '{}' not started: the object is inactive or destroyed", owner.DebugName(),
                     name);
        return {};
    }
    auto state = std::make_unique<RoutineState>();
    state->id = nextRoutineId_++;
    state->owner.Reset(&owner);
    state->name = std::move(name);
    state->stack.push_back(routine.Release());
    // Stays valid while the routine runs, even if it starts others: the vector may reallocate, but
    // the state lives on the heap behind its pointer.
    RoutineState& r = *state;
    routines_.push_back(std::move(state));
    const RoutineHandle handle{r.id};
    // A routine runs at once up to its first wait.
    Guard(&owner, "routine", [&] { ResumeRoutine(r); });
    return handle;
}

// Runs the routine until it waits for time, a frame or a condition. Starting a child and returning
// to its parent both happen inside this loop, so neither costs a frame.
void World::ResumeRoutine(RoutineState& r) {
    for (;;) {
        if (r.stopped || r.stack.empty()) return;
        Routine::Handle h = r.stack.back();
        r.running = true;
        h.resume();
        r.running = false;
        // The routine was stopped during its own resume. Its coroutines stay on the stack and are
        // freed with the state.
        if (r.stopped) return;
        auto& promise = h.promise();
        if (promise.error) {
            std::exception_ptr error = promise.error;
            promise.error = nullptr;
            // An error ends the whole stack: the awaiting routines are not resumed and cannot
            // catch it. Rethrown, it reaches the Guard around the caller, which logs and counts
            // it.
            r.stopped = true;
            std::rethrow_exception(error);
        }
        if (h.done()) {
            h.destroy();
            r.stack.pop_back();
            if (r.stack.empty()) {
                r.stopped = true;
                return;
            }
            continue;  // the awaiting routine goes on in the same step
        }
        RoutineWait wait = std::move(promise.wait);
        promise.wait = {};
        // Keeps a routine that waits now from resuming again in this frame, whatever it waits for.
        r.minFrame = time.frameCount + 1;
        r.until = nullptr;
        switch (wait.kind) {
            case RoutineWait::Child:
                r.stack.push_back(Routine::Handle::from_address(wait.child.address()));
                continue;
            case RoutineWait::Seconds:
                r.wait = RoutineWait::Seconds;
                r.resumeAt = time.time + wait.seconds;
                return;
            case RoutineWait::Unscaled:
                r.wait = RoutineWait::Unscaled;
                r.resumeAt = time.unscaledTime + wait.seconds;
                return;
            case RoutineWait::Until:
                r.wait = RoutineWait::Until;
                r.until = std::move(wait.until);
                return;
            case RoutineWait::Frame:
            // A suspension that names no wait counts as a wait for the next frame.
            case RoutineWait::None: r.wait = RoutineWait::Frame; return;
        }
    }
}

void World::RunRoutines() {
    // Routines started during the loop have already run to their first wait, so they are left for
    // the next frame. Access by index survives the growth of the vector.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* r = routines_[i].get();
        if (r->stopped) continue;
        Component* owner = r->owner.Get();
        // An inactive object ends its routines for good; they do not pick up again when it is
        // reactivated. A component that is merely disabled keeps its routines.
        if (!owner || owner->destroyed_ || owner->owner_->destroying_ || !owner->owner_->activeInHierarchy_) {
            r->stopped = true;
            continue;
        }
        if (time.frameCount < r->minFrame) continue;
        bool due = false;
        switch (r->wait) {
            case RoutineWait::Seconds: due = time.time + kTimeEpsilon >= r->resumeAt; break;
            case RoutineWait::Unscaled: due = time.unscaledTime + kTimeEpsilon >= r->resumeAt; break;
            case RoutineWait::Until: {
                // If the condition throws, due stays false and the condition is asked again next
                // frame. A missing condition counts as met.
                Guard(owner, "routine condition", [&] { due = !r->until || r->until(); });
                break;
            }
            default: due = true; break;
        }
        if (due) Guard(owner, "routine", [&] { ResumeRoutine(*r); });
    }
    std::erase_if(routines_, [](const auto& r) { return r->stopped && !r->running; });
}

void World::StopRoutine(RoutineHandle handle) {
    for (auto& r : routines_)
        if (r->id == handle.id) r->stopped = true;
}

// A null name stops all routines of the owner, as FreeComponent does; otherwise every routine of
// that name stops.
void World::StopRoutines(const Component& owner, const std::string* name) {
    for (auto& r : routines_) {
        if (r->stopped || r->owner.Get() != &owner) continue;
        if (!name || r->name == *name) r->stopped = true;
    }
}

// ---- delayed calls -------------------------------------------------------------------------

void World::Invoke(Component& owner, const std::string& method, float delay, float rate,
                   const MethodArg& arg) {
    // A negative delay counts as zero. With no delay, a call made in OnFrame runs later in the
    // same frame, while one made from a delayed call waits for the next. The order number settles
    // ties between equal due times.
    delayedCalls_.push_back(
        {Ref<Component>(owner), method, arg, time.time + std::max(0.0f, delay), rate, nextCallOrder_++});
}

// Picks the calls that are due, sorts them by due time and then by order of scheduling, copies
// them, and only then runs them.
void World::RunDelayedCalls() {
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < delayedCalls_.size(); ++i)
        if (!delayedCalls_[i].cancelled && delayedCalls_[i].due <= time.time + kTimeEpsilon) due.push_back(i);
    std::stable_sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
        const auto& x = delayedCalls_[a];
        const auto& y = delayedCalls_[b];
        return x.due != y.due ? x.due < y.due : x.order < y.order;
    });
    // Copy what each call needs: a callback may schedule more calls and grow the list.
    struct Call {
        std::size_t index;
        Ref<Component> owner;
        std::string method;
        MethodArg arg;
    };
    std::vector<Call> calls;
    for (std::size_t i : due) {
        auto& d = delayedCalls_[i];
        calls.push_back({i, d.owner, d.method, d.arg});
        if (d.rate > 0) {
            // Stepped from the old due time, not from now, so the rhythm does not drift: due at
            // 1.0 with rate 0.5 and run at 1.1, it is next due at 1.5. Each frame makes one call
            // at most, so a late one catches up over the following frames.
            d.due += d.rate;
        } else {
            d.cancelled = true;
        }
    }
    for (auto& call : calls) {
        Component* c = call.owner.Get();
        if (!c || c->destroyed_ || c->owner_->destroying_) continue;
        // Looked up when the call runs, so a wrong method name shows up here, as a logged and
        // counted error, and not in Invoke.
        const MethodInfo* m = c->type_->FindMethod(call.method);
        if (!m) {
            ++caughtErrors_;
            Log::Error("{}: delayed call: no method named '{}'", c->DebugName(), call.method);
            continue;
        }
        Guard(c, "delayed call", [&] { c->CallMethod(call.method, call.arg); });
    }
    // Drops finished one-time calls, cancelled ones and those whose owner is gone.
    std::erase_if(delayedCalls_, [](const DelayedCall& d) { return d.cancelled || !d.owner; });
}

void World::CancelInvoke(const Component& owner, const std::string* method) {
    for (auto& d : delayedCalls_)
        if (d.owner.Get() == &owner && (!method || d.method == *method)) d.cancelled = true;
}

// A one-time call is marked cancelled before its method runs, so asked from inside that method the
// answer is false unless another call is waiting.
bool World::IsInvoking(const Component& owner, const std::string* method) const {
    for (auto& d : delayedCalls_)
        if (!d.cancelled && d.owner.Get() == &owner && (!method || d.method == *method)) return true;
    return false;
}

}  // namespace platform
