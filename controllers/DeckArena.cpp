/*
 * Runs one round through its states Waiting, Running and Finished. OnCreate sizes the per-carrier
 * arrays, which share the index of carriers; StartRound opens the clock and the steering; OnFrame
 * counts down and polls the carriers for pickups and falls; Finish picks the winner and shows the
 * result. Deliver and Drown are called from outside and complete later, in callbacks and delayed
 * sequences, which hold Refs and test them because a carrier may be gone by then. The score rises
 * only in the callback of a delivery.
 */
#include "controllers/DeckArena.h"

#include "controllers/BaseController.h"
#include "kit/ResultCard.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using Tovrin::DeckArena;

PLATFORM_COMPONENT(DeckArena) {
    type.Field("carriers", &DeckArena::carriers);
    type.Field("carrierNames", &DeckArena::carrierNames);
    type.Field("castle", &DeckArena::castle);
    type.Field("deliverBound", &DeckArena::deliverBound);
    type.Field("roundSeconds", &DeckArena::roundSeconds);
    type.Field("isAutoStart", &DeckArena::isAutoStart);
    type.Field("woodTemplate", &DeckArena::woodTemplate);
    type.Field("bumpReach", &DeckArena::bumpReach);
    type.Field("podium", &DeckArena::podium);
    type.Field("podiumSpacing", &DeckArena::podiumSpacing);
    type.Field("startMenu", &DeckArena::startMenu);
    type.Field("hud", &DeckArena::hud);
    type.Field("timerText", &DeckArena::timerText);
    type.Field("scoreTexts", &DeckArena::scoreTexts);
    type.Field("resultCard", &DeckArena::resultCard);
    type.Field("resultLines", &DeckArena::resultLines);
    type.Method("StartRound", &DeckArena::StartRound);
    type.Method("BackToMenu", &DeckArena::BackToMenu);
    type.Method("PlayAgain", &DeckArena::PlayAgain);
}

namespace Tovrin {

namespace {
// Wood on its way somewhere (to a bumper, into the castle, under water) is nobody's to pick up.
void LetGo(const BaseController& carrier) {
    for (const Ref<SceneObject>& item : carrier.Deck())
        if (item) item->tag = "Untagged";
}
// Between moments a carrier wears its everyday face (a new face replaces the last one at once).
void Calm(BaseController& carrier) {
    // Does nothing outside a running round, so a delayed call that lands after Finish can't
    // replace the winner's and losers' faces.
    if (DeckArena* arena = DeckArena::Find(carrier.world()); arena && arena->running())
        carrier.ShowEmoji("smile");
}
void SetActive(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
// Falls back from the listed name to the object's own name, then to "?" for a carrier that isn't
// set, so carrierNames may be shorter than carriers.
std::string NameOf(const DeckArena& arena, int i) {
    if (i < static_cast<int>(arena.carrierNames.size())) return arena.carrierNames[i];
    return arena.carriers[i] ? arena.carriers[i]->sceneObject().name : "?";
}
}  // namespace

DeckArena* DeckArena::Find(const World& world) { return world.FindObjectOfType<DeckArena>(); }

int DeckArena::IndexOf(const BaseController& carrier) const {
    for (std::size_t i = 0; i < carriers.size(); ++i)
        if (carriers[i].Get() == &carrier) return static_cast<int>(i);
    return -1;
}

void DeckArena::OnCreate() {
    // "Again" left word across the reload that the round starts at once, without the start card.
    for (Transform* root : world().roots())
        if (SceneObject& o = root->sceneObject(); o.survivesSceneLoads() && o.name == kAgainMarker) {
            startAtOnce_ = true;
            // The marker is good for one load. Left alive, it would make later loads of the arena
            // skip the start card too.
            world().Destroy(o);
        }

    // Written as a negated range so that NaN, which fails every comparison, is caught as well. For
    // example 5000 becomes 3600, while 0, -5 and NaN become 60.
    if (!(roundSeconds > 0 && roundSeconds <= kLongestRound)) {
        const float fixed = roundSeconds > kLongestRound ? kLongestRound : 60.0f;
        Log::Warning("{}: roundSeconds is {}, expected above 0 and at most {}; the round lasts {} s",
                     DebugName(), roundSeconds, kLongestRound, fixed);
        roundSeconds = fixed;
    }
    // The arrays are sized once, here, and later indexed by carrier position without a bounds
    // check, so carriers must not grow after this.
    const std::size_t n = carriers.size();
    tallies_.assign(n, {});
    lastCount_.assign(n, 0);
    wasDown_.assign(n, false);
    delivering_.assign(n, false);
    starts_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!carriers[i]) Log::Warning("{}: carriers[{}] is not set", DebugName(), i);
        // A carrier that isn't set still gets an entry, which keeps the start points in line with
        // the other arrays.
        starts_.push_back(carriers[i] ? carriers[i]->transform().position() : Vector3(0));
    }
    if (scoreTexts.size() < n || resultLines.size() < n)
        Log::Warning("{}: {} carriers but {} score texts and {} result lines", DebugName(), n,
                     scoreTexts.size(), resultLines.size());
    // The card counts as two numbers plus moreScores, so four carriers need two entries there.
    if (resultCard && resultCard->moreScores.size() + 2 != n)
        Log::Warning("{}: {} carriers but the result card has {} numbers", DebugName(), n,
                     resultCard->moreScores.size() + 2);
    timeLeft_ = roundSeconds;
}

void DeckArena::OnStart() {
    for (auto& c : carriers) {
        if (!c) continue;
        if (auto* tree = c->GetComponent<BehaviourTree>()) {
            tree->SetVariableValue("me", &c->transform());
            tree->SetVariableValue("deckBound", deliverBound);
            if (castle) tree->SetVariableValue("castle", castle.Get());
        }
    }
    if (state_ == State::Running) {  // started before its first frame (autoplay)
        Steering(true);
        // Leaves before the lines below, which would put the start menu over a round already under
        // way.
        return;
    }
    Steering(false);
    SetActive(startMenu, true);
    SetActive(hud, false);
    if (resultCard) resultCard->sceneObject().SetActive(false);
    if (isAutoStart || startAtOnce_) StartRound();
}

// Computer carriers are switched through their AI and the player's through its keyboard flag,
// which DeckPilot also reads to know whether it may press.
void DeckArena::Steering(bool on) {
    for (auto& c : carriers) {
        if (!c) continue;
        if (c->GetIsAI()) {
            c->SetAIenabled(on);
        } else {
            c->keyboard = on;
        }
        // Only sideways speed is stopped; the vertical part is kept so that a carrier in the air
        // goes on falling.
        if (!on)
            if (auto* body = c->GetComponent<RigidBody>())
                body->SetVelocity(Vector3(0, body->velocity().y, 0));
    }
}

void DeckArena::StartRound() {
    // A second call during a round changes nothing, and a finished arena can't be restarted this
    // way: PlayAgain reloads the scene instead.
    if (state_ != State::Waiting) return;
    // Set before the Calm calls below, which do nothing unless the round is running.
    state_ = State::Running;
    timeLeft_ = roundSeconds;
    SetActive(startMenu, false);
    SetActive(hud, true);
    if (resultCard) resultCard->sceneObject().SetActive(false);
    Steering(true);
    ShowScores();
    for (auto& c : carriers)
        if (c) Calm(*c);
}

void DeckArena::OnFrame() {
    if (state_ == State::Finished) {
        // A carrier that stands up after the whistle switches its tree back on: the round is over.
        for (auto& c : carriers)
            if (c && c->GetIsAI())
                if (auto* tree = c->GetComponent<BehaviourTree>(); tree && tree->enabled())
                    c->SetAIenabled(false);
        return;
    }
    if (state_ != State::Running) return;
    timeLeft_ = std::max(0.0f, timeLeft_ - world().time.deltaTime);
    // Rounded up, so 0.2 s left reads "1s" and "0s" appears only when time is really out.
    if (timerText) timerText->text = fmt::format("{:.0f}s", std::ceil(timeLeft_));
    // Comes before the check for the end, so a pickup or fall seen on the last frame still counts.
    for (int i = 0; i < static_cast<int>(carriers.size()); ++i) Watch(i);
    if (timeLeft_ <= 0) Finish();
}

void DeckArena::Watch(int i) {
    BaseController* c = carriers[i].Get();
    if (!c) return;
    const int count = c->GetDeckCount();
    // Only growth counts as collecting: 2 to 5 adds 3, and 5 to 0 after a delivery adds nothing.
    if (count > lastCount_[i]) tallies_[i].collected += count - lastCount_[i];
    lastCount_[i] = count;
    const bool down = c->GetState() == BaseController::STATE::Repal;
    // Acts on the frame the carrier goes down, so a fall that lasts many frames is counted and
    // handed over once.
    if (down && !wasDown_[i]) {
        ++tallies_[i].knockBacks;
        HandToBumper(i);
    }
    wasDown_[i] = down;
}

// The carrier that holds more and is closest took the bump; the fallen carrier's wood jumps over
// to it, one piece for each piece lost.
void DeckArena::HandToBumper(int i) {
    BaseController& victim = *carriers[i];
    if (victim.GetDeckCount() == 0) return;
    BaseController* bumper = nullptr;
    // Serves as both the limit and the nearest distance so far. With a reach of 3 and rivals at
    // 2.5 and then 1.8, the second is taken; at equal distances the later one in the list wins.
    float best = bumpReach;
    for (auto& other : carriers) {
        // A carrier holding the same number is no bumper; it must hold strictly more.
        if (!other || other.Get() == &victim || other->GetDeckCount() <= victim.GetDeckCount()) continue;
        const float d = math::Distance(other->transform().position(), victim.transform().position());
        if (d <= best) best = d, bumper = other.Get();
    }
    // With nobody in reach the fall stays counted in knockBacks, but no hand-over is counted or
    // started.
    if (!bumper) return;
    ++tallies_[i].handOvers;
    Ref<BaseController> taker(bumper);
    std::shared_ptr<ObjectTemplate> wood = woodTemplate;
    // Subscribed before PutItemToAttacker sets the hand-over going, so the first step is heard
    // too. The bumper gets new pieces made from woodTemplate; without a template it gets none.
    victim.OnPutStep.Subscribe(this, [taker, wood] {
        if (!taker || !wood) return;
        // Dropped into the bumper's body, the piece is collected the moment the two touch.
        taker->world().Instantiate(*wood, taker->transform().position() + Vector3(0, 0.8f, 0),
                                   math::Identity());
    });
    LetGo(victim);
    victim.PutItemToAttacker(bumper->transform());
    victim.ShowEmoji("angry");
    bumper->ShowEmoji("evilSmile");
    Ref<BaseController> lost(&victim);
    Tweens::Sequence(world()).AppendInterval(1.2f).LinkTo(*this).OnComplete([lost, taker] {
        if (lost) Calm(*lost);
        if (taker) Calm(*taker);
    });
}

void DeckArena::Deliver(BaseController& carrier, Transform& zone) {
    const int i = IndexOf(carrier);
    // The delivering_ flag keeps repeated calls at the zone from starting a second hand-over of
    // the same deck.
    if (i < 0 || state_ != State::Running || delivering_[i] || carrier.GetDeckCount() == 0 ||
        !carrier.IsAccept())
        return;
    delivering_[i] = true;
    Ref<BaseController> who(&carrier);
    Ref<DeckArena> self(this);
    // Trips and pieces are added here and not when the hand-over starts, so the score counts what
    // the carrier reports as put down. The index is captured by value and stays valid while
    // carriers keeps its order.
    carrier.OnPutAll.Subscribe(this, [self, i, who](int count) {
        if (!self) return;
        self->delivering_[i] = false;
        ++self->tallies_[i].deliveries;
        self->tallies_[i].delivered += count;
        self->ShowScores();
        if (!who) return;
        who->ShowEmoji("bigSmile");
        Tweens::Sequence(who->world()).AppendInterval(1.0f).LinkTo(*who).OnComplete([who] {
            if (who) Calm(*who);
        });
    });
    LetGo(carrier);
    carrier.PutItemToAttacker(zone);
}

void DeckArena::Drown(BaseController& carrier) {
    const int i = IndexOf(carrier);
    if (i < 0) return;
    ++tallies_[i].drowned;
    // A delivery cut short by the water must not leave the flag set, or Deliver would refuse this
    // carrier from then on.
    delivering_[i] = false;
    LetGo(carrier);
    for (const Ref<SceneObject>& item : carrier.Deck()) {
        if (!item) continue;
        // Taken off the carrier so that the piece sinks where it is and doesn't travel back to the
        // start point.
        item->transform().SetParent(nullptr, true);
        Tweens::MoveAxis(item->transform(), Tweens::Axis::Y, item->transform().position().y - 2, 0.6f);
        // Timed to the 0.6 s of the sinking, so the piece goes as the movement ends.
        world().Destroy(*item, 0.6f);
    }
    // Follows the loop, which still goes through Deck() to reach the pieces.
    carrier.ClearDeckCheck();
    carrier.ShowEmoji("cry");
    Ref<BaseController> who(&carrier);
    const Vector3 start = starts_[i];
    Tweens::Sequence(world()).AppendInterval(0.8f).LinkTo(*this).OnComplete([who, start] {
        if (!who) return;
        // Clears the falling speed, which would otherwise carry on at the start point.
        if (auto* body = who->GetComponent<RigidBody>()) body->SetVelocity(Vector3(0));
        // An active agent is moved by Warp so that its place on the navigation mesh moves along
        // with the object; other carriers are simply put there.
        if (auto* agent = who->GetComponent<NavAgent>(); agent && agent->isActiveAndEnabled()) {
            agent->Warp(start);
        } else {
            who->transform().SetPosition(start);
        }
        Calm(*who);
    });
}

void DeckArena::ShowScores() {
    // Stops at the shorter of the two lists, so missing score texts leave those carriers without a
    // line.
    for (std::size_t i = 0; i < carriers.size() && i < scoreTexts.size(); ++i)
        if (scoreTexts[i])
            scoreTexts[i]->text = NameOf(*this, int(i)) + " " + std::to_string(tallies_[i].delivered);
}

void DeckArena::Finish() {
    state_ = State::Finished;
    Steering(false);
    // Starting top at -1 lets a score of 0 take the lead, so a round without deliveries among
    // several carriers ends in a draw.
    int best = -1, top = -1;
    bool tie = false;
    for (int i = 0; i < static_cast<int>(tallies_.size()); ++i) {
        if (tallies_[i].delivered > top) {
            // A new lead clears an earlier tie: 7, 7, 9 is won by the third, while 4, 7, 7 is a
            // draw.
            top = tallies_[i].delivered, best = i, tie = false;
        } else if (tallies_[i].delivered == top) {
            tie = true;
        }
    }
    winner_ = tie ? -1 : best;
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        const CarrierTally& t = tallies_[i];
        if (i < resultLines.size() && resultLines[i])
            resultLines[i]->text = std::to_string(t.deliveries) + (t.deliveries == 1 ? " trip" : " trips");
        if (carriers[i]) carriers[i]->ShowEmoji(int(i) == winner_ ? "bigSmile" : "sad");
    }
    // Everyone hops onto the podium in front of the camera with what they still carry.
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        BaseController* c = carriers[i].Get();
        if (!c) continue;
        // Takes the body out of the physics so that gravity and collisions don't work against the
        // jump.
        if (auto* body = c->GetComponent<RigidBody>()) body->isKinematic = true;
        // Centres the row on the podium: four carriers at a spacing of 3.5 stand at -5.25, -1.75,
        // 1.75 and 5.25.
        const float x =
            (static_cast<float>(i) - 0.5f * static_cast<float>(carriers.size() - 1)) * podiumSpacing;
        // The winner stands one metre further along z than the rest; in a draw winner_ is -1 and
        // nobody does.
        const Vector3 spot = podium + Vector3(x, 0, int(i) == winner_ ? 1.0f : 0.0f);
        Tweens::Jump(c->transform(), spot, 1.5f, 1, 0.6f);
        Tweens::Turn(c->transform(), Vector3(0, 180, 0), 0.3f);
    }
    SetActive(hud, false);
    if (Present(*this, resultCard, "resultCard")) {
        std::vector<int> delivered;
        for (const CarrierTally& t : tallies_) delivered.push_back(t.delivered);
        // The headline is the card's own for the player's win; a draw or another's win says so.
        resultCard->Show(winner_ == 0, delivered,
                         winner_ < 0    ? std::string("Draw!")
                         : winner_ == 0 ? std::string()
                                        : NameOf(*this, winner_) + " wins");
    }
    Log::Info("deck arena: round over, {}",
              winner_ < 0 ? std::string("a draw") : NameOf(*this, winner_) + " wins");
}

void DeckArena::BackToMenu() { world().Module<SceneLoader>().LoadScene(0); }

void DeckArena::PlayAgain() {
    // Has to exist before the load begins, because the new arena looks for it in OnCreate.
    world().CreateObject(kAgainMarker).MarkSurvivesSceneLoads();
    auto& scenes = world().Module<SceneLoader>();
    const int index = scenes.activeSceneBuildIndex();
    // A negative index means the active scene has no place in the build order, so it is loaded by
    // name.
    if (index >= 0) {
        scenes.LoadScene(index);
    } else {
        scenes.LoadScene(world().SceneName(world().activeScene()));
    }
}

}  // namespace Tovrin
