#include "controllers/DeckPilot.h"

#include "controllers/BaseController.h"
#include "controllers/DeckArena.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"

using namespace platform;
using Tovrin::DeckPilot;

PLATFORM_COMPONENT(DeckPilot) {
    type.Field("scout", &DeckPilot::scout);
    type.Field("waitDistance", &DeckPilot::waitDistance);
    type.Field("closeEnough", &DeckPilot::closeEnough);
    type.Field("scoutSpeed", &DeckPilot::scoutSpeed);
}

namespace Tovrin {

int DeckPilot::EngageAll(World& world) {
    int n = 0;
    for (DeckPilot* p : world.FindObjectsOfType<DeckPilot>(true)) {
        p->SetEnabled(true);
        if (p->scout) p->scout->sceneObject().SetActive(true);
        ++n;
    }
    return n;
}

void DeckPilot::OnStart() { carrier.Reset(GetComponent<BaseController>()); }

void DeckPilot::Release() {
    if (holding)
        world().Module<Input>().ScriptPointer(PointerPhase::Up, Vector2(0), world().time.unscaledTime);
    holding = false;
}

void DeckPilot::OnFrame() {
    if (!Present(*this, scout, "scout") || !Present(*this, carrier, "carrier (a BaseController here)"))
        return;
    if (!prepared) {
        // The scout's tree counts the carrier's deck, not its own.
        if (auto* tree = scout->GetComponent<BehaviourTree>()) {
            tree->SetVariableValue("me", &transform());
            if (DeckArena* arena = DeckArena::Find(world())) {
                tree->SetVariableValue("deckBound", arena->deliverBound);
                if (arena->castle) tree->SetVariableValue("castle", arena->castle.Get());
            }
        }
        prepared = true;
    }
    Vector3 toScout = scout->transform().position() - transform().position();
    toScout.y = 0;
    const float distance = math::Magnitude(toScout);
    scout->speed = distance > waitDistance ? 0.0f : scoutSpeed;
    // The round is not on, or the carrier lies on the ground: a finger would let go.
    if (!carrier->keyboard || !carrier->IsAccept() || distance < closeEnough) {
        Release();
        return;
    }
    Input& input = world().Module<Input>();
    const Vector2 centre(world().screen.width * 0.5f, world().screen.height * 0.35f);
    const double now = world().time.unscaledTime;
    if (!holding) {
        // The press lands on a frame of its own, so the drag is measured from the centre.
        input.ScriptPointer(PointerPhase::Down, centre, now);
        holding = true;
        return;
    }
    // Screen right is world +x and screen up is world +z for the carrier's steering.
    input.ScriptPointer(PointerPhase::Move, centre + Vector2(toScout.x, toScout.z) / distance * 120.0f, now);
}

}  // namespace Tovrin
