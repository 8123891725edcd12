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

/// A layer mask setting: tree files give a list of layer names or a number.
struct LayerMaskField {
    std::uint32_t value = 0;
};

/// What a task setting holds, so tree files can set it and OnReset can restore it.
enum class TaskFieldKind {
    Bool, Int, Float, String, Vector3, Object, Transform, LayerMask, Enum,
    SharedBool, SharedInt, SharedFloat, SharedString, SharedVector3, SharedObject, SharedTransform
};

struct TaskField {
    std::string name;
    TaskFieldKind kind = TaskFieldKind::Int;
    /// Address of the setting inside a task of the owning type.
    std::function<void*(Task&)> address;
    // Enumerations: names and values, read and written as int.
    std::vector<std::pair<std::string, int>> enumValues;
    std::function<int(const void*)> getEnum;
    std::function<void(void*, int)> setEnum;
};

/// What the runtime knows of a task type.
struct TaskTypeInfo {
    std::string name;
    std::function<std::unique_ptr<Task>()> make;
    std::vector<TaskField> fields;
    /// How many children tree files must give (0 and 0 for leaves).
    int minChildren = 0;
    int maxChildren = 0;

    const TaskField* FindField(const std::string& fieldName) const;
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

/// What a PLATFORM_TASK block uses to declare the settings tree files may set.
template <class T>
class TaskTypeBuilder {
public:
    explicit TaskTypeBuilder(TaskTypeInfo& info) : info_(info) {}

    template <class F, class C>
    TaskTypeBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        TaskField f;
        f.name = std::move(name);
        f.kind = KindOf<F>();
        f.address = [member](Task& t) -> void* { return &(static_cast<T&>(t).*member); };
        if constexpr (std::is_enum_v<F>) {
            f.enumValues = EnumNames<F>::Values();
            f.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const F*>(p)); };
            f.setEnum = [](void* p, int v) { *static_cast<F*>(p) = static_cast<F>(v); };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }
    /// How many children the task takes in tree files (composites and decorators).
    TaskTypeBuilder& Children(int minCount, int maxCount) {
        info_.minChildren = minCount;
        info_.maxChildren = maxCount;
        return *this;
    }

private:
    template <class F>
    static constexpr TaskFieldKind KindOf() {
        if constexpr (std::is_same_v<F, bool>) return TaskFieldKind::Bool;
        else if constexpr (std::is_enum_v<F>) return TaskFieldKind::Enum;
        else if constexpr (std::is_same_v<F, int>) return TaskFieldKind::Int;
        else if constexpr (std::is_same_v<F, float>) return TaskFieldKind::Float;
        else if constexpr (std::is_same_v<F, std::string>) return TaskFieldKind::String;
        else if constexpr (std::is_same_v<F, Vector3>) return TaskFieldKind::Vector3;
        else if constexpr (std::is_same_v<F, Ref<SceneObject>>) return TaskFieldKind::Object;
        else if constexpr (std::is_same_v<F, Ref<Transform>>) return TaskFieldKind::Transform;
        else if constexpr (std::is_same_v<F, LayerMaskField>) return TaskFieldKind::LayerMask;
        else if constexpr (std::is_same_v<F, SharedBool>) return TaskFieldKind::SharedBool;
        else if constexpr (std::is_same_v<F, SharedInt>) return TaskFieldKind::SharedInt;
        else if constexpr (std::is_same_v<F, SharedFloat>) return TaskFieldKind::SharedFloat;
        else if constexpr (std::is_same_v<F, SharedString>) return TaskFieldKind::SharedString;
        else if constexpr (std::is_same_v<F, SharedVector3>) return TaskFieldKind::SharedVector3;
        else if constexpr (std::is_same_v<F, SharedObject>) return TaskFieldKind::SharedObject;
        else {
            static_assert(std::is_same_v<F, SharedTransform>, "task settings: bool, int, float, text, Vector3, "
                                                              "refs, layer masks, enums or shared variables");
            return TaskFieldKind::SharedTransform;
        }
    }
    TaskTypeInfo& info_;
};

template <class T>
bool RegisterTask(std::string name, void (*declare)(TaskTypeBuilder<T>&)) {
    static_assert(std::is_base_of_v<Task, T>, "tasks derive from platform::Task");
    TaskTypeInfo info;
    info.name = std::move(name);
    info.make = [] { return std::unique_ptr<Task>(new T()); };
    TaskTypeBuilder<T> builder(info);
    declare(builder);
    tasks::AddType(std::move(info));
    return true;
}

template <class T>
T* Task::GetComponent() const {
    return sceneObject().template GetComponent<T>();
}

}  // namespace platform

#define PLATFORM_TASK_IMPL(T, NAME, id)                                                                \
    static void id(::platform::TaskTypeBuilder<T>& type);                                              \
    [[maybe_unused]] static const bool PLATFORM_CAT(id, Done) = ::platform::RegisterTask<T>(NAME, &id); \
    static void id([[maybe_unused]] ::platform::TaskTypeBuilder<T>& type)
/// Registers a task type under its class name for tree files; the block declares its settings.
#define PLATFORM_TASK(T) \
    PLATFORM_TASK_IMPL(T, ::platform::ShortTypeName(typeid(T)), PLATFORM_CAT(platformTask, __COUNTER__))
/// The same under an explicit name.
#define PLATFORM_TASK_NAMED(T, NAME) PLATFORM_TASK_IMPL(T, NAME, PLATFORM_CAT(platformTask, __COUNTER__))
