#pragma once
// "Drag to move" over the stick's area in the first race, until the player first drags the stick;
// once they have, later races never show it again.

#include "platform/core/Component.h"

namespace platform {
class OnScreenStick;
}

class DragHint : public platform::Component {
public:
    /// The stick whose first use dismisses the hint.
    platform::Ref<platform::OnScreenStick> stick;
    /// The hint's text (or any object); shown while the stick is up and has never been used.
    platform::Ref<platform::SceneObject> hint;

    void OnFrame() override;
};
