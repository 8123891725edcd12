#include "crowd/TriggerArea.h"

#include "crowd/PlayerSignController.h"
#include "crowd/TeamTags.h"
#include "platform/audio/Audio.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"

#include <algorithm>

using namespace platform;

PLATFORM_ENUM(OperationType, {"Add", 0}, {"Subtract", 1}, {"Multiply", 2}, {"divide", 3}, {"Popout", 4},
              {"None", 5});

PLATFORM_COMPONENT(TriggerArea) {
    type.Field("type", &TriggerArea::type);
    type.Field("num", &TriggerArea::num);
    type.Field("total", &TriggerArea::total);
    type.Field("randPos", &TriggerArea::randPos);
    type.Field("coolDuration", &TriggerArea::coolDuration);
    type.Method("Show", &TriggerArea::Show);
}

void TriggerArea::OnCreate() { box.Reset(GetComponent<BoxCollider>()); }

void TriggerArea::OnStart() { timer = static_cast<float>(world().random.Range(1, 3)); }

void TriggerArea::OnFrame() {
    if (timer <= 0) return;
    timer -= world().time.deltaTime;
    if (timer <= 0) Show();
}

void TriggerArea::Show() {
    const int spots = static_cast<int>(randPos.size());
    // The draw never takes the last spot nor the present one, so it needs three spots; with
    // fewer it could never succeed. Such a pad comes up where it is instead of drawing for ever.
    if (spots >= 3) {
        int next = curPos;
        while (next == curPos) next = world().random.Range(0, spots - 1);
        curPos = next;
        transform().SetPosition({randPos[curPos].x, -3, randPos[curPos].z});
    } else {
        Log::Warning("{}: randPos holds {} spots (needs 3): the pad comes up where it is", DebugName(), spots);
        const Vector3 p = transform().position();
        transform().SetPosition({p.x, -3, p.z});
    }
    Ref<TriggerArea> self(this);
    Tweens::MoveAxis(transform(), Tweens::Axis::Y, -0.5f, 1).LinkTo(*this).OnComplete([self] {
        if (self && self->box) self->box->SetEnabled(true);
    });
}

void TriggerArea::Sink() {
    Ref<TriggerArea> self(this);
    Tweens::MoveAxis(transform(), Tweens::Axis::Y, -3, 0.5f).LinkTo(*this).OnComplete([self] {
        if (!self) return;
        self->current = 0;
        self->timer = self->coolDuration;
    });
}

void TriggerArea::OnTriggerBegin(Collider& other) {
    SceneObject& o = other.sceneObject();
    if (!o.CompareTag("Player")) return;
    const bool limited = total != -1;
    if (limited && current > total) return;
    ++current;
    if (limited && current >= total && box) box->SetEnabled(false);
    auto* leader = o.GetComponent<PlayerSignController>();
    if (!leader) {
        Log::Warning("{}: {} is tagged \"Player\" but has no PlayerSignController", DebugName(), o.DebugName());
        return;
    }
    const int n = static_cast<int>(leader->followers.size());
    int add = 0, remove = 0;
    switch (type) {
        case OperationType::Add: add = num; break;
        case OperationType::Subtract: remove = num; break;
        case OperationType::Multiply: add = (num - 1) * n; break;
        case OperationType::divide:
            // A divide pad with nothing to divide by leaves the crowd as it is.
            remove = num >= 1 ? n - n / num : 0;
            break;
        case OperationType::Popout:
        case OperationType::None: break;
    }
    // A pad never takes the last stickman: a leader left alone could grab nothing and would sit
    // out the rest of the race; with one left, the next plus or times pad brings a crowd back.
    remove = std::min(remove, std::max(0, n - 1));
    for (int i = 0; i < add; ++i) leader->AddOneFollower();
    for (int i = 0; i < remove; ++i) leader->RemoveOneFollower();
    if (leader->queueIndex == TeamTags::kPlayerTeam && (add > 0 || remove > 0))
        world().Module<Audio>().Play(add > 0 ? "pad_grow" : "pad_shrink");
    if (limited && current >= total) Sink();
}
