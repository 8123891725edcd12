/*
 * Keeps a number over a carrier in step with its deck and sends up a mark when a stack is lost.
 * Each frame first compares the arena's tally for the carrier with the counters copied the frame
 * before, then takes the new deck count, so a loss is shown with the number held before it
 * happened. The plate is placed and its number refreshed after that, and this part works without
 * an arena too.
 */
#include "controllers/CarrierBadge.h"

#include "controllers/BaseController.h"
#include "controllers/DeckArena.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"
#include "platform/view/Camera.h"

#include <string>

using namespace platform;
using Tovrin::CarrierBadge;

PLATFORM_COMPONENT(CarrierBadge) {
    type.Field("carrier", &CarrierBadge::carrier);
    type.Field("label", &CarrierBadge::label);
    type.Field("board", &CarrierBadge::board);
    type.Field("offset", &CarrierBadge::offset);
    type.Field("lossMark", &CarrierBadge::lossMark);
}

void CarrierBadge::MarkLoss(int pieces) {
    // A bump or a fall with an empty deck costs nothing, so it shows no mark.
    if (!lossMark || pieces <= 0) return;
    const Vector3 at = carrier->transform().position() + offset + Vector3(-1.1f, 1.5f, 0);
    SceneObject* mark = world().Instantiate(*lossMark, at, math::Identity());
    if (!mark) return;
    if (const Camera* cam = Camera::main(world())) mark->transform().SetRotation(cam->transform().rotation());
    // The arena's camera stands closer than the runner's: a smaller mark reads the same.
    mark->transform().SetLocalScale(mark->transform().localScale() * 0.75f);
    if (Text* t = mark->GetComponentInChildren<Text>()) {
        t->text = "\u2212" + std::to_string(pieces);
        UiTweens::Fade(*t, 0, 0.5f).SetDelay(0.8f);
    }
    if (Image* back = mark->GetComponentInChildren<Image>()) UiTweens::Fade(*back, 0, 0.5f).SetDelay(0.8f);
    Tweens::MoveAxis(mark->transform(), Tweens::Axis::Y, at.y + 0.8f, 1.3f).SetEase(Ease::OutCubic);
    // The fades wait 0.8 s and last 0.5 s, so 1.3 s is the moment they and the rise end; a shorter
    // delay would cut them off.
    world().Destroy(*mark, 1.3f);
}

void CarrierBadge::OnStart() { arena_.Reset(DeckArena::Find(world())); }

void CarrierBadge::OnFrame() {
    if (!carrier || !label) return;
    // What the carrier held before a bump or the water took it is what it lost.
    if (const DeckArena* arena = arena_.Get()) {
        const int i = arena->IndexOf(*carrier);
        // IndexOf gives -1 for a carrier the arena doesn't list; such a badge shows its number but
        // never a loss.
        if (i >= 0 && i < static_cast<int>(arena->tallies().size())) {
            const CarrierTally& t = arena->tallies()[static_cast<std::size_t>(i)];
            // Comparing counters, not deck sizes, keeps a delivery from looking like a loss. If
            // both counters rise in one frame there is still one mark.
            if (t.knockBacks > knockBacks_ || t.drowned > drowned_) MarkLoss(held_);
            knockBacks_ = t.knockBacks;
            drowned_ = t.drowned;
        }
    }
    // Must stay below the comparison above, which needs the count from the frame before.
    held_ = carrier->GetDeckCount();
    if (board) {
        board->SetPosition(carrier->transform().position() + offset);
        if (const Camera* cam = Camera::main(world())) board->SetRotation(cam->transform().rotation());
    }
    // A carrier knocked over is handing its stack away: no number over it then.
    const int count = carrier->GetState() == BaseController::STATE::Repal ? 0 : carrier->GetDeckCount();
    // shown_ starts at -1, so even a first count of 0 gets past this and hides the plate.
    if (count == shown_) return;
    // Going from 2 to 3 pops the plate; the first number ever shown, coming from -1, does not.
    const bool grew = count > shown_ && shown_ >= 0;
    shown_ = count;
    label->text = std::to_string(count);
    Transform& plate = label->transform().parent() ? *label->transform().parent() : label->transform();
    plate.sceneObject().SetActive(count > 0);
    if (grew && count > 0) Tweens::ShakeScale(plate, 0.25f, Vector3(0.25f), 6);
}
