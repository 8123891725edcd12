#pragma once
// How strong the rival plays on this level: how fast its leader walks and how long it stands on
// the line after the start. The first level gives a new player a head start; later levels take it
// away. It hands its settings to the rival's behaviour tree through the tree's variables
// "rivalSpeed" and "startDelay", which the tree's steps are bound to.

#include "platform/core/Component.h"

namespace platform {
class BehaviourTree;
}

class RivalLevel : public platform::Component {
public:
    /// The rival's tree; empty takes the tree on this object.
    platform::Ref<platform::BehaviourTree> tree;
    /// The rival leader's walking speed. [> 0] m/s
    float speed = 5;
    /// Seconds the rival waits on the line once the race runs. [>= 0]
    float startDelay = 0;

    void OnStart() override;
};
