#include "crowd/CrowdCounter.h"

#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace platform;

PLATFORM_COMPONENT(CrowdCounter) {
    type.Field("leader", &CrowdCounter::leader);
    type.Field("label", &CrowdCounter::label);
    type.Field("badge", &CrowdCounter::badge);
}

// In its car's volume, or frozen in place at the end of the race.
bool CrowdCounter::LeaderAway() const {
    if (auto* body = leader->GetComponent<RigidBody>(); body && body->constraints == FreezeAxes::All)
        return true;
    if (!leader->car) return false;
    auto* volume = leader->car->sceneObject().GetComponent<BoxCollider>();
    if (!volume) return false;
    const Vector3 local = leader->car->InverseTransformPoint(leader->transform().position()) - volume->center;
    const Vector3 half = volume->size * 0.5f;
    return std::fabs(local.x) <= half.x && std::fabs(local.z) <= half.z;
}

void CrowdCounter::OnStart() {
    if (!leader) leader.Reset(GetComponentInParent<PlayerSignController>());
}

void CrowdCounter::OnFrame() {
    if (!Present(*this, leader, "leader") || !Present(*this, label, "label")) return;
    if (badge) {
        const bool show = !LeaderAway();
        if (show != bubble) {
            bubble = show;
            badge->SetActive(show);
        }
    }
    // Followers that left this frame may still sit in the list until the leader tidies it.
    const auto& crowd = leader->followers;
    const int n =
        static_cast<int>(std::count_if(crowd.begin(), crowd.end(), [](const auto& f) { return bool(f); }));
    if (n == shown) return;
    // A pad's change shows on the bubble: it swells with the crowd (and shrinks with it).
    if (shown >= 0 && badge && std::abs(n - shown) > 1) {
        Transform& t = badge->transform();
        t.SetLocalScale(Vector3(n > shown ? 1.5f : 0.7f));
        Tweens::Scale(t, Vector3(1), 0.35f).SetEase(Ease::OutBack);
    }
    shown = n;
    label->text = std::to_string(n);
}
