/*
 * Fills in and animates a round's result, then counts its numbers up over the following frames.
 * The Show that takes a list sets texts, colours, visibility and tweens, stores the values in
 * targets and restarts elapsed. OnFrame then advances elapsed and redraws through ShowScores until
 * counting() turns false. ShowScores works from the fraction of the count that has passed, not
 * from the digits on screen, so the first draw, each step and the final value share one path.
 */
#include "kit/ResultCard.h"

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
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
using Tovrin::Tool::ResultCard;

PLATFORM_COMPONENT(ResultCard) {
    type.Field("card", &ResultCard::card);
    type.Field("title", &ResultCard::title);
    type.Field("winTitle", &ResultCard::winTitle);
    type.Field("loseTitle", &ResultCard::loseTitle);
    type.Field("winColor", &ResultCard::winColor);
    type.Field("loseColor", &ResultCard::loseColor);
    type.Field("leftScore", &ResultCard::leftScore);
    type.Field("rightScore", &ResultCard::rightScore);
    type.Field("moreScores", &ResultCard::moreScores);
    type.Field("formats", &ResultCard::formats);
    type.Field("winOnly", &ResultCard::winOnly);
    type.Field("loseOnly", &ResultCard::loseOnly);
    type.Field("burst", &ResultCard::burst);
    type.Field("countTime", &ResultCard::countTime);
    type.Field("tickEvery", &ResultCard::tickEvery);
    type.Field("cameraTilt", &ResultCard::cameraTilt);
}

void ResultCard::Show(bool won, int left, int right) { Show(won, std::vector<int>{left, right}); }

bool ResultCard::shown() const { return sceneObject().activeInHierarchy(); }

void ResultCard::Show(bool won, const std::vector<int>& values, const std::string& headline) {
    sceneObject().SetActive(true);
    // A mismatch is only logged: ShowScores skips a value that has no text, and a text without a
    // value keeps what it read before.
    if (values.size() != 2 + moreScores.size())
        Log::Warning("{}: shown with {} numbers for {} score texts", DebugName(), values.size(),
                     2 + moreScores.size());
    for (auto& o : winOnly)
        if (o) o->SetActive(won);
    for (auto& o : loseOnly)
        if (o) o->SetActive(!won);
    if (Present(*this, title, "title")) {
        title->text = !headline.empty() ? headline : won ? winTitle : loseTitle;
        title->color = won ? winColor : loseColor;
    }
    targets = values;
    elapsed = 0;
    sinceTick = 0;
    ShowScores(countTime > 0 ? 0.0f : 1.0f);
    // Keeps counting() false even if countTime is raised later, so numbers shown at once do not
    // start counting afterwards.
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
            // The delay equals the length of the first tween, so the endless swing between 1.15
            // and 1.0 starts where the pop ends.
            Tweens::Scale(t, Vector3(1.0f), 1.4f).SetDelay(0.6f).SetLoops(-1, LoopType::Yoyo);
        }
    }
}

// The clamp covers the last frame, which may overshoot the end. At fraction 0.5, f is 1 - 0.25 =
// 0.75, so a target of 40 reads 30.
void ResultCard::ShowScores(float fraction) {
    // Ease out: the digits run fast at first and settle on the value.
    const float f = 1 - std::pow(1 - std::clamp(fraction, 0.0f, 1.0f), 2.0f);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Text* text = ScoreText(i);
        if (!text) continue;
        const int n = static_cast<int>(std::lround(static_cast<float>(targets[i]) * f));
        const std::string number = std::to_string(n);
        const std::string& format = i < formats.size() ? formats[i] : std::string();
        const std::size_t at = format.find("{}");
        // With "{}/40" and n = 12 this gives "12/40"; the + 2 skips the two braces.
        text->text = n == 0 || at == std::string::npos
                         ? number
                         : format.substr(0, at) + number + format.substr(at + 2);
    }
}

// Indices 0 and 1 return first, so i - 2 cannot wrap around in the unsigned subtraction.
Text* ResultCard::ScoreText(std::size_t i) const {
    if (i == 0) return leftScore.Get();
    if (i == 1) return rightScore.Get();
    return i - 2 < moreScores.size() ? moreScores[i - 2].Get() : nullptr;
}

void ResultCard::OnFrame() {
    if (!counting()) return;
    const float dt = world().time.deltaTime;
    elapsed += dt;
    sinceTick += dt;
    ShowScores(elapsed / countTime);
    // Asked again because elapsed has moved: the frame that reaches the end plays "count_end" and
    // no tick.
    if (!counting()) {
        ShowScores(1);
        world().Module<Audio>().Play("count_end");
    } else if (sinceTick >= tickEvery) {
        // The excess is dropped, so a frame plays at most one tick: with tickEvery 0.08 and frames
        // of 0.05 seconds, one sounds every second frame.
        sinceTick = 0;
        world().Module<Audio>().Play("count");
    }
}
