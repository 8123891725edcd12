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
#include <cstdint>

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

void TriggerArea::OnStart() {
    // Checked when the pad starts, once every field is set (by the level or by code).
    if (type == OperationType::divide && num < 1)
        ReportOutOfRange(
            *this, "num",
            fmt::format("is {}, below 1 for a divide pad; the pad leaves crowds as they are", num));
    if (!(coolDuration >= 0)) {
        ReportOutOfRange(*this, "coolDuration",
                         fmt::format("is {}, not a duration; the pad comes up again at once", coolDuration));
        coolDuration = 0;
    }
    timer = static_cast<float>(world().random.Range(1, 3));
}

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
        Log::Warning("{}: randPos holds {} spots (needs 3): the pad comes up where it is", DebugName(),
                     spots);
        const Vector3 p = transform().position();
        transform().SetPosition({p.x, -3, p.z});
    }
    Ref<TriggerArea> self(this);
    Tweens::MoveAxis(transform(), Tweens::Axis::Y, -0.5f, 1).LinkTo(*this).OnComplete([self] {
        if (self && self->box) self->box->SetEnabled(true);
    });
    if (sunk) {
        sunk = false;
        OnRise.Raise();
    }
}

void TriggerArea::Sink() {
    Ref<TriggerArea> self(this);
    Tweens::MoveAxis(transform(), Tweens::Axis::Y, -3, 0.5f).LinkTo(*this).OnComplete([self] {
        if (!self) return;
        self->current = 0;
        self->timer = self->coolDuration;
        self->sunk = true;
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
        Log::Warning("{}: {} is tagged \"Player\" but has no PlayerSignController", DebugName(),
                     o.DebugName());
        return;
    }
    // Worked in 64 bits and bounded by the crowd: a pad of a huge number saturates at the leader's
    // crowdLimit (or at an empty crowd) instead of overflowing.
    const std::int64_t n = static_cast<std::int64_t>(leader->followers.size());
    const std::int64_t operand = num;
    std::int64_t add = 0, remove = 0;
    switch (type) {
        case OperationType::Add: add = operand; break;
        case OperationType::Subtract: remove = std::min(operand, n); break;
        case OperationType::Multiply: add = (operand - 1) * n; break;  // |num| < 2^31, n < 2^31: no overflow
        case OperationType::divide:
            // A divide pad with nothing to divide by leaves the crowd as it is.
            remove = operand >= 1 ? n - n / operand : 0;
            break;
        case OperationType::Popout:
        case OperationType::None: break;
    }
    // A pad never takes the last stickman: a leader left alone could grab nothing and would sit
    // out the rest of the race; with one left, the next plus or times pad brings a crowd back.
    remove = std::min(remove, std::max<std::int64_t>(0, n - 1));
    const int added = leader->AddFollowers(add);
    for (std::int64_t i = 0; i < remove; ++i) leader->RemoveOneFollower();
    if (leader->queueIndex == TeamTags::kPlayerTeam && (added > 0 || remove > 0))
        world().Module<Audio>().Play(added > 0 ? "pad_grow" : "pad_shrink");
    // A negative operand removes nothing; the change is what the crowd really gained or lost.
    OnUsed.Raise(leader->queueIndex, static_cast<int>(added - std::max<std::int64_t>(0, remove)));
    if (limited && current >= total) Sink();
}
