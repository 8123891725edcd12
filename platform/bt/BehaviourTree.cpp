/*
 * Runs a tree of tasks for one object. Build makes this object's own tasks from the asset and ties
 * them to its variables, Awake fills in scene objects and wakes the tasks, and Tick then runs the
 * root once per frame until it completes. Build has to come before Awake, and Tick does nothing
 * until Awake has run.
 */
#include "platform/bt/BehaviourTree.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace platform {

PLATFORM_COMPONENT(BehaviourTree) {
    type.Field("treePath", &BehaviourTree::treePath)
        .Field("treeText", &BehaviourTree::treeText)
        .Field("restartWhenComplete", &BehaviourTree::restartWhenComplete);
}

namespace {
// Gives a task's shared settings the scope in which they look up their variables; other kinds of
// field are left alone.
void SetScope(Task& task, const VariableScope* scope) {
    for (const FieldInfo& f : task.taskType().fields)
        if (f.type->kind == ValueKind::Shared) f.type->setScope(f.address(&task), scope);
}

/// An object setting named by path in the tree file (or a shared setting's constant).
void BindObject(const TreeAsset::ObjectBinding& b, SceneObject* object) {
    void* p = b.field->address(b.task);
    const ValueType& type = *b.field->type;
    // A plain reference is cleared when the object was not found; the other kinds go through bind,
    // even with null.
    if (type.kind == ValueKind::Ref && !object) type.clearRef(p);
    else type.bind(p, object, nullptr);
}
}  // namespace

void BehaviourTree::OnCreate() {
    scope_.tree = &variables_;
    scope_.world = &world();
    scope_.owner = DebugName();
}

void BehaviourTree::Build() {
    built_ = true;
    if (!asset_) {
        // An asset given through SetTree comes first, then treePath, then treeText.
        if (!treePath.empty()) asset_ = TreeAsset::Load(treePath);
        else if (!treeText.empty()) asset_ = TreeAsset::FromText(treeText, DebugName() + " (treeText)");
        else
            Log::Warning("{}: no tree set (treePath and treeText are empty); the tree does nothing",
                         DebugName());
    }
    if (!asset_) return;
    for (const auto& [name, value] : asset_->variables()) variables_.Declare(name, value);
    // Bindings point into the tasks they were made with, so old ones must go before a new tree is
    // made.
    bindings_.clear();
    root_ = asset_->Instantiate(bindings_);
    Visit([this](Task& t) {
        t.tree_ = this;
        SetScope(t, &scope_);
    });
}

void BehaviourTree::OnStart() {
    // Built at start, so that settings made in code after AddComponent count, and objects the
    // file names exist.
    if (!built_) Build();
    Awake();
}

void BehaviourTree::Awake() {
    awake_ = true;
    finished_ = false;
    if (!root_) return;
    // Objects named in the file are found now that the whole scene exists.
    for (const auto& b : bindings_) {
        SceneObject* object = world().Find(b.objectPath);
        if (!object)
            Log::Warning("{}: {}: no active scene object \"{}\" ({})", asset_->fileName(), b.where,
                         b.objectPath, DebugName());
        BindObject(b, object);
    }
    // Runs after all bindings are set, so OnAwake can already use the objects named in the file.
    Visit([](Task& t) { t.Guarded("awake", [&] { t.OnAwake(); }); });
}

void BehaviourTree::Tick() {
    if (!awake_ || !root_) return;
    if (finished_) {
        if (!restartWhenComplete) return;
        finished_ = false;
    }
    // Success and failure both end the run. A restart waits for the next Tick, so a tree that
    // completes at once still runs only once per call.
    if (Task::Run(*root_) != TaskStatus::Running) finished_ = true;
}

void BehaviourTree::OnFrame() { Tick(); }

void BehaviourTree::OnEnabled() {
    // Switched back on: the tree begins again from its root.
    finished_ = false;
}

void BehaviourTree::OnDisabled() { Stop(); }

void BehaviourTree::OnDestroyed() { Stop(); }

void BehaviourTree::Stop() {
    if (root_) Task::Abort(*root_);
    StopAllRoutines();
}

// The old tasks are aborted while they still exist, then freed. Before the start only the asset is
// kept and OnStart builds it; later the new tree is built and woken at once. A null asset makes
// Build fall back to treePath or treeText.
void BehaviourTree::SetTree(std::shared_ptr<const TreeAsset> asset) {
    Stop();
    root_.reset();
    asset_ = std::move(asset);
    built_ = false;
    if (awake_) {
        Build();
        Awake();
    }
}

Task* BehaviourTree::FindTask(const std::string& label) const {
    Task* found = nullptr;
    Visit([&](Task& t) {
        // The first match in Visit's order wins when labels repeat.
        if (!found && t.label() == label) found = &t;
    });
    return found;
}

void BehaviourTree::Visit(const std::function<void(Task&)>& f) const {
    if (!root_) return;
    std::vector<Task*> stack{root_.get()};
    while (!stack.empty()) {
        Task* t = stack.back();
        stack.pop_back();
        f(*t);
        // Pushed in reverse so that the first child is popped first: a root with children A and B,
        // where A has child C, is visited as root, A, C, B.
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(it->get());
    }
}

}  // namespace platform
