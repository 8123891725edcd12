#pragma once
// PlayerController: a rigid-body character moved by velocity that turns toward where it runs, and
// can be thrown back from a point, taking control from its agent and tree until handed back.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class BehaviourTree;
class NavAgent;
class RigidBody;
}  // namespace platform

class PlayerController : public platform::Component {
public:
    enum class Mode { Force = 0, Velocity = 1, Transform = 2 };

    /// Test mode: the "Horizontal" and "Vertical" axes set the velocity every frame.
    bool test = false;
    Mode mode = Mode::Force;
    /// Units per second.
    float speed = 2;
    /// Turning rate: each physics step turns by (step time x rotate) of the way.
    float rotate = 5;
    /// The character turns only while timer < delay.
    float delay = 2;
    float timer = 0;
    float duration = 3;
    bool isMove = false;
    float navspeed = 0;
    bool isDown = false;
    platform::Ref<platform::NavAgent> agent;
    platform::Ref<platform::BehaviourTree> bt;

    /// Velocity (direct.x x speed, 0, direct.y x speed).
    void Move(const platform::Vector2& direct);
    /// Throws the character away from `origin` (an impulse of 35, tilted 30 degrees about world x).
    void ForceRepal(const platform::Vector3& origin);
    /// Ends a knock-back: turning resumes. The agent and tree stay as they are.
    void GetControll();
    bool IsForceMove() const { return isForceMove; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    platform::Ref<platform::RigidBody> rgbody;
    platform::Vector3 curStep{0};
    bool isForceMove = false;
};
