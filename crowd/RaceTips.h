#pragma once
// The first race teaches: once the player's crowd first holds a good, "Your crowd grabs goods!"
// shows for a moment, then "Bring them to your car!" until the first good lands in the car. Later
// races (and levels) never show them again.

#include "platform/core/Component.h"

class PlayerSignController;
class CollectorArea;

class RaceTips : public platform::Component {
public:
    /// The player's leader, whose crowd is watched.
    platform::Ref<PlayerSignController> leader;
    /// The player's car; its first score ends the second tip.
    platform::Ref<CollectorArea> car;
    /// The first tip (the crowd grabs goods) and the second (bring them to the car).
    platform::Ref<platform::SceneObject> grabTip;
    platform::Ref<platform::SceneObject> carTip;
    /// Seconds the first tip shows; the second shows at most twice as long. [> 0]
    float showFor = 2.5f;

    void OnStart() override;
    void OnFrame() override;

    /// 0 waiting for the first good, 1 the first tip, 2 the second, 3 done.
    int stage() const { return stage_; }

private:
    void Enter(int stage);

    int stage_ = 0;
    float shownFor = 0;
};
