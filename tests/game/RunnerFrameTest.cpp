#include "formation/Collector.h"
#include "formation/GroupManager.h"
#include "formation/PathWalkController.h"
#include "formation/RunnerFrame.h"
#include "formation/RunnerPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "kit/ResultCard.h"
#include "platform/audio/Audio.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace platform;
using namespace Tovrin::Game;

namespace {
// Returns the first button with that name, or nullptr. A match may be one that is not on screen,
// so a caller that cares checks activeInHierarchy itself.
Button* ButtonNamed(World& world, const std::string& name) {
    for (Button* b : world.FindObjectsOfType<Button>(true))
        if (b->sceneObject().name == name) return b;
    return nullptr;
}
}  // namespace

// The race's main menu leads to the runner; the runner's result leads back to the menu.
TEST(RunnerFrame, TheMainMenuLeadsToTheRunnerAndItsResultBack) {
    ShippedScene race("race1", ShippedScene::Setup::Bare);
    ASSERT_TRUE(race.loaded);
    World& world = race.world;
    auto& scenes = world.Module<SceneLoader>();
    world.Run(0.1f);
    Button* toRunner = ButtonNamed(world, "Runner1Button");
    ASSERT_NE(toRunner, nullptr);
    toRunner->Click();
    world.Run(0.1f);
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 3);
    RunnerFrame* frame = world.FindObjectOfType<RunnerFrame>();
    ASSERT_NE(frame, nullptr);
    // The race's controller and menus belong to the race's scenes: none came along.
    EXPECT_FALSE(GameUIController::Instance());
    EXPECT_FALSE(GameLogicController::Instance());

    ASSERT_EQ(RunnerPilot::EngageAll(world), 1);
    for (int i = 0; i < 60 * 90 && frame->settledAt() < 0; ++i) world.Tick(1.0f / 60);
    ASSERT_TRUE(frame->decided());
    EXPECT_TRUE(frame->won());
    EXPECT_EQ(frame->placed(), Collector::kGridCells);
    // The lipsticks the grid had no room for went to the frame, and go with the level.
    EXPECT_GT(frame->transform().childCount(), 0u);
    EXPECT_FALSE(frame->sceneObject().survivesSceneLoads());
    world.Run(2);
    Button* menu = ButtonNamed(world, "MenuButton");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->sceneObject().activeInHierarchy());
    menu->Click();
    world.Run(0.5f);
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    auto ui = GameUIController::Instance();
    ASSERT_TRUE(ui);  // the menu's scene brought its own
    EXPECT_TRUE(ui->mainMenu->activeSelf());
    EXPECT_EQ(world.FindObjectOfType<RunnerFrame>(), nullptr);
}

// The race cycle's scene load (the result menu's "Next level") may also bring the runner: the race's
// frame stays behind and the walk goes on.
TEST(RunnerFrame, ReachedThroughTheUisSceneLoadTheRaceFrameStaysBehind) {
    ShippedScene race("race3", ShippedScene::Setup::Bare);
    ASSERT_TRUE(race.loaded);
    World& world = race.world;
    world.Run(0.1f);
    auto ui = GameUIController::Instance();
    ASSERT_TRUE(ui);
    ui->StartRoutine(ui->LoadScene(3), "LoadScene");
    world.Run(1);
    RunnerFrame* frame = world.FindObjectOfType<RunnerFrame>();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(ui);
    EXPECT_FALSE(GameUIController::Instance());
    ASSERT_TRUE(frame->walker);
    EXPECT_GT(frame->walker->walker->position().z, 1);
}

namespace {
struct SeenMark {
    std::string text;
    Vector3 at;
};

// Plays the shipped runner with its pilot or without a finger on the screen until the result
// card shows, noting every loss mark as it rises.
struct RunnerRun {
    ShippedScene scene{"runner1", ShippedScene::Setup::Bare, 1};
    World& world = scene.world;
    RunnerFrame* frame = nullptr;
    std::vector<SeenMark> marks;

    explicit RunnerRun(bool steer) {
        frame = world.FindObjectOfType<RunnerFrame>();
        if (steer) {
            EXPECT_EQ(RunnerPilot::EngageAll(world), 1);
        }
        for (int i = 0; i < 60 * 60 && !(frame->resultCard && frame->resultCard->shown()); ++i) {
            world.Tick(1.0f / 60);
            for (Transform* root : world.roots())
                if (SceneObject* o = &root->sceneObject(); o->name == "LossMark") {
                    if (Text* t = o->GetComponentInChildren<Text>()) {
                        auto same = [&](const SeenMark& m) {
                            return math::Distance(m.at, o->transform().position()) < 1.6f;
                        };
                        auto it = std::find_if(marks.begin(), marks.end(), same);
                        if (it == marks.end()) marks.push_back({t->text, o->transform().position()});
                        else it->text = t->text;
                    }
                }
        }
    }
    int MarkTotal() const {
        int n = 0;
        for (const SeenMark& m : marks) n += std::stoi(m.text.substr(3));  // after the "−" sign
        return n;
    }
};
}  // namespace

// Steering pays: the pilot, steering toward lipsticks and away from what takes them, fills the
// grid; the same run with nobody steering does not, and loses some to the door's post.
TEST(RunnerFrame, SteeringFillsTheGridThatARunLeftAloneLeavesShort) {
    RunnerRun steered(true), alone(false);
    ASSERT_TRUE(steered.frame->decided() && alone.frame->decided());
    EXPECT_TRUE(steered.frame->won());
    EXPECT_FALSE(alone.frame->won());
    EXPECT_GT(steered.frame->placed(), alone.frame->placed());
    EXPECT_GT(alone.frame->lostToDoors(), 0) << "a formation left in the middle meets the door's left post";
    EXPECT_EQ(steered.frame->lostToDoors(), 0);
    // The hint stays up for a player who has not dragged yet, and goes with the first drag.
    EXPECT_FALSE(steered.frame->hint->activeSelf());
}

// Each loss is counted once, by what caused it, and shown where it happened: the marks' numbers
// add up to the losses, the door's mark rises at the door, and the result card lists each cause.
TEST(RunnerFrame, EveryLossIsCountedByItsCauseAndMarkedWhereItHappened) {
    RunnerRun run(false);
    RunnerFrame& f = *run.frame;
    const int lips = f.lostToLips(), obstacles = f.lostToObstacles(), doors = f.lostToDoors();
    EXPECT_GT(lips, 0);
    EXPECT_GT(obstacles, 0);
    EXPECT_GT(doors, 0);
    EXPECT_EQ(obstacles + doors, f.group->knockedCount);
    EXPECT_EQ(run.MarkTotal(), lips + obstacles + doors);
    const SceneObject* post = run.world.Find("DoorPostLeft");
    ASSERT_NE(post, nullptr);
    const bool markAtDoor = std::any_of(run.marks.begin(), run.marks.end(), [&](const SeenMark& m) {
        return std::abs(m.at.z - post->transform().position().z) < 1.5f &&
               m.text == "\u2212" + std::to_string(doors);
    });
    EXPECT_TRUE(markAtDoor) << "the door's losses show as one mark at the door";
    ASSERT_TRUE(f.resultCard);
    run.world.Run(f.resultCard->countTime + 0.1f);
    const auto& losses = f.resultCard->moreScores;
    ASSERT_EQ(losses.size(), 3u);
    EXPECT_EQ(losses[0]->text, "\u2212" + std::to_string(lips));
    EXPECT_EQ(losses[1]->text, "\u2212" + std::to_string(obstacles));
    EXPECT_EQ(losses[2]->text, "\u2212" + std::to_string(doors));
    EXPECT_TRUE(f.hint->activeSelf() == false) << "the result card has the screen";
    auto& audio = run.world.Module<Audio>();
    EXPECT_GT(audio.PlayedCount("lipstick_lost"), 0);
    EXPECT_GT(audio.PlayedCount("lipstick_join"), 0);
    EXPECT_EQ(audio.PlayedCount("grid_short"), 1);
    EXPECT_EQ(run.world.caughtErrors(), 0);
}

// The run has the race's pause: "II" holds the formation where it walks, Resume lets it go on.
TEST(RunnerFrame, PauseHoldsTheWalkUntilResume) {
    ShippedScene run("runner1");
    RunnerFrame* frame = run.world.FindObjectOfType<RunnerFrame>();
    ASSERT_TRUE(frame && frame->walker);
    run.world.Run(1.0f);
    EXPECT_TRUE(frame->hint->activeSelf()) << "shown on entering, until the first drag";
    run.Tap("PauseButton");
    const float z = frame->walker->walker->position().z;
    run.world.Run(1.0f);
    EXPECT_FLOAT_EQ(frame->walker->walker->position().z, z);
    run.Tap("ResumeButton");
    run.world.Run(1.0f);
    EXPECT_GT(frame->walker->walker->position().z, z + 3);
    EXPECT_EQ(run.world.caughtErrors(), 0);
}
