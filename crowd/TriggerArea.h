#pragma once
// A math pad on the ground: a leader running over it adds, subtracts, multiplies or divides its
// crowd. A pad with a use limit sinks when used up and comes up again at another of its spots.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <vector>

namespace platform {
class BoxCollider;
}

enum class OperationType { Add = 0, Subtract = 1, Multiply = 2, divide = 3, Popout = 4, None = 5 };

class TriggerArea : public platform::Component {
public:
    OperationType type = OperationType::Add;
    /// The operand.
    int num = 1;
    /// Uses before the pad sinks; -1: no limit.
    int total = 1;
    /// Spots the pad may come up at (x and z used); the last one is never drawn.
    std::vector<platform::Vector3> randPos;
    /// Seconds a used-up pad stays sunk.
    float coolDuration = 10;

    /// A leader ran over the pad: its team, and how many followers it gained (below 0: lost).
    platform::Event<int, int> OnUsed;
    /// The pad came up again at a spot after it had sunk.
    platform::Event<> OnRise;

    /// Brings the pad up at another spot.
    void Show();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerBegin(platform::Collider& other) override;

private:
    void Sink();

    int current = 0;
    platform::Ref<platform::BoxCollider> box;
    int curPos = 0;
    float timer = 0;
    bool sunk = false;
};
