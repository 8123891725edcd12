#pragma once
// The leaf tasks every tree can use without game code: waiting, comparing and setting shared
// variables, logging, idling.

#include "platform/bt/Task.h"

#include <string>

namespace platform {

/// How a comparison task compares its variable with its value.
enum class Comparison {
    LessThan = 0,
    LessThanOrEqualTo,
    EqualTo,
    NotEqualTo,
    GreaterThanOrEqualTo,
    GreaterThan
};

/// Succeeds once `waitTime` seconds of scaled game time have passed since it started.
class Wait : public Task {
public:
    /// Seconds. [>= 0]
    SharedFloat waitTime = 1.0f;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    double startTime_ = 0;
};

/// Never ends by itself (a branch that just holds its place).
class Idle : public Task {
public:
    TaskStatus OnUpdate() override { return TaskStatus::Running; }
};

/// Success when `variable` equals `compareTo`.
class CompareSharedBool : public Task {
public:
    SharedBool variable;
    SharedBool compareTo;
    TaskStatus OnUpdate() override;
};

/// Success when `variable` `operation` `compareTo` holds.
class CompareSharedInt : public Task {
public:
    Comparison operation = Comparison::EqualTo;
    SharedInt variable;
    SharedInt compareTo;
    TaskStatus OnUpdate() override;
};

class CompareSharedFloat : public Task {
public:
    Comparison operation = Comparison::EqualTo;
    SharedFloat variable;
    SharedFloat compareTo;
    TaskStatus OnUpdate() override;
};

/// Success when `variable` holds a live transform.
class HasTransform : public Task {
public:
    SharedTransform variable;
    TaskStatus OnUpdate() override;
};

/// Writes `value` into the variable `variable` is bound to, then succeeds.
template <class T>
class SetShared : public Task {
public:
    SharedVariable<T> variable;
    SharedVariable<T> value;
    TaskStatus OnUpdate() override {
        variable.SetValue(value.Value());
        return TaskStatus::Success;
    }
};
class SetSharedBool : public SetShared<bool> {};
class SetSharedInt : public SetShared<int> {};
class SetSharedFloat : public SetShared<float> {};
class SetSharedString : public SetShared<std::string> {};
class SetSharedVector3 : public SetShared<Vector3> {};
class SetSharedTransform : public SetShared<Ref<Transform>> {};

/// Writes `text` to the log (as an error with `logError`), then succeeds.
class LogText : public Task {
public:
    SharedString text;
    bool logError = false;
    TaskStatus OnUpdate() override;
};

}  // namespace platform

PLATFORM_ENUM(platform::Comparison, {"LessThan", 0}, {"LessThanOrEqualTo", 1}, {"EqualTo", 2},
              {"NotEqualTo", 3}, {"GreaterThanOrEqualTo", 4}, {"GreaterThan", 5});
