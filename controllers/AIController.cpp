/*
 * Turns the input axes into character movement and sets the world's time scale each frame, in
 * normal or test mode. OnCreate caches the sibling components that OnFrame relies on. A forced
 * jump runs beside this as a tween: it detaches the carried items at once, but the deck list and
 * the state change back only when the tween completes.
 */
#include "controllers/AIController.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/tween/Tweens.h"

using namespace platform;
using Tovrin::AIController;

PLATFORM_COMPONENT(AIController) {
    type.Field("test", &AIController::test);
    type.Field("speed", &AIController::speed);
    type.Field("deckPoint", &AIController::deckPoint);
    type.Field("collection", &AIController::collection);
    type.Field("row", &AIController::row);
    type.Field("col", &AIController::col);
    type.Field("lyr", &AIController::lyr);
    type.Field("space", &AIController::space);
    type.Field("force", &AIController::force);
    type.Method("ForceRepalDOJump", &AIController::ForceRepalDOJump);
    AIController::ReflectState(type);
}

// Being a static member, this can name the private deck, which the registration block above
// cannot.
void AIController::ReflectState(TypeBuilder<AIController>& type) { type.Field("deck", &AIController::deck); }

namespace Tovrin {

void AIController::OnCreate() {
    cctrl.Reset(GetComponent<CharacterController>());
    bt.Reset(GetComponent<BehaviourTree>());
}

void AIController::OnFrame() {
    const Input& input = world().Module<Input>();
    const float h = input.GetAxis("Horizontal"), v = input.GetAxis("Vertical");
    const bool moved = Present(*this, cctrl, "cctrl (a CharacterController on the character)");
    // The clock is forced every frame: any other pause or slow-down lasts until the next frame.
    if (!test) {
        if (moved) cctrl->SimpleMove(Vector3(h * speed, 0, v * speed));
        world().time.timeScale = 1;
    } else {
        // Both axes get the full speed, so speed 2 gives about 2.83 units per second along the
        // diagonal.
        if (moved) cctrl->SimpleMove(Vector3(speed, 0, speed));
        world().time.timeScale = 0.1f;
    }
}

// Until landing, GetState reports Repal and GetDeckCount still counts the detached items.
void AIController::ForceRepalDOJump() {
    state = STATE::Repal;
    const Vector3 goal = transform().position() + Vector3(3, 0, 0);
    for (auto& item : deck) {
        if (!item) continue;
        item->transform().SetParent(nullptr, true);
        Log::Info("{}=>Clear", item->name);
    }
    // The component may be gone when the tween ends, so the callback holds a Ref and checks it.
    Ref<AIController> self(this);
    Tweens::Jump(transform(), goal, 2, 1, 1).OnComplete([self] {
        if (!self) return;
        self->deck.clear();
        self->state = STATE::Accept;
    });
}

}  // namespace Tovrin
