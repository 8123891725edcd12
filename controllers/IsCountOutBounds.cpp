/*
 * Answers a tree's question about a carrier's load afresh on each update, resolving the target and
 * then its BaseController, and returns the same Failure for a target it can't resolve as for a
 * deck at or under the bound.
 */
#include "controllers/IsCountOutBounds.h"

#include "controllers/BaseController.h"
#include "platform/core/SceneObject.h"

using namespace platform;
using Tovrin::IsCountOutBounds;

PLATFORM_ENUM(Tovrin::IsCountOutBounds::Operation, {"LessThan", 0}, {"LessThanOrEqualTo", 1}, {"EqualTo", 2},
              {"NotEqualTo", 3}, {"GreaterThanOrEqualTo", 4}, {"GreaterThan", 5});

PLATFORM_TASK(IsCountOutBounds) {
    type.Field("operation", &IsCountOutBounds::operation);
    type.Field("integer1", &IsCountOutBounds::integer1);
    type.Field("target", &IsCountOutBounds::target);
}

namespace Tovrin {

TaskStatus IsCountOutBounds::OnUpdate() {
    const Ref<Transform> who = target.Value();
    // A tree that binds no carrier (or one that is gone) asks about nothing: the answer is no.
    if (!who) return TaskStatus::Failure;
    const auto* carrier = who->sceneObject().GetComponent<BaseController>();
    if (!carrier) return TaskStatus::Failure;
    // With integer1 at 5, a deck of 5 fails and one of 6 succeeds.
    return carrier->GetDeckCount() > integer1.Value() ? TaskStatus::Success : TaskStatus::Failure;
}

void IsCountOutBounds::OnReset() {
    operation = Operation::LessThan;
    integer1.SetConstant(0);
}

}  // namespace Tovrin
