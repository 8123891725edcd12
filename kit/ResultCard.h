#pragma once
// The card a round ends on, in every mode: a solid card over a shaded world, its headline in the
// colour of a win or of a loss, the round's numbers counting up to their values (a "count" tick on
// the way, a "count_end" ding at the end), the controls of a win or of a loss, and on a win a burst
// behind the headline. The mode says whether the player won and what the numbers are; the card
// does the showing. The layout is the template assets/templates/ResultCard.json.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace platform {
class Text;
}

namespace Tovrin::Tool {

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
    /// More numbers that count up with the two scores, in the order `Show` is given them after
    /// the two (another carrier's score, a loss by its cause).
    std::vector<platform::Ref<platform::Text>> moreScores;
    /// How each number reads, in the order left, right, then `moreScores`: "{}" stands for the
    /// number ("{}/40", "−{}"); missing or empty reads the number alone. A number at 0 reads "0".
    std::vector<std::string> formats;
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
    /// The same with every number the card shows (left, right, then `moreScores`); a `headline`
    /// that is not empty reads instead of `winTitle` or `loseTitle` ("Draw!", "Red wins").
    void Show(bool won, const std::vector<int>& values, const std::string& headline = {});
    /// The scores are still counting up.
    bool counting() const { return elapsed < countTime; }
    /// The card is up.
    bool shown() const;

    void OnFrame() override;

private:
    void ShowScores(float fraction);
    platform::Text* ScoreText(std::size_t i) const;

    std::vector<int> targets;
    float elapsed = 1e9f;
    float sinceTick = 0;
};

}  // namespace Tovrin::Tool
