#pragma once
// The card a round ends on, in any mode: a solid card over a shaded world, its headline, two
// scores counting up to their values (a tick on each step), the controls of a win or of a loss,
// and on a win a burst behind the headline. The mode fills the texts' final values and says
// whether the player won; the card does the showing.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace platform {
class Text;
}

namespace Tovrin::Game {

class ResultCard : public platform::Component {
public:
    /// The card itself: it pops in as the result shows.
    platform::Ref<platform::SceneObject> card;
    /// The headline and what it reads after a win and after a loss.
    platform::Ref<platform::Text> title;
    std::string winTitle = "You win!";
    std::string loseTitle = "You lose";
    platform::Color winColor{1.0f, 0.64f, 0.0f, 1};
    platform::Color loseColor{0.37f, 0.34f, 0.31f, 1};
    /// The two scores (the player's first); each counts up from 0 to the value it is shown with.
    platform::Ref<platform::Text> leftScore;
    platform::Ref<platform::Text> rightScore;
    /// Shown after a win only, and after a loss only (the main button differs).
    std::vector<platform::Ref<platform::SceneObject>> winOnly;
    std::vector<platform::Ref<platform::SceneObject>> loseOnly;
    /// The win's burst behind the headline; hidden after a loss.
    platform::Ref<platform::SceneObject> burst;
    /// Seconds the scores take to count up. [>= 0; 0 shows them at once]
    float countTime = 1.0f;
    /// Seconds between two ticks of the count-up. [> 0]
    float tickEvery = 0.08f;
    /// Degrees the main camera tips further down as the card shows, so the crowd it follows stands
    /// above the card instead of behind it; 0 leaves the camera alone. [degrees]
    float cameraTilt = 0;

    /// Shows the card after a win or a loss, both scores counting up to `left` and `right`.
    void Show(bool won, int left, int right);
    /// The scores are still counting up.
    bool counting() const { return elapsed < countTime; }

    void OnFrame() override;

private:
    void ShowScores(float fraction);

    int leftTarget = 0;
    int rightTarget = 0;
    float elapsed = 1e9f;
    float sinceTick = 0;
};

}  // namespace Tovrin::Game
