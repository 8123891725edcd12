#include "platform/bt/Task.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/core/Log.h"

#include <map>

namespace platform {

namespace {
std::map<std::string, TaskTypeInfo, std::less<>>& Registry() {
    static std::map<std::string, TaskTypeInfo, std::less<>> registry;
    return registry;
}

template <class T>
void CopyAs(void* to, const void* from) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
}
template <class T>
void CopyShared(void* to, const void* from) {
    static_cast<SharedVariable<T>*>(to)->CopySetting(*static_cast<const SharedVariable<T>*>(from));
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

const TaskField* TaskTypeInfo::FindField(const std::string& fieldName) const {
    for (const TaskField& f : fields)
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
    if (Registry().count(name)) Log::Warning("behaviour tree: task type '{}' registered twice; the last one wins", name);
    Registry()[name] = std::move(info);
}
}  // namespace tasks

Task::~Task() = default;

SceneObject& Task::sceneObject() const { return tree().sceneObject(); }
Transform& Task::transform() const { return tree().transform(); }
World& Task::world() const { return tree().world(); }
BehaviourTree& Task::tree() const {
    if (!tree_) throw MissingReference("behaviour tree of task " + label_);
    return *tree_;
}

RoutineHandle Task::StartRoutine(Routine routine, std::string name) {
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
    for (const TaskField& f : type_->fields) {
        void* to = f.address(*this);
        const void* from = f.address(*fresh);
        switch (f.kind) {
            case TaskFieldKind::Bool: CopyAs<bool>(to, from); break;
            case TaskFieldKind::Int: CopyAs<int>(to, from); break;
            case TaskFieldKind::Float: CopyAs<float>(to, from); break;
            case TaskFieldKind::String: CopyAs<std::string>(to, from); break;
            case TaskFieldKind::Vector3: CopyAs<Vector3>(to, from); break;
            case TaskFieldKind::Object: CopyAs<Ref<SceneObject>>(to, from); break;
            case TaskFieldKind::Transform: CopyAs<Ref<Transform>>(to, from); break;
            case TaskFieldKind::LayerMask: CopyAs<LayerMaskField>(to, from); break;
            case TaskFieldKind::Enum: f.setEnum(to, f.getEnum(from)); break;
            case TaskFieldKind::SharedBool: CopyShared<bool>(to, from); break;
            case TaskFieldKind::SharedInt: CopyShared<int>(to, from); break;
            case TaskFieldKind::SharedFloat: CopyShared<float>(to, from); break;
            case TaskFieldKind::SharedString: CopyShared<std::string>(to, from); break;
            case TaskFieldKind::SharedVector3: CopyShared<Vector3>(to, from); break;
            case TaskFieldKind::SharedObject: CopyShared<Ref<SceneObject>>(to, from); break;
            case TaskFieldKind::SharedTransform: CopyShared<Ref<Transform>>(to, from); break;
        }
    }
}

void Task::Guarded(const char* moment, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // A task touching a destroyed object is faulty level data: it fails, the tree goes on.
        Log::Error("{}: {} failed: {}", DebugPath(), moment, e.what());
        status_ = TaskStatus::Failure;
    }
}

TaskStatus Task::Run(Task& task) {
    if (!task.running_) {
        task.running_ = true;
        task.status_ = TaskStatus::Running;
        task.Guarded("start", [&] { task.OnStart(); });
        if (task.status_ == TaskStatus::Failure) {
            task.running_ = false;
            task.Guarded("end", [&] { task.OnEnd(); });
            task.status_ = TaskStatus::Failure;
            return TaskStatus::Failure;
        }
    }
    TaskStatus result = TaskStatus::Failure;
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
    task.status_ = result;
    return result;
}

void Task::Abort(Task& task) {
    if (!task.running_) return;
    for (auto& child : task.children_) Abort(*child);
    task.running_ = false;
    task.Guarded("end", [&] { task.OnEnd(); });
    task.status_ = TaskStatus::Inactive;
}

}  // namespace platform
