/*
 * Counts the leader's live followers each frame and rewrites the label only when the number
 * changes; shown starts at -1, so even a first count of 0 is written.
 */
#include "crowd/CrowdCounter.h"

#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <string>

using namespace platform;

PLATFORM_COMPONENT(CrowdCounter) {
    type.Field("leader", &CrowdCounter::leader);
    type.Field("label", &CrowdCounter::label);
}

void CrowdCounter::OnStart() {
    if (!leader) leader.Reset(GetComponentInParent<PlayerSignController>());
}

void CrowdCounter::OnFrame() {
    if (!Present(*this, leader, "leader") || !Present(*this, label, "label")) return;
    // Followers that left this frame may still sit in the list until the leader tidies it.
    const auto& crowd = leader->followers;
    // Empty references are skipped: a list of 5 with 2 gone shows 3.
    const int n =
        static_cast<int>(std::count_if(crowd.begin(), crowd.end(), [](const auto& f) { return bool(f); }));
    if (n == shown) return;
    shown = n;
    label->text = std::to_string(n);
}
