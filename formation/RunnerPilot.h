#pragma once
// Plays the runner by itself for bots and headless runs: it looks ahead of the formation, picks
// the sideways place that catches the most free lipsticks while missing obstacles and lips, and
// drags the pointer there through the input module, as a finger would.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Tovrin::Path {
class PathWalkController;
}
namespace Tovrin::Group {
class GroupManager;
}

class RunnerPilot : public platform::Component {
public:
    platform::Ref<Tovrin::Path::PathWalkController> walker;
    platform::Ref<Tovrin::Group::GroupManager> group;
    /// Metres ahead of the first row that the pilot looks at. [> 0]
    float lookAhead = 9;
    /// Most pixels the finger moves in one frame. [> 0]
    float maxPixelsPerFrame = 45;

    /// Takes the pointer (the component must be enabled).
    void Engage();
    /// Finds the level's pilots and engages them; returns how many there were.
    static int EngageAll(platform::World& world);

    void OnFrame() override;

    /// The handler's local x the pilot is heading for.
    float target() const { return target_; }

private:
    float ChooseTarget() const;

    bool engaged_ = false;
    bool down_ = false;
    platform::Vector2 finger_{0};
    float target_ = 0;
    int liftFrames_ = 0;
};
