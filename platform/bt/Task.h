#pragma once
// Tasks of behaviour trees. A tree is a hierarchy of tasks: composites (sequence, selector...)
// that run their children, and leaves (actions and conditions) written by the game.
//
// The contract every task follows:
//   OnAwake  once, when the tree is set up on its object (the owner can be reached);
//   OnStart  each time the task begins to run;
//   OnUpdate each tick while it runs: success, failure or running;
//   OnEnd    whenever it stops running, for any reason (done, aborted, tree switched off);
//   OnReset  puts its settings back to their defaults.
//
// A game task registers itself by name from its own file, with the settings tree files may set:
//   PLATFORM_TASK(MySeek) {
//       type.Field("speed", &MySeek::speed);
//       type.Field("targetTransform", &MySeek::targetTransform);
//   }

#include "platform/bt/Variable.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class BehaviourTree;
class SceneObject;
class Transform;
class World;
class Task;

enum class TaskStatus { Inactive, Failure, Success, Running };
const char* TaskStatusName(TaskStatus status);

/// What the runtime knows of a task type.
struct TaskTypeInfo {
    std::string name;
    std::function<std::unique_ptr<Task>()> make;
    /// The settings tree files may set, in the core reflection's terms (address: of a Task*).
    std::vector<FieldInfo> fields;
    /// How many children tree files must give (0 and 0 for leaves).
    int minChildren = 0;
    int maxChildren = 0;

    const FieldInfo* FindField(const std::string& fieldName) const;
};

namespace tasks {
/// The registered task type of that name ("Selector", "MySeek"), or nullptr.
const TaskTypeInfo* FindType(const std::string& name);
std::vector<const TaskTypeInfo*> AllTypes();
void AddType(TaskTypeInfo info);
}  // namespace tasks

class Task {
public:
    Task() = default;
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
    virtual void OnEnd() {}
    /// Restores every declared setting to the value a new task of this type has.
    virtual void OnReset();

    /// The tree's object, its transform and its world; valid from OnAwake on.
    SceneObject& sceneObject() const;
    Transform& transform() const;
    World& world() const;
    BehaviourTree& tree() const;
    template <class T>
    T* GetComponent() const;

    /// Starts a routine owned by the tree, stopped with the tree's StopAllTaskRoutines.
    RoutineHandle StartRoutine(Routine routine, std::string name = "task");

    const TaskTypeInfo& taskType() const { return *type_; }
    /// The node's name in the tree file (its type name when the file gives none).
    const std::string& label() const { return label_; }
    /// Result of the last tick, Inactive before the first one.
    TaskStatus status() const { return status_; }
    /// Between OnStart and OnEnd.
    bool isRunning() const { return running_; }
    const std::vector<std::unique_ptr<Task>>& children() const { return children_; }
    /// "Rival: BehaviourTree/Selector/MySeek" for messages.
    std::string DebugPath() const;

    /// Ticks `task` once: starts it if it is not running, updates it, ends it when it is done.
    static TaskStatus Run(Task& task);
    /// Stops `task` and everything running below it (deepest first), calling their OnEnd.
    static void Abort(Task& task);

protected:
    std::vector<std::unique_ptr<Task>>& mutableChildren() { return children_; }

private:
    friend class BehaviourTree;
    friend class TreeAsset;
    /// Runs one moment of the task; an error is logged with the task's path and fails the task.
    void Guarded(const char* moment, const std::function<void()>& f);

    const TaskTypeInfo* type_ = nullptr;
    BehaviourTree* tree_ = nullptr;
    Task* parent_ = nullptr;
    std::string label_;
    std::vector<std::unique_ptr<Task>> children_;
    TaskStatus status_ = TaskStatus::Inactive;
    bool running_ = false;
};

/// What a tree file may set on a task: plain values, refs to scene objects (by path), layer
/// masks, enumerations and shared variables of those.
template <class F>
constexpr bool IsTaskValue = std::is_same_v<F, bool> || std::is_same_v<F, int> || std::is_same_v<F, float> ||
                             std::is_same_v<F, std::string> || std::is_same_v<F, Vector3> ||
                             std::is_same_v<F, Ref<SceneObject>> || std::is_same_v<F, Ref<Transform>>;
template <class F>
constexpr bool IsTaskSetting() {
    if constexpr (SharedSetting<F>) return IsTaskValue<typename F::Held>;
    else return IsTaskValue<F> || std::is_enum_v<F> || std::is_same_v<F, LayerMaskField>;
}

/// What a PLATFORM_TASK block uses to declare, through the core reflection, the settings tree
/// files may set.
template <class T>
class TaskBuilder {
public:
    explicit TaskBuilder(TaskTypeInfo& info) : info_(info) {}

    template <class F, class C>
    TaskBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        static_assert(IsTaskSetting<F>(),
                      "task settings: bool, int, float, text, Vector3, refs, layer masks, "
                      "enums or shared variables of those");
        info_.fields.push_back({std::move(name), &ValueTypeOf<F>(), [member](void* task) -> void* {
                                    return &(static_cast<T*>(static_cast<Task*>(task))->*member);
                                }});
        return *this;
    }
    /// How many children the task takes in tree files (composites and decorators).
    TaskBuilder& Children(int minCount, int maxCount) {
        info_.minChildren = minCount;
        info_.maxChildren = maxCount;
        return *this;
    }

private:
    TaskTypeInfo& info_;
};

template <class T>
bool RegisterTask(std::string name, void (*declare)(TaskBuilder<T>&)) {
    static_assert(std::is_base_of_v<Task, T>, "tasks derive from platform::Task");
    TaskTypeInfo info;
    info.name = std::move(name);
    info.make = [] { return std::unique_ptr<Task>(new T()); };
    TaskBuilder<T> builder(info);
    declare(builder);
    tasks::AddType(std::move(info));
    return true;
}

template <class T>
T* Task::GetComponent() const {
    return sceneObject().template GetComponent<T>();
}

}  // namespace platform

#define PLATFORM_TASK_IMPL(T, NAME, id)                                                                 \
    static void id(::platform::TaskBuilder<T>& type);                                                   \
    [[maybe_unused]] static const bool PLATFORM_CAT(id, Done) = ::platform::RegisterTask<T>(NAME, &id); \
    static void id([[maybe_unused]] ::platform::TaskBuilder<T>& type)
/// Registers a task type under its class name for tree files; the block declares its settings.
#define PLATFORM_TASK(T) \
    PLATFORM_TASK_IMPL(T, ::platform::ShortTypeName(typeid(T)), PLATFORM_CAT(platformTask, __COUNTER__))
/// The same under an explicit name.
#define PLATFORM_TASK_NAMED(T, NAME) PLATFORM_TASK_IMPL(T, NAME, PLATFORM_CAT(platformTask, __COUNTER__))
