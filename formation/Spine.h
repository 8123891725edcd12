#pragma once
// Every row behind the first follows the sideways position of the row in front of it with a short
// lag, so that a sideways move of the leading row ripples back through the formation.

#include "platform/core/Component.h"

class Spine : public platform::Component {
public:
    /// The row this row follows; filled with the previous sibling when empty.
    platform::Ref<platform::Transform> front;

    void OnFrame() override;
};
