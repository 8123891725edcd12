#pragma once
// Graphic: what images and texts share: a colour, and whether the pointer can land on it.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class RectTransform;

class Graphic : public Component {
public:
    /// Multiplies the sprite or the glyphs; alpha 0 is invisible.
    Color color = Color::White();
    /// A press on it goes to the nearest button, toggle or stick at or above it, and is kept
    /// from anything drawn below.
    bool raycastTarget = true;

    void OnCreate() override;
    /// The element's RectTransform (added when missing).
    RectTransform& rectTransform();

protected:
    Graphic() = default;
};

}  // namespace platform
