#pragma once
// Gives the steering back to the player once the leading row reaches it, then switches itself off.

#include "platform/core/Component.h"

class ReControlArea : public platform::Component {
public:
    void OnTriggerBegin(platform::Collider& other) override;
};
