#include "formation/Collector.h"
#include "formation/PathWalkController.h"
#include "formation/RunnerFrame.h"
#include "formation/RunnerPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Button.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;

namespace {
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
    Button* toRunner = ButtonNamed(world, "RunnerButton");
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
