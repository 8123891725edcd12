#include "crowd/RivalLevel.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(RivalLevel) {
    type.Field("tree", &RivalLevel::tree);
    type.Field("speed", &RivalLevel::speed);
    type.Field("startDelay", &RivalLevel::startDelay);
}

void RivalLevel::OnStart() {
    if (!tree) tree.Reset(GetComponent<BehaviourTree>());
    if (!tree) {
        Log::Error("{}: tree is not set and the object has no BehaviourTree", DebugName());
        return;
    }
    // A walk that cannot move or a negative wait would stall the rival for the whole race.
    if (!(speed > 0)) {
        Log::Warning("{}: speed {} is not above 0; the rival walks at 5 m/s", DebugName(), speed);
        speed = 5;
    }
    tree->SetVariableValue("rivalSpeed", speed);
    tree->SetVariableValue("startDelay", std::max(0.0f, startDelay));
}
