#pragma once
// DeckArena: the referee of a deck-arena round. Carriers collect wood, deliver it at the castle,
// and knock over carriers that hold less; a knocked-over carrier hands its deck to the one that
// bumped it. The round lasts `roundSeconds`; the carrier that delivered the most wood wins.
//
// The arena is a frame of its own (a scene of another mode: nothing of the race comes along), and
// "Menu" loads the first scene of the build order.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class ObjectTemplate;
class Text;
}  // namespace platform

namespace Tovrin {
namespace Tool {
class ResultCard;
}

class BaseController;

/// What one carrier did in a round.
struct CarrierTally {
    int collected = 0;   ///< pieces picked up (bumps' gifts included)
    int deliveries = 0;  ///< trips that handed wood in at the castle
    int delivered = 0;   ///< pieces handed in: the score
    int knockBacks = 0;  ///< times it was knocked over
    int handOvers = 0;   ///< times it lost its deck to a bumper
    int drowned = 0;     ///< times it fell into the water
};

class DeckArena : public platform::Component {
public:
    /// The carriers of the round; the first is the player's.
    std::vector<platform::Ref<BaseController>> carriers;
    /// Names shown for the carriers, in the same order ("You", "Red", ...).
    std::vector<std::string> carrierNames;
    /// Where wood is delivered (computer carriers' trees go there).
    platform::Ref<platform::Transform> castle;
    /// Computer carriers go to deliver once they hold more than this.
    int deliverBound = 3;
    /// The longest round a level may ask for. [s]
    static constexpr float kLongestRound = 3600;
    /// [> 0, kLongestRound] seconds
    float roundSeconds = 60;
    /// Start the round at once (bots, tests); otherwise the start menu's Play does.
    bool isAutoStart = false;
    /// A piece the bumper receives for each item a knocked-over carrier hands it.
    std::shared_ptr<platform::ObjectTemplate> woodTemplate;
    /// A knocked-over carrier hands its deck to a bumper within this distance. [metres]
    float bumpReach = 3;
    /// Where the carriers line up when the round is over, `podiumSpacing` metres apart.
    platform::Vector3 podium{0, 0, -3};
    float podiumSpacing = 3.5f;
    // Screens.
    platform::Ref<platform::SceneObject> startMenu;
    platform::Ref<platform::SceneObject> hud;
    platform::Ref<platform::Text> timerText;
    /// One per carrier, in order.
    std::vector<platform::Ref<platform::Text>> scoreTexts;
    /// The result card (every mode's own): its numbers are the wood each carrier delivered, in
    /// order; the player wins when theirs is the most.
    platform::Ref<Tool::ResultCard> resultCard;
    /// Under each carrier's number on the card, its trips ("5 trips"); one per carrier, in order.
    std::vector<platform::Ref<platform::Text>> resultLines;

    /// Starts the round: trees and steering on, the clock running.
    void StartRound();
    /// Loads the first scene of the build order (the main menu).
    void BackToMenu();
    /// Plays the arena again from the start, the round under way at once.
    void PlayAgain();
    /// Hands `carrier`'s deck in at `zone` unless a hand-over of it is under way.
    void Deliver(BaseController& carrier, platform::Transform& zone);
    /// `carrier` fell into the water: its deck sinks and it starts again from its start point.
    void Drown(BaseController& carrier);

    bool running() const { return state_ == State::Running; }
    bool finished() const { return state_ == State::Finished; }
    float timeLeft() const { return timeLeft_; }
    const std::vector<CarrierTally>& tallies() const { return tallies_; }
    /// Index of the winner in `carriers`, or -1 for a draw or before the end.
    int winner() const { return winner_; }
    int IndexOf(const BaseController& carrier) const;
    /// The arena of the world, if one is loaded.
    static DeckArena* Find(const platform::World& world);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    enum class State { Waiting, Running, Finished };
    void Watch(int i);
    void HandToBumper(int i);
    void Finish();
    void Steering(bool on);
    void ShowScores();

    /// The object "Again" leaves behind across the reload.
    static constexpr const char* kAgainMarker = "DeckArenaAgain";

    State state_ = State::Waiting;
    bool startAtOnce_ = false;
    float timeLeft_ = 0;
    int winner_ = -1;
    std::vector<CarrierTally> tallies_;
    std::vector<int> lastCount_;
    std::vector<bool> wasDown_;
    std::vector<bool> delivering_;
    std::vector<platform::Vector3> starts_;
};

}  // namespace Tovrin
