#pragma once
// A hint on the screen ("Drag anywhere to run") that stays until the player's first drag: its
// object hides itself once a finger has moved far enough while down. Shown again whenever the
// scene is entered.

#include "platform/core/Component.h"

namespace Tovrin {

class FirstDragHint : public platform::Component {
public:
    /// How far the finger must move while down to count as a drag. [pixels > 0]
    float minPixels = 20;

    void OnFrame() override;
};

}  // namespace Tovrin
