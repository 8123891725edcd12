/*
 * Turns a pad's two events into short floating texts. OnStart finds the pad and subscribes to its
 * use and its rise; both handlers build their words from Sign, which reads the pad's current type
 * and number, and pass them to Say. Say places a fresh label over this object and pops it in.
 */
#include "crowd/PadCallout.h"

#include "crowd/PlayerSignController.h"
#include "crowd/TeamTags.h"
#include "crowd/TriggerArea.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"

#include <string>

using namespace platform;

PLATFORM_COMPONENT(PadCallout) {
    type.Field("pad", &PadCallout::pad);
    type.Field("callout", &PadCallout::callout);
    type.Field("height", &PadCallout::height);
}

void PadCallout::OnStart() {
    if (!pad) pad.Reset(GetComponent<TriggerArea>());
    if (!Present(*this, pad, "pad")) return;
    pad->OnUsed.Subscribe(this, &PadCallout::Used);
    // The handler checks this reference before use, so a rise reported after the component is gone
    // does nothing.
    Ref<PadCallout> self(this);
    pad->OnRise.Subscribe(this, [self] {
        if (self) self->Say(self->Sign() + " here!");
    });
}

std::string PadCallout::Sign() const {
    if (!pad) return "";
    const std::string n = std::to_string(pad->num);
    switch (pad->type) {
        case OperationType::Add: return "+" + n;
        case OperationType::Subtract: return "-" + n;
        case OperationType::Multiply: return "\u00d7" + n;
        case OperationType::divide: return "\u00f7" + n;
        default: return "";
    }
}

void PadCallout::Used(int team, int change) {
    if (team != TeamTags::kPlayerTeam || change == 0) return;
    // Only a change that grew the crowd gets the exclamation mark: "+5!" but "-3".
    Say(Sign() + (change > 0 ? "!" : ""));
}

void PadCallout::Say(const std::string& words) {
    if (words.empty() || !Present(*this, callout, "callout")) return;
    SceneObject* label = world().Instantiate(*callout);
    if (!label) return;
    label->transform().SetPosition(transform().position() + Vector3(0, height, 0));
    if (Text* t = label->GetComponentInChildren<Text>()) t->text = words;
    // Pops in a little larger than it settles.
    const Vector3 size = label->transform().localScale();
    // The full size is read before shrinking because the tween must end on it: a template scale of
    // 1 starts at 0.4 and settles at 1.
    label->transform().SetLocalScale(size * 0.4f);
    Tweens::Scale(label->transform(), size, 0.25f).SetEase(Ease::OutBack);
}
