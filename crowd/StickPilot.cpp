#include "crowd/StickPilot.h"

#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/OnScreenStick.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

PLATFORM_COMPONENT(StickPilot) {
    type.Field("stick", &StickPilot::stick);
    type.Field("scout", &StickPilot::scout);
    type.Field("leash", &StickPilot::leash);
    type.Field("waitDistance", &StickPilot::waitDistance);
    type.Field("scoutSpeed", &StickPilot::scoutSpeed);
}

int StickPilot::EngageAll(World& world) {
    int pilots = 0;
    for (StickPilot* pilot : world.FindObjectsOfType<StickPilot>(true)) {
        if (pilot->scout) pilot->scout->sceneObject().SetActive(true);
        pilot->SetEnabled(true);
        ++pilots;
    }
    return pilots;
}

void StickPilot::OnStart() {
    leader.Reset(GetComponent<PlayerSignController>());
    if (scout) {
        tree.Reset(scout->sceneObject().GetComponent<BehaviourTree>());
        // The pilot's tree takes its own car from a tree variable: the global one is the rival's.
        if (tree && leader && leader->car) tree->SetVariableValue("myCar", leader->car);
    }
}

void StickPilot::Press(const Vector2& screen) {
    world().Module<Input>().ScriptPointer(holding ? PointerPhase::Move : PointerPhase::Down, screen,
                                          world().time.unscaledTime);
    holding = true;
}

void StickPilot::OnFrame() {
    if (!Present(*this, stick, "stick") || !Present(*this, scout, "scout")) return;
    // The rival's tree learns from the leader when every follower holds a good; the pilot
    // counts for its own tree.
    if (tree && leader && !leader->followers.empty()) {
        bool all = true;
        for (auto& f : leader->followers) all = all && f && f->heldCount() > 0;
        tree->SetVariableValue("isAllHaveItem", all);
    }
    const Vector3 here = transform().position();
    Vector3 toScout = scout->transform().position() - here;
    toScout.y = 0;
    const float distance = math::Magnitude(toScout);
    scout->speed = distance > waitDistance ? 0.0f : scoutSpeed;

    if (!stick->sceneObject().activeInHierarchy()) {
        // The race has not started or has ended: let go of the stick.
        if (holding)
            world().Module<Input>().ScriptPointer(PointerPhase::Up, Vector2(0), world().time.unscaledTime);
        holding = false;
        last = Vector2(0);
        return;
    }
    RectTransform* ring =
        stick->background ? stick->background.Get() : stick->sceneObject().GetComponent<RectTransform>();
    Canvas* canvas = ring ? ring->rootCanvas() : nullptr;
    if (!ring || !canvas) return;
    const Rect r = ring->screenRect();
    const Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    const float range = stick->handleRange * canvas->scaleFactor();
    // Stick up is world +z and right is +x.
    Vector2 d(toScout.x, toScout.z);
    d = distance > 0.2f ? d / distance * std::min(1.0f, distance / leash) : Vector2(0);
    last = d;
    if (!holding) Press(centre);
    Press(centre + d * range);
}
