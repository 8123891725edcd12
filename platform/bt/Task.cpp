/*
 * Keeps the registry of task types and drives the life cycle of every task. Run starts a task if
 * needed, updates it and ends it when it finishes, while Abort ends a running branch early; both
 * call the task's own methods through Guarded, so an error becomes a failure instead of leaving
 * the tick. Composites call Run on their children, which carries a tick down the tree.
 */
#include "platform/bt/Task.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/core/Log.h"

#include <map>

namespace platform {

namespace {
std::map<std::string, TaskTypeInfo, std::less<>>& Registry() {
    // Built on first use, so task files can register from their static initialisers in any order.
    static std::map<std::string, TaskTypeInfo, std::less<>> registry;
    return registry;
}

}  // namespace

const char* TaskStatusName(TaskStatus status) {
    switch (status) {
        case TaskStatus::Failure: return "failure";
        case TaskStatus::Success: return "success";
        case TaskStatus::Running: return "running";
        case TaskStatus::Inactive: break;
    }
    return "inactive";
}

const FieldInfo* TaskTypeInfo::FindField(const std::string& fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

namespace tasks {
const TaskTypeInfo* FindType(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}
std::vector<const TaskTypeInfo*> AllTypes() {
    std::vector<const TaskTypeInfo*> out;
    for (const auto& [name, info] : Registry()) out.push_back(&info);
    return out;
}
void AddType(TaskTypeInfo info) {
    const std::string name = info.name;
    if (Registry().count(name))
        Log::Warning("behaviour tree: task type '{}' registered twice; the last one wins", name);
    // Assigning over an existing entry keeps its address, so pointers handed out by FindType stay
    // valid but show the new type.
    Registry()[name] = std::move(info);
}
}  // namespace tasks

Task::~Task() = default;

SceneObject& Task::sceneObject() const { return tree().sceneObject(); }
Transform& Task::transform() const { return tree().transform(); }
World& Task::world() const { return tree().world(); }
BehaviourTree& Task::tree() const {
    // The other owner accessors go through here, so they throw too before the task has a tree.
    if (!tree_) throw MissingReference("behaviour tree of task " + label_);
    return *tree_;
}

RoutineHandle Task::StartRoutine(Routine routine, std::string name) {
    // The tree owns the routine; neither Run nor Abort stops it when this task ends.
    return tree().StartRoutine(std::move(routine), std::move(name));
}

std::string Task::DebugPath() const {
    std::string path = label_;
    for (const Task* p = parent_; p; p = p->parent_) path = p->label_ + "/" + path;
    return (tree_ ? tree_->DebugName() + "/" : std::string()) + path;
}

void Task::OnReset() {
    if (!type_ || !type_->make) return;
    const std::unique_ptr<Task> fresh = type_->make();
    // Copies only declared settings from a new instance into this one; other members keep their
    // values. Both addresses are taken from Task pointers, as the field accessors require.
    for (const FieldInfo& f : type_->fields) f.type->copy(f.address(this), f.address(fresh.get()));
}

void Task::Guarded(const char* moment, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // A task touching a destroyed object is faulty level data: it fails, the tree goes on.
        Log::Error("{}: {} failed: {}", DebugPath(), moment, e.what());
        // Run reads this status after the call to learn that the start or update threw.
        status_ = TaskStatus::Failure;
    }
}

TaskStatus Task::Run(Task& task) {
    if (!task.running_) {
        task.running_ = true;
        task.status_ = TaskStatus::Running;
        task.Guarded("start", [&] { task.OnStart(); });
        if (task.status_ == TaskStatus::Failure) {
            // Cleared before OnEnd, so an Abort reached from there returns at once instead of
            // ending the task twice.
            task.running_ = false;
            task.Guarded("end", [&] { task.OnEnd(); });
            task.status_ = TaskStatus::Failure;
            return TaskStatus::Failure;
        }
    }
    // Stays Failure if OnUpdate throws before giving a result.
    TaskStatus result = TaskStatus::Failure;
    // A task that has just started is updated in the same tick.
    task.status_ = TaskStatus::Running;
    task.Guarded("update", [&] { result = task.OnUpdate(); });
    if (task.status_ == TaskStatus::Failure) result = TaskStatus::Failure;
    if (result == TaskStatus::Inactive) result = TaskStatus::Failure;
    if (result != TaskStatus::Running) {
        // Children a composite left running when it finished are ended with it.
        for (auto& child : task.children_) Abort(*child);
        task.running_ = false;
        task.Guarded("end", [&] { task.OnEnd(); });
    }
    // Set after OnEnd, so an error there is logged but does not change the result of the update.
    task.status_ = result;
    return result;
}

void Task::Abort(Task& task) {
    if (!task.running_) return;
    // Children end first, while their parent still counts as running.
    for (auto& child : task.children_) Abort(*child);
    task.running_ = false;
    task.Guarded("end", [&] { task.OnEnd(); });
    task.status_ = TaskStatus::Inactive;
}

}  // namespace platform
