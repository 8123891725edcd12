#pragma once
// A short-lived effect (a follower appearing or leaving): it swells (and floats up, for a
// score label) and then removes itself.

#include "platform/core/Component.h"

class Puff : public platform::Component {
public:
    /// Seconds before the effect removes itself. [> 0]
    float lifetime = 0.6f;
    /// How much it swells over its life, as a factor of its starting scale. [> 0]
    float grow = 1.5f;
    /// How far it floats up over its life at a steady speed, in its parent's units. [any]
    float rise = 0;
    /// Fades out over the second half of its life (texts, pictures and shapes on its object).
    bool fade = false;

    void OnStart() override;
};
