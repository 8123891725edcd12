/*
 * Decides which children run on a tick and what their results mean for the parent. Children are
 * ticked through Run, which never returns Inactive, so only success, failure and running need
 * telling apart. Progress kept between ticks is reset in OnStart, and children still running when
 * their parent finishes are ended by Run.
 */
#include "platform/bt/Composites.h"

namespace platform {

PLATFORM_TASK(Sequence) { type.Field("reactive", &Sequence::reactive).Children(1, 1 << 20); }
PLATFORM_TASK(Selector) { type.Field("reactive", &Selector::reactive).Children(1, 1 << 20); }
PLATFORM_TASK(Parallel) { type.Field("succeedOnOne", &Parallel::succeedOnOne).Children(1, 1 << 20); }
PLATFORM_TASK(Repeater) {
    type.Field("count", &Repeater::count)
        .Field("repeatForever", &Repeater::repeatForever)
        .Field("endOnFailure", &Repeater::endOnFailure)
        .Children(1, 1);
}
PLATFORM_TASK(Inverter) { type.Children(1, 1); }
PLATFORM_TASK(UntilSuccess) { type.Children(1, 1); }
PLATFORM_TASK(UntilFailure) { type.Children(1, 1); }

TaskStatus Sequence::OnUpdate() {
    const auto& kids = children();
    for (std::size_t i = reactive ? 0 : current_; i < kids.size(); ++i) {
        const TaskStatus s = Run(*kids[i]);
        if (s == TaskStatus::Success) continue;
        // With `reactive`, child 0 may fail while child 2 was running: i is 0 and current_ is 2,
        // so child 2 is ended before current_ moves back. Without it the loop starts at current_
        // and this never applies.
        if (i < current_) Abort(*kids[current_]);
        current_ = i;
        return s;
    }
    return TaskStatus::Success;
}

TaskStatus Selector::OnUpdate() {
    const auto& kids = children();
    for (std::size_t i = reactive ? 0 : current_; i < kids.size(); ++i) {
        const TaskStatus s = Run(*kids[i]);
        if (s == TaskStatus::Failure) continue;
        // The earlier child has taken over by succeeding or running, so the later one must get its
        // OnEnd.
        if (i < current_) Abort(*kids[current_]);
        current_ = i;
        return s;
    }
    return TaskStatus::Failure;
}

void Parallel::OnStart() { done_.assign(children().size(), false); }

TaskStatus Parallel::OnUpdate() {
    const auto& kids = children();
    bool all = true;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        // A child that has succeeded is skipped, since Run would start it afresh.
        if (done_[i]) continue;
        const TaskStatus s = Run(*kids[i]);
        if (s == TaskStatus::Failure) return TaskStatus::Failure;  // Run ends the others
        if (s == TaskStatus::Success) {
            done_[i] = true;
            if (succeedOnOne) return TaskStatus::Success;
        } else {
            all = false;
        }
    }
    return all ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus Repeater::OnUpdate() {
    const TaskStatus s = Run(*children().front());
    if (s == TaskStatus::Running) return s;
    ++runs_;
    // Tested before the count, so a failing last run still ends in failure; without endOnFailure
    // failed runs count like successful ones.
    if (s == TaskStatus::Failure && endOnFailure) return TaskStatus::Failure;
    // With a count of 3, the first two finished runs return Running and the third Success.
    if (!repeatForever && runs_ >= count) return TaskStatus::Success;
    return TaskStatus::Running;
}

TaskStatus Inverter::OnUpdate() {
    const TaskStatus s = Run(*children().front());
    if (s == TaskStatus::Success) return TaskStatus::Failure;
    if (s == TaskStatus::Failure) return TaskStatus::Success;
    return s;
}

TaskStatus UntilSuccess::OnUpdate() {
    return Run(*children().front()) == TaskStatus::Success ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus UntilFailure::OnUpdate() {
    return Run(*children().front()) == TaskStatus::Failure ? TaskStatus::Success : TaskStatus::Running;
}

}  // namespace platform
