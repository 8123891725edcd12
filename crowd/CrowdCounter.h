#pragma once
// The number floating over a leader: how many stickmen its crowd holds right now.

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

    void OnStart() override;
    void OnFrame() override;

private:
    int shown = -1;
};
