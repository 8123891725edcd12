/*
 * Registers the built-in leaf tasks with the settings tree files may give them, and does their
 * per-tick work. Registration happens during static initialisation, through the PLATFORM_TASK
 * blocks. Wait keeps its start time between ticks and Idle never finishes; the other tasks end in
 * a single update, the comparisons by turning their test into success or failure.
 */
#include "platform/bt/BuiltinTasks.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

PLATFORM_TASK(Wait) { type.Field("waitTime", &Wait::waitTime); }
PLATFORM_TASK(Idle) {}
PLATFORM_TASK(CompareSharedBool) {
    type.Field("variable", &CompareSharedBool::variable).Field("compareTo", &CompareSharedBool::compareTo);
}
PLATFORM_TASK(CompareSharedInt) {
    type.Field("operation", &CompareSharedInt::operation)
        .Field("variable", &CompareSharedInt::variable)
        .Field("compareTo", &CompareSharedInt::compareTo);
}
PLATFORM_TASK(CompareSharedFloat) {
    type.Field("operation", &CompareSharedFloat::operation)
        .Field("variable", &CompareSharedFloat::variable)
        .Field("compareTo", &CompareSharedFloat::compareTo);
}
PLATFORM_TASK(HasTransform) { type.Field("variable", &HasTransform::variable); }

// Each use registers one setter type with the same two settings.
#define PLATFORM_SET_TASK(T) \
    PLATFORM_TASK(T) { type.Field("variable", &T::variable).Field("value", &T::value); }
PLATFORM_SET_TASK(SetSharedBool)
PLATFORM_SET_TASK(SetSharedInt)
PLATFORM_SET_TASK(SetSharedFloat)
PLATFORM_SET_TASK(SetSharedString)
PLATFORM_SET_TASK(SetSharedVector3)
PLATFORM_SET_TASK(SetSharedTransform)
#undef PLATFORM_SET_TASK

PLATFORM_TASK_NAMED(LogText, "Log") {
    // Tree files name this task "Log", not by its class name.
    type.Field("text", &LogText::text).Field("logError", &LogText::logError);
}

namespace {
template <class T>
bool Compare(Comparison op, T a, T b) {
    switch (op) {
        case Comparison::LessThan: return a < b;
        case Comparison::LessThanOrEqualTo: return a <= b;
        case Comparison::EqualTo: return a == b;
        case Comparison::NotEqualTo: return a != b;
        case Comparison::GreaterThanOrEqualTo: return a >= b;
        case Comparison::GreaterThan: return a > b;
    }
    // Reached only when `op` holds a number outside the enumeration; the comparison then counts as
    // not holding.
    return false;
}
TaskStatus Result(bool ok) { return ok ? TaskStatus::Success : TaskStatus::Failure; }
}  // namespace

void Wait::OnStart() { startTime_ = world().time.time; }

TaskStatus Wait::OnUpdate() {
    // With a start at 10.0 and a waitTime of 1.0, time 10.5 gives Running and 11.0 gives Success.
    // The setting is read again on each tick, so changing a bound variable changes a wait in
    // progress.
    return world().time.time - startTime_ >= waitTime.Value() ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus CompareSharedBool::OnUpdate() { return Result(variable.Value() == compareTo.Value()); }
TaskStatus CompareSharedInt::OnUpdate() {
    return Result(Compare(operation, variable.Value(), compareTo.Value()));
}
TaskStatus CompareSharedFloat::OnUpdate() {
    // Equality is exact here, with no tolerance for rounding.
    return Result(Compare(operation, variable.Value(), compareTo.Value()));
}
TaskStatus HasTransform::OnUpdate() { return Result(static_cast<bool>(variable.Value())); }

TaskStatus LogText::OnUpdate() {
    // The text goes in as an argument, not as the format string, so braces in it are not read as
    // placeholders.
    if (logError) Log::Error("{}", text.Value());
    else Log::Info("{}", text.Value());
    return TaskStatus::Success;
}

}  // namespace platform
