#pragma once
// IsCountOutBounds: a tree condition that asks whether a deck carrier holds more items than a
// bound, so a computer carrier goes to deliver once its deck is full enough.

#include "platform/bt/Task.h"
#include "platform/bt/Variable.h"

namespace Tovrin {

class IsCountOutBounds : public platform::Task {
public:
    enum class Operation {
        LessThan = 0,
        LessThanOrEqualTo = 1,
        EqualTo = 2,
        NotEqualTo = 3,
        GreaterThanOrEqualTo = 4,
        GreaterThan = 5
    };

    /// Kept for tree files; the test is "more than integer1" whatever it holds.
    Operation operation = Operation::LessThan;
    /// The bound.
    platform::SharedInt integer1;
    /// The carrier whose items are counted.
    platform::SharedTransform target;

    /// Success when the target's deck holds strictly more than integer1; failure otherwise, and
    /// when the target is empty or carries no deck.
    platform::TaskStatus OnUpdate() override;
    void OnReset() override;
};

}  // namespace Tovrin
