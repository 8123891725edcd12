#pragma once
// Starts the publisher's advertising and analytics SDK when the game comes up.

#include "platform/core/Component.h"

class Quenbolt : public platform::Component {
public:
    void OnCreate() override;
};

/// Plays a shake of its object's scale (bound to a control or an animation event).
class EfkTest : public platform::Component {
public:
    /// Shakes the scale in x and z for 1 s (strength 10, 10 vibrations, fading out).
    void ShopCartEfk();
};
