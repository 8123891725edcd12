/*
 * Counts whole seconds down to zero and tells the boards, the doors and the event listeners about
 * it. Init fills the count and holds it, StartCount releases it, and TimeTick gathers frame time
 * and takes one off the count for each full second. At zero TimeTick closes the isPause gate,
 * raises OnPreDoneCount and tells the doors, and two seconds later SelfDoneActive raises
 * OnDoneCount. Call Init before StartCount, since StartCount does not clear the part of a second
 * already gathered.
 */
#include "game/Timer.h"

#include "platform/audio/Audio.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"

#include <algorithm>
#include <string>

using namespace platform;
using platform::Present;

PLATFORM_ENUM(TimeCounterState, {"Idle", 0}, {"Start", 1}, {"Running", 2}, {"Pause", 3}, {"Stop", 4});

PLATFORM_COMPONENT(Timer) {
    type.Field("totalSecond", &Timer::totalSecond);
    type.Field("secBoard", &Timer::secBoard);
    type.Field("totalBoard", &Timer::totalBoard);
    type.Field("bindText", &Timer::bindText);
    type.Field("outfit", &Timer::outfit);
    type.Field("activeObj", &Timer::activeObj);
    type.Method("Init", &Timer::Init);
    type.Method("StartCount", &Timer::StartCount);
    type.Method("PauseCount", &Timer::PauseCount);
    type.Method("PlayCount", &Timer::PlayCount);
    type.Method("StopCount", &Timer::StopCount);
    type.Method("ResetCount", &Timer::ResetCount);
    type.Method("SelfDoneActive", &Timer::SelfDoneActive);
    type.Event("OnDoneCount", &Timer::OnDoneCount);
    type.Event("OnPreDoneCount", &Timer::OnPreDoneCount);
    type.Event("OnStartCount", &Timer::OnStartCount);
    type.Event("OnStopCount", &Timer::OnStopCount);
    type.Event("OnPauseCount", &Timer::OnPauseCount);
    type.Event("OnPerSecCount", &Timer::OnPerSecCount);
}

void Timer::ShowCount() {
    if (Present(*this, bindText, "bindText")) bindText->text = std::to_string(curTimeCounter) + outfit;
}

void Timer::TellDoors(bool done) {
    for (std::size_t i = 0; i < activeObj.size(); ++i) {
        if (!Present(*this, activeObj[i], "activeObj")) continue;  // a gap in the list skips one door
        if (done) {
            activeObj[i]->OnDoneActive();
        } else {
            activeObj[i]->OnStartActive();
        }
    }
}

// A countdown shorter than one second has no fraction to show: the bar reads empty instead of
// dividing by zero.
float Timer::BarFill() const {
    if (totalSecond < 1) return 0;
    return static_cast<float>(curTimeCounter) / static_cast<float>(totalSecond);
}

// Reports the value without changing it; BarFill, StartCount and TimeTick each cope with a total
// below 1.
void Timer::OnStart() {
    if (totalSecond < 1)
        ReportOutOfRange(
            *this, "totalSecond",
            fmt::format("is {}, below 1; the countdown shows an empty bar and ends after one second",
                        totalSecond));
}

void Timer::Init() {
    // A count that reached zero just before the level was left must not end the next race.
    CancelInvoke("SelfDoneActive");
    state = TimeCounterState::Idle;
    curTimeCounter = totalSecond;
    curSecondTimer = 0;
    if (Present(*this, totalBoard, "totalBoard")) {
        // The last tick of a finished count sends the bar towards red, so a new race has to put
        // white back.
        totalBoard->color = Color::White();
        totalBoard->fillAmount = BarFill();
    }
    ShowCount();
    isPause = true;
}

void Timer::StartCount() {
    curTimeCounter = totalSecond;
    // Follows the same rule as BarFill: a total below 1 has no fraction, so its bar starts empty.
    if (Present(*this, totalBoard, "totalBoard")) totalBoard->fillAmount = totalSecond < 1 ? 0.0f : 1.0f;
    state = TimeCounterState::Start;
    TellDoors(false);
    OnStartCount.Raise();
    ShowCount();
    isPause = false;
}

void Timer::PauseCount() {
    state = TimeCounterState::Pause;
    timerRecord.push_back(static_cast<float>(curTimeCounter));
}

void Timer::PlayCount() { state = TimeCounterState::Running; }

void Timer::StopCount() {
    state = TimeCounterState::Stop;
    curTimeCounter = 0;
}

void Timer::ResetCount() { curTimeCounter = 0; }

void Timer::TimeTick() {
    if (isPause) return;
    curSecondTimer += world().time.deltaTime;
    // The per-second dial is optional: a countdown may show its seconds and bar alone.
    const bool dial = static_cast<bool>(secBoard);
    if (curSecondTimer < 1) {
        // The dial drains from full to empty within each second: 0.25 s in, it stands at 0.75.
        if (dial) secBoard->fillAmount = 1 - curSecondTimer;
        return;
    }
    // At most one whole second per frame; a longer frame leaves the rest for the next frames.
    if (dial) secBoard->fillAmount = 0;
    // Subtracting keeps the remainder, so the countdown does not drift: 0.9 s plus a frame of 0.3
    // s gives 1.2, and 0.2 counts towards the next second.
    curSecondTimer -= 1;
    curTimeCounter -= 1;
    OnPerSecCount.Raise();
    // A total of 0 goes to -1 on its first tick; the lower bound brings it back to 0 before it is
    // shown, and the countdown ends there.
    curTimeCounter = std::clamp(curTimeCounter, 0, 100);
    // Sounds for 5 down to 1; reaching zero plays no tick.
    if (curTimeCounter > 0 && curTimeCounter <= 5) world().Module<Audio>().Play("tick");
    ShowCount();

    if (Present(*this, totalBoard, "totalBoard")) {
        Image& bar = *totalBoard;
        bar.fillAmount = BarFill();
        // The fill also picks the colour: 15 of 30 seconds left gives 0.5, halfway between red and
        // white.
        UiTweens::ColorTo(bar, Color::Lerp(Color::Red(), Color::White(), bar.fillAmount), 0.5f);
    }
    if (curTimeCounter > 0) return;

    state = TimeCounterState::Stop;
    // Closed before any handler runs, so later TimeTick calls return early and the ending is
    // played once.
    isPause = true;
    Transform& self = transform();
    // Ten passes of 0.2 s fill the two seconds until SelfDoneActive.
    Tweens::MoveLocalAxis(self, Tweens::Axis::Y, self.localPosition().y + 30, 0.2f)
        .SetEase(Ease::OutCirc)
        .SetLoops(10, LoopType::Yoyo);
    OnPreDoneCount.Raise();
    TellDoors(true);
    // The wait leaves time for the shake and the doors before OnDoneCount; Init cancels it by this
    // same name, so the two strings must match.
    Invoke("SelfDoneActive", 2);
}

void Timer::SelfDoneActive() { OnDoneCount.Raise(); }
