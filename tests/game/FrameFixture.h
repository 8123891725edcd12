/*
 * Builds a complete race frame in the constructor, so that a test has nothing left to do but start
 * the race, step the world and look at the results. Objects are created first and then handed to
 * the UI and logic controllers by assigning their fields, the work an authored scene would
 * otherwise do. Scores take two routes: the car totals, which tests set to decide the result, and
 * the score texts, which the UI copies into the account menu. The controller's three events are
 * subscribed last, before any frame has run, so that the recorded list starts with the first one
 * raised.
 */
#pragma once
// A race frame built in code on the test world: the logic controller and the UI with their menus,
// a countdown, two leaders and two cars whose totals a test sets, a joystick and a main camera on a
// rig. The controller's results are recorded as "running", "success" and "fail".

#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/Timer.h"
#include "platform/core/World.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "tests/common/GameTestWorld.h"

#include <string>
#include <vector>

// The pointers are handles to objects that the world creates and destroys. After a test destroys
// one of them, or a parent of it, the matching pointer must not be used again. The controllers are
// reached through a single instance, so two fixtures must not be alive at the same time.
struct FrameFixture : GameTestWorld {
    Tovrin::Game::GameLogicController* logic = nullptr;
    Tovrin::Game::GameUIController* ui = nullptr;
    Timer* timer = nullptr;
    CollectorArea* playerCar = nullptr;
    CollectorArea* rivalCar = nullptr;
    PlayerSignController* player = nullptr;
    PlayerSignController* rival = nullptr;
    platform::Camera* camera = nullptr;
    platform::SceneObject* joystick = nullptr;
    platform::SceneObject* cheer = nullptr;
    platform::SceneObject* successBadge = nullptr;
    platform::SceneObject* failBadge = nullptr;

    // The length is chosen per test: 2 seconds keeps a race to its result short, while 30 makes
    // sure that the countdown cannot run out by itself during the test.
    explicit FrameFixture(int seconds = 3, bool autoStart = false) {
        using namespace platform;
        // The batch lives until the constructor returns, so it spans both the creation of the
        // objects and the wiring of their fields.
        World::CreationBatch batch(world);
        auto& rig = world.CreateObject("CameraRig");
        // The camera hangs under a rig so that a test can move the parent and then check that the
        // camera is detached without changing place.
        auto& camObj = world.CreateObject("Main Camera", &rig.transform());
        camObj.tag = "MainCamera";
        camera = camObj.AddComponent<Camera>();

        auto& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        auto menu = [&](const char* name) { return &world.CreateObject(name, &canvas.transform()); };
        auto text = [&](const char* name, SceneObject* parent) {
            return world.CreateObject(name, &parent->transform()).AddComponent<Text>();
        };
        SceneObject* mainMenu = menu("MainMenu");
        SceneObject* gameMenu = menu("GameMenu");
        SceneObject* accountMenu = menu("AccountMenu");
        gameMenu->SetActive(false);
        accountMenu->SetActive(false);
        SceneObject* blur = menu("Blur");
        // The blur starts at a value other than zero, so that clearing it can be seen and a fade
        // to 0 in ten steps goes down by 0.5 each time.
        blur->AddComponent<Image>()->SetMaterialFloat("_Size", 5);
        SceneObject* trans = menu("Transition");
        Image* transImage = trans->AddComponent<Image>();
        trans->SetActive(false);
        successBadge = &world.CreateObject("Win", &accountMenu->transform());
        failBadge = &world.CreateObject("Lose", &accountMenu->transform());

        // The object names and nesting matter: the warning about a hidden countdown gives the path
        // Canvas/GameMenu/Timer, which a test compares as text.
        auto& t = world.CreateObject("Timer", &gameMenu->transform());
        timer = t.AddComponent<Timer>();
        timer->totalSecond = seconds;
        timer->secBoard = world.CreateObject("Dial", &t.transform()).AddComponent<Image>();
        timer->totalBoard = world.CreateObject("Bar", &t.transform()).AddComponent<Image>();
        timer->bindText = text("Count", &t);
        // Starts hidden, so that a test can see the race start switch it on.
        t.SetActive(false);

        joystick = menu("Joystick");
        joystick->SetActive(false);

        auto& uiObj = world.CreateObject("UI");
        ui = uiObj.AddComponent<Tovrin::Game::GameUIController>();
        ui->isAutoStart = autoStart;
        ui->mainMenu = mainMenu;
        ui->gameMenu = gameMenu;
        ui->accountMenu = accountMenu;
        ui->blurMask = blur;
        ui->transMask = transImage;
        ui->playerScore = text("PlayerScore", gameMenu);
        ui->AIScore = text("AIScore", gameMenu);
        ui->accountPScore = text("AccountPlayer", accountMenu);
        ui->accountAIScore = text("AccountAI", accountMenu);
        ui->success.emplace_back(successBadge);
        ui->fail.emplace_back(failBadge);

        auto car = [&](const char* name, Text* score) {
            auto& o = world.CreateObject(name);
            auto* c = o.AddComponent<CollectorArea>();
            // The car and the UI hold the same Text, so what is written for the car is what the
            // account menu later copies.
            c->linked_text = score;
            return c;
        };
        playerCar = car("Car0", ui->playerScore.Get());
        rivalCar = car("Car1", ui->AIScore.Get());
        auto leader = [&](const char* name, int index) {
            auto& o = world.CreateObject(name);
            o.tag = "Player";
            auto* body = o.AddComponent<RigidBody>();
            // No ground is built here, so with gravity on the leaders would fall during the race.
            body->useGravity = false;
            auto* p = o.AddComponent<PlayerSignController>();
            p->queueIndex = index;
            return p;
        };
        player = leader("Player", 0);
        rival = leader("Rival", 1);

        cheer = &world.CreateObject("Confetti");
        auto& logicObj = world.CreateObject("GameLogic");
        logic = logicObj.AddComponent<Tovrin::Game::GameLogicController>();
        logic->timer = timer;
        logic->joystick = joystick;
        logic->player = player;
        logic->AIplayer = rival;
        logic->playerCar = playerCar;
        logic->AICar = rivalCar;
        logic->cheerUpItems.emplace_back(cheer);

        Record(logic->OnGameSuccess, "success");
        Record(logic->OnGameFail, "fail");
        Record(logic->OnGameRunning, "running");
    }

    /// Whether the countdown gathers time: it does over the next frame (one frame is run).
    bool TimerCounting() {
        // An exact comparison is enough, because a countdown that stands still leaves the value as
        // it was.
        const float before = timer->GetCurrentTimer();
        Step();
        return timer->GetCurrentTimer() != before;
    }
};
