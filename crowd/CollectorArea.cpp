/*
 * Takes goods into a car along two paths that both end in Scored, which adds the points, writes
 * the texts and switches the good off. Goods from AddItem go in at full value, spaced by timer:
 * while it runs they wait in waitList, and OnFrame releases the front one when it expires. Goods
 * from AddHalfScoreItem stay in scoreWait until StartPopout runs the routine that scores them at
 * half. Points arrive when a good's tween completes, so total lags behind the hand-over.
 */
#include "crowd/CollectorArea.h"

#include "crowd/Goods.h"
#include "crowd/RisingLabel.h"
#include "crowd/TeamTags.h"
#include "platform/audio/Audio.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"

#include <string>

using namespace platform;
using platform::Present;

PLATFORM_COMPONENT(CollectorArea) {
    type.Field("perLen", &CollectorArea::perLen);
    type.Field("timeSpace", &CollectorArea::timeSpace);
    type.Field("collectPos", &CollectorArea::collectPos);
    type.Field("collector", &CollectorArea::collector);
    type.Field("linked_text", &CollectorArea::linked_text);
    type.Field("boardText", &CollectorArea::boardText);
    type.Field("HUD_prefeb", &CollectorArea::HUD_prefeb);
    type.Field("canvas", &CollectorArea::canvas);
    type.Method("PopoutAllScoreItem", &CollectorArea::PopoutAllScoreItem);
    type.Method("StartPopout", &CollectorArea::StartPopout);
    type.Method("InitText", &CollectorArea::InitText);
}

void CollectorArea::AddItem(Transform& item) {
    if (timer > 0) {
        waitList.emplace_back(item);
        // A waiting good is parented to the car's body so that it moves along with the car until
        // its turn.
        if (Present(*this, collector, "collector")) item.SetParent(collector.Get());
        return;
    }
    OneItemAddCollector(item);
}

void CollectorArea::AddHalfScoreItem(Transform& item) { scoreWait.emplace_back(item); }

void CollectorArea::OnFrame() {
    if (timer <= 0) return;
    timer -= world().time.deltaTime;
    if (timer > 0 || waitList.empty()) return;
    Ref<Transform> next = waitList.front();
    waitList.erase(waitList.begin());
    if (next) OneItemAddCollector(*next);
}

void CollectorArea::OneItemAddCollector(Transform& item) {
    // Restarting the timer here spaces both direct and queued goods. With perLen 0.2 and timeSpace
    // 0, goods start 0.2 s apart, so their 0.3 s jumps overlap.
    timer = perLen + timeSpace;
    const Vector3 target =
        Present(*this, collectPos, "collectPos") ? collectPos->position() : transform().position();
    // The callback runs after this method has returned, so it holds Refs and tests them instead of
    // using the references directly.
    Ref<Transform> itemRef(item);
    Ref<CollectorArea> self(this);
    Goods* goods = item.sceneObject().GetComponent<Goods>();
    const int value = goods ? goods->value : 0;
    if (!goods)
        Log::Warning("{}: handed-over {} has no Goods; it scores nothing", DebugName(), item.DebugName());
    // The shrink is inserted at 0 to run alongside the jump; appended, it would start only after
    // the landing.
    Tweens::Sequence(world())
        .Append(Tweens::Jump(item, target, 3, 1, 0.3f))
        .Insert(0, Tweens::Scale(item, Vector3(0), 0.3f).SetEase(Ease::InQuart))
        .LinkTo(*this)
        .OnComplete([self, itemRef, value] {
            if (!self || !itemRef) return;
            self->Scored(*itemRef, value);
        });
    // Ends a squash still in progress before starting another, so two sequences do not scale the
    // body at once.
    if (efkSeq.IsPlaying()) efkSeq.Complete();
    if (Present(*this, collector, "collector")) {
        Transform& body = *collector;
        efkSeq = Tweens::Sequence(world())
                     .Append(Tweens::Scale(body, Vector3(1.3f, 0.7f, 1.3f), 0.1f))
                     .Append(Tweens::Scale(body, Vector3(1, 1, 1), 0.1f));
    }
}

void CollectorArea::Scored(Transform& item, int points) {
    total += points;
    if (Present(*this, linked_text, "linked_text")) linked_text->text = std::to_string(total);
    if (boardText) boardText->text = std::to_string(total);
    if (sceneObject().tag == TeamTags::CollectorTag(TeamTags::kPlayerTeam)) {
        auto& audio = world().Module<Audio>();
        audio.Play("score");
        audio.Vibrate(0.04f, 0.4f);
    }
    // One label per good, from the canvas's origin; the label's own rise keeps it readable.
    if (HUD_prefeb && Present(*this, canvas, "canvas")) {
        if (SceneObject* label = world().Instantiate(*HUD_prefeb, canvas.Get())) {
            if (Text* t = label->GetComponent<Text>()) t->text = "+" + std::to_string(points);
            label->transform().SetLocalPosition(Vector3(0));
            label->transform().SetLocalRotation(math::Identity());
            if (auto* rising = label->GetComponent<RisingLabel>()) rising->MakeRoom();
        }
    } else if (!HUD_prefeb) {
        ReportMissing(*this, "HUD_prefeb");
    }
    item.sceneObject().SetActive(false);
}

Routine CollectorArea::PopoutAllScoreItem() {
    // The size is read again on each pass, so goods queued while the routine is waiting are handed
    // in too.
    for (std::size_t i = 0; i < scoreWait.size(); ++i) {
        if (Transform* item = scoreWait[i].Get()) {
            Goods* goods = item->sceneObject().GetComponent<Goods>();
            // Whole-number division rounds toward zero: 101 gives 50.
            const int half = goods ? goods->value / 2 : 0;
            Ref<Transform> itemRef(item);
            Ref<CollectorArea> self(this);
            // The rise takes 1 s but the loop waits only perLen, so several goods rise together;
            // each scores when its own rise ends.
            Tweens::Sequence(world())
                .Append(Tweens::MoveAxis(*item, Tweens::Axis::Y, 10, 1))
                .LinkTo(*this)
                .OnComplete([self, itemRef, half] {
                    if (!self || !itemRef) return;
                    self->Scored(*itemRef, half);
                });
        }
        // Outside the check above, so a good that no longer exists still uses up its perLen.
        co_await WaitSeconds(perLen);
    }
    scoreWait.clear();
}

void CollectorArea::StartPopout() { StartRoutine(PopoutAllScoreItem(), "PopoutAllScoreItem"); }

// Changes only the texts: total keeps its value, and the next Scored writes it out again.
void CollectorArea::InitText() {
    if (Present(*this, linked_text, "linked_text")) linked_text->text = "0";
    if (boardText) boardText->text = "0";
}
