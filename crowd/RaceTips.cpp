/*
 * Runs the tips as a small state machine that only moves forward. OnFrame watches the crowd, the
 * clock and the car's total, and Enter makes each change of stage, showing one tip or none. Stage
 * 3 is final and is also noted in a world module, which OnStart reads so that a later level begins
 * already finished.
 */
#include "crowd/RaceTips.h"

#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"

using namespace platform;

PLATFORM_COMPONENT(RaceTips) {
    type.Field("leader", &RaceTips::leader);
    type.Field("car", &RaceTips::car);
    type.Field("grabTip", &RaceTips::grabTip);
    type.Field("carTip", &RaceTips::carTip);
    type.Field("showFor", &RaceTips::showFor);
}

namespace {
// What the world remembers across levels: each level brings its own tips.
struct RaceTipsMemory : WorldModule {
    explicit RaceTipsMemory(World&) {}
    bool taught = false;
};
}  // namespace

void RaceTips::OnStart() {
    if (grabTip) grabTip->SetActive(false);
    if (carTip) carTip->SetActive(false);
    if (world().Module<RaceTipsMemory>().taught) stage_ = 3;
}

void RaceTips::Enter(int stage) {
    stage_ = stage;
    // OnFrame also counts during stage 0, so without this reset a long wait for the first good
    // would use up the first tip's time.
    shownFor = 0;
    if (grabTip) grabTip->SetActive(stage == 1);
    if (carTip) carTip->SetActive(stage == 2);
    SceneObject* shown = stage == 1 ? grabTip.Get() : stage == 2 ? carTip.Get() : nullptr;
    if (shown) {
        Transform& t = shown->transform();
        // The tip pops from 0.6 to full size, so its own scale is expected to be 1.
        t.SetLocalScale(Vector3(0.6f));
        Tweens::Scale(t, Vector3(1), 0.3f).SetEase(Ease::OutBack);
    }
    if (stage == 3) world().Module<RaceTipsMemory>().taught = true;
}

void RaceTips::OnFrame() {
    if (stage_ == 3 || !Present(*this, leader, "leader")) return;
    shownFor += world().time.deltaTime;
    switch (stage_) {
        case 0:
            // References to followers that have left may be empty and are skipped; one follower
            // holding a good is enough.
            for (auto& f : leader->followers)
                if (f && f->heldCount() > 0) {
                    Enter(1);
                    break;
                }
            break;
        case 1:
            if (shownFor >= showFor) Enter(2);
            break;
        case 2:
            // With showFor at 2.5 the second tip ends after 5 seconds at the latest, or on the
            // next frame if the car already holds a score. Without a car only the time ends it.
            if ((car && car->total > 0) || shownFor >= 2 * showFor) Enter(3);
            break;
        default: break;
    }
}
