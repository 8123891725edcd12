#include "crowd/CarBoard.h"
#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/RaceMenu.h"
#include "game/Timer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;
constexpr float kFrame = GameTestWorld::kFrame;

namespace {

// A missing object counts as not shown, so an expected false also holds when no object has that
// name. An active object under an inactive parent is not shown either.
bool Shown(World& world, const char* name) {
    SceneObject* o = world.Find(name);
    return o && o->activeInHierarchy();
}

std::string Countdown() { return GameLogicController::Instance()->timer->bindText->text; }

}  // namespace

TEST(RaceMenu, PauseFreezesTheRaceAndResumeGoesOnWhereItStopped) {
    ShippedScene race;
    race.Tap("StartButton");
    race.world.Run(1.5f);
    race.Tap("PauseButton");
    EXPECT_TRUE(Shown(race.world, "PausePanel"));
    EXPECT_FALSE(Shown(race.world, "PauseButton"));
    const std::string count = Countdown();
    Transform& rival = GameLogicController::Instance()->AIplayer->transform();
    race.world.Run(6.0f);  // the first level's rival would have left the line by now
    const Vector3 rivalAt = rival.position();
    race.world.Run(2.0f);
    EXPECT_EQ(Countdown(), count) << "the countdown waits";
    EXPECT_EQ(rival.position(), rivalAt) << "the rival waits";
    race.Tap("ResumeButton");
    EXPECT_FALSE(Shown(race.world, "PausePanel"));
    EXPECT_FLOAT_EQ(race.world.time.timeScale, 1);
    race.world.Run(1.2f);
    EXPECT_NE(Countdown(), count) << "the countdown goes on";
}

TEST(RaceMenu, MenuFromThePauseBringsTheLevelBackToItsStart) {
    ShippedScene race;
    auto logic = GameLogicController::Instance();
    const Vector3 start = logic->player->transform().position();
    race.Tap("StartButton");
    // A finger drags the stick up for two seconds and lifts.
    race.world.Module<Input>().ScriptDrag({270, 200}, {270, 330}, race.world.time.unscaledTime, 2.0f);
    race.world.Run(2.5f);
    EXPECT_GT(math::Magnitude(logic->player->transform().position() - start), 1.0f);
    race.Tap("PauseButton");
    race.world.Run(0.3f);
    race.Tap("PauseMenuButton");
    race.world.Run(0.2f);
    EXPECT_FLOAT_EQ(race.world.time.timeScale, 1);
    EXPECT_TRUE(Shown(race.world, "MainMenu"));
    EXPECT_FALSE(Shown(race.world, "PausePanel"));
    EXPECT_FALSE(Shown(race.world, "GameMenu"));
    EXPECT_EQ(logic->statu(), GAME_STATU::PreRunning);
    EXPECT_LT(math::Magnitude(logic->player->transform().position() - start), 0.1f) << "a fresh level";
    EXPECT_EQ(logic->timer->totalSecond, 40);
}

// "Play again" on the result screen starts the same level at once; the first race's drag hint
// shows until the first drag and never comes back.
TEST(RaceMenu, PlayAgainStartsTheLevelOverAndTheDragHintIsShownOnlyUntilTheFirstDrag) {
    ShippedScene race;
    auto logic = GameLogicController::Instance();
    race.Tap("StartButton");
    race.world.Run(0.1f);
    EXPECT_TRUE(Shown(race.world, "DragHint"));
    race.world.Run(1.0f);
    EXPECT_TRUE(Shown(race.world, "DragHint")) << "it waits for the player";
    ASSERT_EQ(StickPilot::EngageAll(race.world), 1);  // the pilot drags the stick as a finger would
    race.world.Run(0.5f);
    EXPECT_FALSE(Shown(race.world, "DragHint"));
    bool decided = false;
    logic->OnGameSuccess.Subscribe(&decided, [&] { decided = true; });
    logic->OnGameFail.Subscribe(&decided, [&] { decided = true; });
    for (int f = 0; f < 60 * 60 && !decided; ++f) race.world.Tick(kFrame);
    ASSERT_TRUE(decided);
    race.world.Run(0.1f);
    race.Tap("AgainButton");
    race.world.Run(0.3f);
    EXPECT_FALSE(Shown(race.world, "MainMenu")) << "straight into the race";
    EXPECT_FALSE(Shown(race.world, "AccountMenu"));
    EXPECT_TRUE(Shown(race.world, "GameMenu"));
    EXPECT_EQ(logic->statu(), GAME_STATU::Running);
    EXPECT_EQ(logic->playerCar->total, 0);
    EXPECT_EQ(GameUIController::Instance()->playerScore->text, "0");
    EXPECT_FALSE(Shown(race.world, "DragHint")) << "the player has dragged before";
}

// The first race teaches: once the crowd first holds a good, "Your crowd grabs goods!", then
// "Bring them to your car!" until a good lands in the car; the race after it teaches nothing.
// The pause hides the stick and the tips, and resuming brings back what was shown.
TEST(RaceMenu, TheFirstRaceTeachesOnceAndThePauseHidesTheStickAndTheTips) {
    ShippedScene race;
    auto logic = GameLogicController::Instance();
    race.Tap("StartButton");
    ASSERT_EQ(StickPilot::EngageAll(race.world), 1);
    std::vector<std::string> shown;  // the tips in the order they came up
    bool paused = false;
    bool decided = false;
    logic->OnGameSuccess.Subscribe(&decided, [&] { decided = true; });
    logic->OnGameFail.Subscribe(&decided, [&] { decided = true; });
    for (int f = 0; f < 60 * 60 && !decided; ++f) {
        race.world.Tick(kFrame);
        for (const char* tip : {"GrabTip", "CarTip"})
            if (Shown(race.world, tip) && (shown.empty() || shown.back() != tip)) shown.push_back(tip);
        if (!paused && Shown(race.world, "CarTip")) {
            paused = true;
            bool heldGoods = false;
            for (auto& s : logic->player->followers) heldGoods = heldGoods || (s && s->heldCount() > 0);
            EXPECT_TRUE(heldGoods);
            EXPECT_EQ(logic->playerCar->total, 0) << "the car tip comes before the first score";
            // The pilot's finger is on the stick: the pause comes as the button's call.
            RaceMenu* menu = race.world.FindObjectOfType<RaceMenu>();
            ASSERT_TRUE(menu);
            menu->Pause();
            race.world.Tick(kFrame);
            EXPECT_TRUE(Shown(race.world, "PausePanel"));
            EXPECT_FALSE(Shown(race.world, "Joystick")) << "the stick is hidden while paused";
            EXPECT_FALSE(Shown(race.world, "CarTip"));
            menu->Resume();
            race.world.Tick(kFrame);
            EXPECT_TRUE(Shown(race.world, "Joystick"));
            EXPECT_TRUE(Shown(race.world, "CarTip"));
        }
    }
    ASSERT_TRUE(decided);
    EXPECT_EQ(shown, (std::vector<std::string>{"GrabTip", "CarTip"}));
    race.world.Run(1.2f);
    race.Tap(Shown(race.world, "AgainButton") ? "AgainButton" : "RetryButton");  // after a win or a loss
    race.world.Run(0.3f);
    ASSERT_EQ(StickPilot::EngageAll(race.world), 1);
    for (int f = 0; f < 60 * 20; ++f) {
        race.world.Tick(kFrame);
        ASSERT_FALSE(Shown(race.world, "GrabTip") || Shown(race.world, "CarTip")) << "taught once";
    }
}

// At the car: the leader driven straight at its truck stops at the truck's side (the truck is
// solid), the bubble over it hides while it stands in the car's volume, and the car's board hides
// while it would stand in the band at the top of the screen that the scores hold.
TEST(RaceMenu, AtTheCarTheLeaderStaysOutOfTheTruckAndNothingCoversTheScores) {
    ShippedScene race;
    auto logic = GameLogicController::Instance();
    race.Tap("StartButton");
    Transform& leader = logic->player->transform();
    Transform& car = logic->playerCar->transform();
    // Straight at the car, from the leader's start, for as long as it takes and more.
    const Vector3 way = car.position() - leader.position();
    const Vector2 at(270, 200),
        to(270 + 120 * way.x / math::Magnitude(way), 200 + 120 * way.z / math::Magnitude(way));
    race.world.Module<Input>().ScriptDrag(at, to, race.world.time.unscaledTime, 14.0f);
    SceneObject* bubble = race.world.Find("Player")->transform().Find("Counter/Badge")
                              ? &race.world.Find("Player")->transform().Find("Counter/Badge")->sceneObject()
                              : nullptr;
    ASSERT_TRUE(bubble);
    auto* board = logic->playerCar->GetComponentInChildren<CarBoard>();
    ASSERT_TRUE(board);
    Camera* camera = Camera::main(race.world);
    ASSERT_TRUE(camera);
    bool inZone = false, boardHidden = false;
    float deepest = 1e9f;  // the leader's least distance into the truck's front, along the car
    for (int f = 0; f < 60 * 14; ++f) {
        race.world.Tick(kFrame);
        const Vector3 local = car.InverseTransformPoint(leader.position());
        const bool zone = std::fabs(local.x) <= 2 && std::fabs(local.z) <= 2;
        if (zone) {
            inZone = true;
            EXPECT_FALSE(bubble->activeInHierarchy()) << "the bubble shows inside the car's volume";
        }
        if (std::fabs(local.x) < 1.1f) deepest = std::min(deepest, 4.0f - 1.9f - local.z);
        // The board, where it shows, stays below the scores' band.
        RectTransform* rect = board->board.Get();
        if (rect->sceneObject().activeSelf()) {
            for (const Vector3& corner : rect->GetWorldCorners())
                EXPECT_LT(camera->WorldToScreenPoint(corner).y, 960 - 560 / 2.0f + 1) << "frame " << f;
        } else {
            boardHidden = true;
        }
    }
    EXPECT_TRUE(inZone) << "the leader reached its car's volume";
    EXPECT_GT(deepest, 0.0f) << "the leader went into the truck";
    EXPECT_TRUE(boardHidden) << "the board hid while the car stood in the scores' band";
}
