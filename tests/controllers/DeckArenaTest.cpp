// The shipped deck arena (assets/scenes/deck_arena.json), as the player meets it.
#include "DeckStage.h"

#include "controllers/CarrierBadge.h"
#include "controllers/DeckArena.h"
#include "kit/ResultCard.h"
#include "platform/audio/Audio.h"
#include "platform/core/Asset.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace platform;
using Tovrin::BaseController;
using Tovrin::DeckArena;

namespace {

// Loads the shipped scene and lets it settle for 0.1 s, leaving it on the start menu; each test
// starts the round itself. The screen size is set before the load, so the scene comes up at 540 by
// 960. The constructor uses EXPECT because GoogleTest's ASSERT macros cannot be used in one.
struct Arena {
    DeckStage s{false};
    DeckArena* arena = nullptr;
    Arena() {
        s.world.screen = {540, 960};
        EXPECT_TRUE(s.world.Module<SceneLoader>().LoadScene("deck_arena"));
        arena = DeckArena::Find(s.world);
        EXPECT_NE(arena, nullptr);
        s.Run(0.1f);
    }
    // Carrier 0 is the player's, and carrier 1 is driven by a behaviour tree. The arena's tallies
    // use the same indices.
    BaseController& carrier(int i) { return *arena->carriers.at(i); }
    /// Hangs `n` wood pieces of the game's template on carrier `i`.
    void Give(int i, int n) {
        // The pieces are laid 0.1 apart along z and handed over through the trigger callback, so
        // it does not matter where the carrier stands. Callers run some frames before they count
        // the deck.
        for (int k = 0; k < n; ++k) {
            SceneObject* w = s.world.Instantiate(*Resources::Load<ObjectTemplate>("templates/Wood"),
                                                 Vector3(0, 0.2f, -12.5f + 0.1f * k), math::Identity());
            carrier(i).OnTriggerBegin(*w->GetComponent<Collider>());
        }
    }
};

}  // namespace

TEST(DeckArena, ReachedFromTheRaceMenuAndBack) {
    DeckStage s(false);
    s.world.screen = {540, 960};
    auto& scenes = s.world.Module<SceneLoader>();
    ASSERT_TRUE(scenes.LoadScene(0));
    s.Run(0.1f);
    SceneObject* entry = s.world.Find("DeckArenaButton");
    ASSERT_NE(entry, nullptr) << "the main menu offers the arena";
    entry->GetComponent<Button>()->Click();
    s.Run(0.1f);
    ASSERT_NE(DeckArena::Find(s.world), nullptr);
    // Objects that survive scene loads would carry over from the race into the arena, so no root
    // may be marked that way.
    for (Transform* root : s.world.roots())
        EXPECT_FALSE(root->sceneObject().survivesSceneLoads())
            << root->sceneObject().name << " of the race stayed";
    SceneObject* start = s.world.Find("StartMenu");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->activeInHierarchy());

    // The arena is looked up afresh here and again after the run, since going back to the menu
    // removes it.
    DeckArena::Find(s.world)->BackToMenu();
    s.Run(0.1f);
    EXPECT_EQ(DeckArena::Find(s.world), nullptr);
    SceneObject* menu = s.world.Find("MainMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->activeInHierarchy());
    EXPECT_EQ(s.world.caughtErrors(), 0);
}

TEST(DeckArena, NothingMovesBeforePlayAndTheRoundEndsOnItsClock) {
    Arena a;
    EXPECT_FALSE(a.arena->running());
    EXPECT_FALSE(a.carrier(0).keyboard) << "no steering on the start menu";
    EXPECT_FALSE(a.carrier(1).GetComponent<BehaviourTree>()->enabled());
    a.arena->StartRound();
    a.s.Run(1.0f);
    EXPECT_TRUE(a.carrier(0).keyboard);
    EXPECT_TRUE(a.carrier(1).GetComponent<BehaviourTree>()->enabled());
    EXPECT_NEAR(a.arena->timeLeft(), a.arena->roundSeconds - 1, 0.05f);
    // One second of the round is already gone, so this runs a second past its end.
    a.s.Run(a.arena->roundSeconds);
    EXPECT_TRUE(a.arena->finished());
    EXPECT_TRUE(a.arena->resultCard->shown());
    EXPECT_FALSE(a.arena->resultCard->title->text.empty());
    EXPECT_FALSE(a.carrier(0).keyboard);

    // "Again" goes straight into a new round, past the start card.
    a.arena->PlayAgain();
    a.s.Run(0.1f);
    // The new round has its own arena to find; the pointer kept in `a` belongs to the finished one
    // and is not used from here on.
    DeckArena* again = DeckArena::Find(a.s.world);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->running());
    EXPECT_FALSE(again->startMenu->activeInHierarchy());
    EXPECT_TRUE(again->hud->activeInHierarchy());
    EXPECT_NEAR(again->timeLeft(), again->roundSeconds - 0.1f, 0.05f);
    // Through the menu and back, the arena opens on its start card again.
    again->BackToMenu();
    a.s.Run(0.1f);
    ASSERT_TRUE(a.s.world.Module<SceneLoader>().LoadScene("deck_arena"));
    a.s.Run(0.1f);
    // The skipping of the start card belongs to "Again" alone and must not linger into a later
    // visit.
    EXPECT_FALSE(DeckArena::Find(a.s.world)->running());
}

TEST(DeckArena, WaterTakesTheDeckAndSendsTheCarrierBack) {
    Arena a;
    a.arena->StartRound();
    BaseController& you = a.carrier(0);
    // Kept because the water must bring the carrier back to within half a unit of this spot.
    const Vector3 start = you.transform().position();
    a.Give(0, 2);
    a.s.Run(0.4f);
    ASSERT_EQ(you.GetDeckCount(), 2);
    // Puts the carrier straight into the middle of the pool; the frames that follow let the
    // physics report the water.
    you.transform().SetPosition(a.s.world.Find("Pool")->transform().position());
    a.s.Run(0.2f);
    EXPECT_EQ(you.GetDeckCount(), 0);
    EXPECT_EQ(a.arena->tallies()[0].drowned, 1);
    // Looks among the scene's roots for a mark with a text below it. Roots of another name yield a
    // null text and are passed over.
    const bool marked = std::any_of(a.s.world.roots().begin(), a.s.world.roots().end(), [](Transform* r) {
        const Text* t =
            r->sceneObject().name == "LossMark" ? r->sceneObject().GetComponentInChildren<Text>() : nullptr;
        // The escape takes exactly four hex digits, so this is the minus sign U+2212 followed by
        // the digit 2. A plain hyphen would not match.
        return t && t->text == "\u22122";
    });
    EXPECT_TRUE(marked) << "the two pieces the water took rise over the carrier";
    // With the 0.2 s above, the carrier has 1.2 s from entering the water to being back at its
    // start.
    a.s.Run(1.0f);
    EXPECT_LT(math::Distance(you.transform().position(), start), 0.5f);
    auto& audio = a.s.world.Module<Audio>();
    EXPECT_EQ(audio.PlayedCount("wood_pick"), 1) << "two pieces in one frame, one pick-up";
    EXPECT_EQ(audio.PlayedCount("splash"), 1);
}

TEST(DeckArena, AFallenCarriersWoodGoesToTheOneThatBumpedIt) {
    Arena a;
    a.arena->StartRound();
    BaseController& you = a.carrier(0);
    BaseController& red = a.carrier(1);
    // Sets the two side by side, 1.2 apart. The collision itself is built by hand below, so the
    // test does not rely on the bodies meeting.
    red.transform().SetPosition(you.transform().position() + Vector3(1.2f, 0, 0));
    a.Give(0, 4);
    a.Give(1, 2);
    a.s.Run(0.4f);
    Collision bump;
    // The collision is told to red, so it names the other party: your collider and your body. Red
    // holds 2 pieces against your 4 and is the one that falls.
    bump.collider = you.GetComponent<Collider>();
    bump.rigidBody = you.GetComponent<RigidBody>();
    red.OnCollisionBegin(bump);
    a.s.Run(1.5f);
    EXPECT_EQ(a.arena->tallies()[1].knockBacks, 1);
    EXPECT_EQ(a.arena->tallies()[1].handOvers, 1);
    EXPECT_EQ(red.GetDeckCount(), 0);
    // Your own 4 and the 2 that red dropped. Red's empty deck above shows that the pieces are not
    // counted twice.
    EXPECT_EQ(you.GetDeckCount(), 6) << "one piece for each piece lost";
    EXPECT_EQ(a.s.world.caughtErrors(), 0);
}

// Wherever the player's carrier runs on the field, the camera keeps it on the screen below the
// scores, and the height of its stack shows over it while it holds any.
TEST(DeckArena, TheCameraKeepsYourCarrierOnScreenWithItsStackOverIt) {
    Arena a;
    a.arena->StartRound();
    BaseController& you = a.carrier(0);
    const Camera* cam = Camera::main(a.s.world);
    ASSERT_NE(cam, nullptr);
    // Screen y grows upward. The scores take the top 340 of a layout 1920 high, which is 170 of
    // these 960 pixels, so the carrier's head must stay below 790.
    const float w = 540, h = 960, hudBottom = h * (1 - 340.0f / 1920);
    // Three spots close to the corners of the field, where the camera has most trouble, and then
    // the centre.
    for (const Vector3& spot :
         {Vector3(6.5f, 0, -11.5f), Vector3(-6.5f, 0, 11), Vector3(6.5f, 0, 11), Vector3(0, 0, 0)}) {
        you.transform().SetPosition(spot);
        // The carrier jumps to the spot at once, so the camera needs time to catch up before
        // anything is measured.
        a.s.Run(1.5f);
        const Vector3 feet = cam->WorldToScreenPoint(you.transform().position());
        // A point 2.2 above the feet stands for the top of the carrier. The feet are held to the
        // side and bottom margins, the head to the scores.
        const Vector3 head = cam->WorldToScreenPoint(you.transform().position() + Vector3(0, 2.2f, 0));
        EXPECT_GT(feet.x, 0.05f * w) << spot.x << "," << spot.z;
        EXPECT_LT(feet.x, 0.95f * w) << spot.x << "," << spot.z;
        EXPECT_GT(feet.y, 0.05f * h) << spot.x << "," << spot.z;
        EXPECT_LT(head.y, hudBottom) << spot.x << "," << spot.z << ": under the scores";
    }
    const auto* badge = you.GetComponent<Tovrin::CarrierBadge>();
    ASSERT_TRUE(badge && badge->label);
    // The label sits on a plate, and the plate is what gets shown or hidden, so the test watches
    // the parent.
    SceneObject* plate = &badge->label->transform().parent()->sceneObject();
    EXPECT_FALSE(plate->activeInHierarchy()) << "nothing carried, nothing shown";
    a.Give(0, 3);
    a.s.Run(0.2f);
    EXPECT_TRUE(plate->activeInHierarchy());
    EXPECT_EQ(plate->GetComponentInChildren<Text>()->text, "3");
    EXPECT_EQ(a.s.world.caughtErrors(), 0);
}

// A finger that keeps dragging toward an edge runs the carrier into the wall, never past it.
TEST(DeckArena, ACarrierDrivenAtTheEdgeStaysOnTheField) {
    Arena a;
    a.arena->StartRound();
    BaseController& you = a.carrier(0);
    // The times count from the present clock because the arena has already been running. No Up
    // follows, so the finger keeps steering for the whole 5 s.
    a.s.input().ScriptPointer(PointerPhase::Down, {270, 300}, a.s.world.time.unscaledTime);
    a.s.input().ScriptPointer(PointerPhase::Move, {530, 300}, a.s.world.time.unscaledTime + 0.05);
    a.s.Run(5.0f);
    // Both bounds are needed: without this one, a carrier that never moved would pass the check on
    // the wall.
    EXPECT_GT(you.transform().position().x, 5.0f) << "the drag ran it toward the edge";
    EXPECT_LT(you.transform().position().x, 8.0f) << "the field ends at x = 8";
}

// Each case rewrites the length in a copy of the shipped scene and loads that text. Too long a
// round is cut to kLongestRound, which shows as 3600 s, while zero and negative lengths become 60
// s. Each gives one warning.
TEST(DeckArena, ARoundLengthOutOfRangeIsLoggedAndFixed) {
    struct Case {
        double roundSeconds;
        float fixed;
        const char* timer;
    };
    const Case cases[] = {{1e30, DeckArena::kLongestRound, "3600s"}, {-5, 60, "60s"}, {0, 60, "60s"}};
    std::ifstream in(std::string(CROWD_ASSETS_DIR) + "/scenes/deck_arena.json");
    const nlohmann::json shipped = nlohmann::json::parse(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundSeconds);
        nlohmann::json scene = shipped;
        int set = 0;
        // Every DeckArena of the scene gets the length.
        std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& j) {
            // The object test must come first, since value() throws on JSON of another kind. The
            // walk goes down through arrays and objects alike, so the arena is found at whatever
            // depth it sits.
            if (j.is_object() && j.value("$type", "") == "DeckArena")
                j["roundSeconds"] = c.roundSeconds, ++set;
            if (j.is_structured())
                for (auto& v : j) walk(v);
        };
        walk(scene);
        // Without this count, a renamed type would leave the shipped length in place and the case
        // would test nothing.
        ASSERT_EQ(set, 1);
        DeckStage s(false);
        s.world.screen = {540, 960};
        ASSERT_TRUE(s.world.Module<SceneLoader>().LoadSceneText(scene.dump(), "scenes/deck_arena.json"));
        DeckArena* arena = DeckArena::Find(s.world);
        ASSERT_NE(arena, nullptr);
        EXPECT_EQ(s.log.Count(LogLevel::Warning, "roundSeconds is"), 1);
        EXPECT_EQ(arena->roundSeconds, c.fixed);
        arena->StartRound();
        s.Run(0.1f);
        // About 0.1 s of the round is gone, yet 59.9 s must read as 60s: the display does not cut
        // the fraction off.
        EXPECT_EQ(arena->timerText->text, c.timer);
    }
}

// The round's screen has the race's pause: "II" stops the clock and everyone on the field,
// Resume goes on where it stopped; the drag hint stays until the first drag.
TEST(DeckArena, PauseStopsTheRoundAndTheHintWaitsForTheFirstDrag) {
    Arena a;
    a.arena->StartRound();
    a.s.Run(0.5f);
    SceneObject* hint = a.s.world.Find("Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->activeInHierarchy());
    SceneObject* pause = a.s.world.Find("PauseButton");
    ASSERT_TRUE(pause && pause->activeInHierarchy());
    pause->GetComponent<Button>()->Click();
    // Read right after the click, with no frame in between. The 2 s that follow must leave it as
    // it is.
    const float left = a.arena->timeLeft();
    a.s.Run(2.0f);
    EXPECT_FLOAT_EQ(a.arena->timeLeft(), left);
    SceneObject* resume = a.s.world.Find("ResumeButton");
    ASSERT_TRUE(resume && resume->activeInHierarchy());
    resume->GetComponent<Button>()->Click();
    a.s.Run(1.0f);
    // A full second runs after Resume; the 0.1 s of slack allows for the frames around the click.
    EXPECT_LT(a.arena->timeLeft(), left - 0.9f);
    EXPECT_TRUE(hint->activeInHierarchy()) << "no drag yet";
    // The drag begins now and lasts 0.3 s, so it is over within the next run. The button clicks
    // before it did not count as a drag.
    a.s.input().ScriptDrag({270, 300}, {270, 500}, a.s.world.time.unscaledTime, 0.3f);
    a.s.Run(0.5f);
    EXPECT_FALSE(hint->activeInHierarchy());
    EXPECT_EQ(a.s.world.caughtErrors(), 0);
}

// The arena's camera, badges and cues keep the arena they play in: nothing walks the scene every
// frame of a round (the computer carriers' searches for wood and for prey still look around now
// and then).
TEST(DeckArena, NoPieceWalksTheSceneEveryFrame) {
    Arena a;
    a.arena->StartRound();
    a.s.Run(0.2f);
    // The counter only matters as a difference. It is read after 0.2 s so that the searches made
    // while the round starts are left out.
    const std::uint64_t walks = a.s.world.sceneWalks();
    const int frames = 60;
    for (int i = 0; i < frames; ++i) a.s.Step();
    // A single piece that walked the scene each frame would add 60 by itself and fail this. The
    // carriers' occasional searches have to fit below that.
    EXPECT_LT(a.s.world.sceneWalks() - walks, static_cast<std::uint64_t>(frames));
}
