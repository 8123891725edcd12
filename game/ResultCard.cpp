/*
 * Puts a round's result on the screen and runs its two scores up from zero. Show sets the headline
 * and decorations, stores the targets, zeroes elapsed and starts the tweens; OnFrame then advances
 * elapsed and passes its share of countTime to ShowScores until the count is over. Whether a count
 * is running depends on elapsed alone, which begins at 1e9, so the card stays idle until Show is
 * called.
 */
#include "game/ResultCard.h"

#include "platform/audio/Audio.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace platform;
using Tovrin::Game::ResultCard;

PLATFORM_COMPONENT(ResultCard) {
    type.Field("card", &ResultCard::card);
    type.Field("title", &ResultCard::title);
    type.Field("winTitle", &ResultCard::winTitle);
    type.Field("loseTitle", &ResultCard::loseTitle);
    type.Field("winColor", &ResultCard::winColor);
    type.Field("loseColor", &ResultCard::loseColor);
    type.Field("leftScore", &ResultCard::leftScore);
    type.Field("rightScore", &ResultCard::rightScore);
    type.Field("winOnly", &ResultCard::winOnly);
    type.Field("loseOnly", &ResultCard::loseOnly);
    type.Field("burst", &ResultCard::burst);
    type.Field("countTime", &ResultCard::countTime);
    type.Field("tickEvery", &ResultCard::tickEvery);
    type.Field("cameraTilt", &ResultCard::cameraTilt);
}

void ResultCard::Show(bool won, int left, int right) {
    sceneObject().SetActive(true);
    for (auto& o : winOnly)
        if (o) o->SetActive(won);
    for (auto& o : loseOnly)
        if (o) o->SetActive(!won);
    if (Present(*this, title, "title")) {
        title->text = won ? winTitle : loseTitle;
        title->color = won ? winColor : loseColor;
    }
    leftTarget = left;
    rightTarget = right;
    elapsed = 0;
    sinceTick = 0;
    // A count-up writes zeros at once, so the scores of an earlier result do not linger; without
    // one the final values must be written here, since OnFrame will not do it.
    ShowScores(countTime > 0 ? 0.0f : 1.0f);
    if (countTime <= 0) elapsed = 1e9f;
    if (card) {
        // The card pops in from a little smaller than it is.
        Transform& t = card->transform();
        t.SetLocalScale(Vector3(0.85f));
        Tweens::Scale(t, Vector3(1), 0.25f).SetEase(Ease::OutBack);
    }
    if (cameraTilt != 0)
        if (Camera* cam = Camera::main(world())) {
            Transform& t = cam->transform();
            Tweens::TurnLocal(t, t.localEulerAngles() + Vector3(cameraTilt, 0, 0), 1.0f);
        }
    if (burst) {
        burst->SetActive(won);
        if (won) {
            Transform& t = burst->transform();
            t.SetLocalScale(Vector3(0.3f));
            Tweens::Scale(t, Vector3(1.15f), 0.6f).SetEase(Ease::OutBack);
            // The delay equals the length of the pop above, so the endless pulse takes over the
            // scale only when the pop is done.
            Tweens::Scale(t, Vector3(1.0f), 1.4f).SetDelay(0.6f).SetLoops(-1, LoopType::Yoyo);
        }
    }
}

void ResultCard::ShowScores(float fraction) {
    // Ease out: the digits run fast at first and settle on the value.
    const float f = 1 - std::pow(1 - std::clamp(fraction, 0.0f, 1.0f), 2.0f);
    // Halfway through the count f is 1 - 0.5 * 0.5 = 0.75, so a target of 40 already reads 30.
    auto shown = [f](int target) { return static_cast<int>(std::lround(static_cast<float>(target) * f)); };
    if (leftScore) leftScore->text = std::to_string(shown(leftTarget));
    if (rightScore) rightScore->text = std::to_string(shown(rightTarget));
}

void ResultCard::OnFrame() {
    // Besides ending the count, this return keeps a countTime of 0 away from the division below.
    if (!counting()) return;
    const float dt = world().time.deltaTime;
    elapsed += dt;
    sinceTick += dt;
    ShowScores(elapsed / countTime);
    if (!counting()) {
        ShowScores(1);
        world().Module<Audio>().Play("count_end");
    } else if (sinceTick >= tickEvery) {
        // Dropping the excess instead of carrying it over means a long frame plays one tick, not a
        // burst.
        sinceTick = 0;
        world().Module<Audio>().Play("count");
    }
}
