#pragma once
// A team's car: goods its stickmen hand over jump into it one after another, each adding its value
// to the car's total and score text with a floating "+value" label. At the end of the race the
// goods still carried come in at half value, one every perLen seconds.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/tween/Tween.h"

#include <memory>
#include <vector>

namespace platform {
class Text;
}

class CollectorArea : public platform::Component {
public:
    /// Seconds between two half-score goods, and part of the spacing of goods coming in. [>= 0]
    float perLen = 0.2f;
    /// Extra seconds between goods coming in. [>= 0]
    float timeSpace = 0;
    /// The point goods jump into.
    platform::Ref<platform::Transform> collectPos;
    /// The car's body: squashes when a good comes in; waiting goods ride on it.
    platform::Ref<platform::Transform> collector;
    /// The score text the game screen shows for this car.
    platform::Ref<platform::Text> linked_text;
    /// The floating score label; its root carries a text.
    std::shared_ptr<platform::ObjectTemplate> HUD_prefeb;
    /// The car's world-space canvas that labels go under.
    platform::Ref<platform::Transform> canvas;
    /// The car's own total over its roof; may be empty.
    platform::Ref<platform::Text> boardText;

    /// Scores a handed-over good at full value: at once, or after the goods before it.
    void AddItem(platform::Transform& item);
    /// Queues a good to be scored at half value by PopoutAllScoreItem.
    void AddHalfScoreItem(platform::Transform& item);
    /// Hands in the queued goods at half value, one every perLen seconds.
    platform::Routine PopoutAllScoreItem();
    /// Starts PopoutAllScoreItem on this car.
    void StartPopout();
    int GetTotalScore() const { return total; }
    /// The car's score. [>= 0 for goods of positive value]
    int total = 0;
    /// Writes "0" into the score text.
    void InitText();

    void OnFrame() override;

    int waitingCount() const { return static_cast<int>(waitList.size()); }
    int halfScoreCount() const { return static_cast<int>(scoreWait.size()); }

private:
    void OneItemAddCollector(platform::Transform& item);
    void Scored(platform::Transform& item, int points);

    float timer = 0;
    std::vector<platform::Ref<platform::Transform>> waitList;
    platform::TweenSequence efkSeq;
    std::vector<platform::Ref<platform::Transform>> scoreWait;
};
