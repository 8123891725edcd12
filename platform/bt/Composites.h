#pragma once
// The composites and decorators trees are built from. A composite runs its children in order;
// a decorator has exactly one child and changes what it returns or how often it runs.
//
// A reactive sequence or selector looks at its earlier children again on every tick, so a
// condition that changes switches branch at once (the branch that was running is ended).

#include "platform/bt/Task.h"

#include <cstddef>
#include <vector>

namespace platform {

/// Runs children in order until one fails (failure) or all succeed (success).
class Sequence : public Task {
public:
    /// Re-check earlier children every tick; one that no longer succeeds stops the running one.
    bool reactive = false;
    void OnStart() override { current_ = 0; }
    TaskStatus OnUpdate() override;

private:
    std::size_t current_ = 0;
};

/// Runs children in order until one succeeds (success) or all fail (failure).
class Selector : public Task {
public:
    /// Re-check earlier children every tick; one that no longer fails takes over from the running one.
    bool reactive = false;
    void OnStart() override { current_ = 0; }
    TaskStatus OnUpdate() override;

private:
    std::size_t current_ = 0;
};

/// Runs every child each tick: fails as soon as one fails, succeeds when all have succeeded
/// (or when the first one succeeds with `succeedOnOne`).
class Parallel : public Task {
public:
    bool succeedOnOne = false;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    std::vector<bool> done_;
};

/// Runs its child `count` times, or forever; at most one run of the child ends per tick, so a
/// child that finishes at once cannot hold the frame.
class Repeater : public Task {
public:
    /// Runs to make. [>= 1; ignored with repeatForever]
    int count = 1;
    bool repeatForever = false;
    /// Stop (with failure) the first time the child fails.
    bool endOnFailure = false;
    void OnStart() override { runs_ = 0; }
    TaskStatus OnUpdate() override;
    int runs() const { return runs_; }

private:
    int runs_ = 0;
};

/// Success becomes failure and failure success.
class Inverter : public Task {
public:
    TaskStatus OnUpdate() override;
};

/// Runs its child again (once per tick) until it succeeds.
class UntilSuccess : public Task {
public:
    TaskStatus OnUpdate() override;
};

/// Runs its child again (once per tick) until it fails; then succeeds.
class UntilFailure : public Task {
public:
    TaskStatus OnUpdate() override;
};

}  // namespace platform
