#include "formation/Collector.h"
#include "formation/PathWalkController.h"
#include "formation/RunnerPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/RunnerFrame.h"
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
    auto ui = GameUIController::Instance();
    ASSERT_TRUE(ui);
    EXPECT_FALSE(ui->mainMenu->activeSelf());  // the race's menu is put away while the runner plays

    ASSERT_EQ(RunnerPilot::EngageAll(world), 1);
    for (int i = 0; i < 60 * 60 && !(frame->decided() && frame->won() &&
                                     GameLogicController::Instance()->transform().childCount() > 0);
         ++i)
        world.Tick(1.0f / 60);
    ASSERT_TRUE(frame->decided());
    EXPECT_TRUE(frame->won());
    EXPECT_EQ(frame->placed(), Collector::kGridCells);
    world.Run(4);
    Button* menu = ButtonNamed(world, "MenuButton");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->sceneObject().activeInHierarchy());
    menu->Click();
    world.Run(0.5f);
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    EXPECT_TRUE(ui->mainMenu->activeSelf());
    EXPECT_EQ(world.FindObjectOfType<RunnerFrame>(), nullptr);
}

// The race cycle's scene load (the result menu's "Next level") may also bring the runner: it
// plays with the race's menus put away.
TEST(RunnerFrame, ReachedThroughTheUisSceneLoadTheRaceMenusStayAway) {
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
    EXPECT_FALSE(ui->mainMenu->activeSelf());
    EXPECT_FALSE(ui->gameMenu->activeSelf());
    EXPECT_FALSE(ui->accountMenu->activeSelf());
    ASSERT_TRUE(frame->walker);
    EXPECT_GT(frame->walker->walker->position().z, 1);
}
