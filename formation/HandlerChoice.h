#pragma once
// A lane choice on the path: when the leading row reaches it, the steering is taken from the
// player and the row slides to the lane on its side of middleValue (or to forceValue), and the
// item of the lane not taken disappears.

#include "platform/core/Component.h"

namespace Tovrin::Path {

class HandlerChoice : public platform::Component {
public:
    /// Local x that separates the two lanes.
    float middleValue = 0;
    /// Local x of the low lane and of the high lane.
    float minToValue = -1.5f;
    float maxToValue = 1.5f;
    /// What belongs to the low lane and to the high lane.
    platform::Ref<platform::SceneObject> minLinkItem;
    platform::Ref<platform::SceneObject> maxLinkItem;
    /// Send the row to forceValue whatever its position (and make the formation untouchable).
    bool isForce = false;
    float forceValue = 0;
    /// The trigger has not fired yet.
    bool isFirst = true;

    void OnTriggerBegin(platform::Collider& other) override;
};

}  // namespace Tovrin::Path
