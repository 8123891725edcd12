#pragma once
// The number floating over a leader: how many stickmen its crowd holds right now. It hides while
// the leader stands in its car's volume (the car's board shows there) and once the leader has
// stopped at the end of the race.

#include "platform/core/Component.h"

namespace platform {
class Text;
}

class PlayerSignController;

class CrowdCounter : public platform::Component {
public:
    /// The leader whose crowd is counted; empty takes the one in this object's parents.
    platform::Ref<PlayerSignController> leader;
    /// Shows the count.
    platform::Ref<platform::Text> label;
    /// The bubble the count sits on, hidden with it; may be empty.
    platform::Ref<platform::SceneObject> badge;

    void OnStart() override;
    void OnFrame() override;

    /// The bubble shows now.
    bool bubbleShown() const { return bubble; }

private:
    bool LeaderAway() const;

    int shown = -1;
    bool bubble = true;
};
