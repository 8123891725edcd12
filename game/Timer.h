#pragma once
// The race countdown: whole seconds down from totalSecond on a text, a dial that drains every
// second and a bar that shrinks and reddens over the whole count. At zero it bounces, opens the
// doors and, 2 s later, raises OnDoneCount, which ends the race.

#include "game/Activable.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

#include <string>
#include <vector>

namespace platform {
class Image;
class Text;
}  // namespace platform

enum class TimeCounterState { Idle = 0, Start = 1, Running = 2, Pause = 3, Stop = 4 };

/// Callbacks of the countdown's events take nothing and return nothing.
using TimeCounterHandler = platform::Event<>;

class Timer : public platform::Component {
public:
    /// Length of the countdown in seconds. [>= 1; below 1 the bar shows empty]
    int totalSecond = 8;
    /// The per-second dial (fill runs 1 -> 0 each second); may be empty.
    platform::Ref<platform::Image> secBoard;
    /// The bar: fill is the remaining fraction, colour runs white (full) to red (empty).
    platform::Ref<platform::Image> totalBoard;
    /// The remaining whole seconds, followed by `outfit`.
    platform::Ref<platform::Text> bindText;
    std::string outfit;
    /// Doors told when the countdown starts and ends.
    std::vector<platform::Ref<Activable>> activeObj;

    TimeCounterHandler OnDoneCount;
    TimeCounterHandler OnPreDoneCount;
    TimeCounterHandler OnStartCount;
    TimeCounterHandler OnStopCount;
    TimeCounterHandler OnPauseCount;
    TimeCounterHandler OnPerSecCount;

    /// The full count, shown and paused.
    void Init();
    /// Counts down from totalSecond.
    void StartCount();
    /// Records the remaining count; the countdown goes on.
    void PauseCount();
    void PlayCount();
    /// Makes a running countdown end at its next whole second.
    void StopCount();
    void ResetCount();
    /// Seconds gathered toward the next whole second (not the remaining count).
    float GetCurrentTimer() const { return curSecondTimer; }
    /// Once per frame.
    void TimeTick();
    /// Raises OnDoneCount (called by name 2 s after the count reached zero).
    void SelfDoneActive();

    void OnFrame() override { TimeTick(); }
    /// Reports a totalSecond below 1 once.
    void OnStart() override;

private:
    void ShowCount();
    void TellDoors(bool done);
    float BarFill() const;

    int curTimeCounter = 0;
    float curSecondTimer = 0;
    bool isPause = true;
    TimeCounterState state = TimeCounterState::Idle;
    std::vector<float> timerRecord;
};
