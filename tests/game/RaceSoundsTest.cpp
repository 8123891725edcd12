#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/Timer.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace Tovrin::Game;

constexpr float kFrame = GameTestWorld::kFrame;

// One autoplayed race on the first level, heard through the null backend: each cue comes at the
// moment the player meets what it tells of, and only for the player's own side.
TEST(RaceSounds, EachCuePlaysAtItsMoment) {
    ShippedScene race;
    World& world = race.world;
    auto logic = GameLogicController::Instance();
    ASSERT_TRUE(logic);
    double startedAt = -1, decidedAt = -1;
    bool won = false;
    logic->OnGameRunning.Subscribe(&startedAt, [&] { startedAt = world.time.time; });
    logic->OnGameSuccess.Subscribe(&startedAt, [&] { decidedAt = world.time.time, won = true; });
    logic->OnGameFail.Subscribe(&startedAt, [&] { decidedAt = world.time.time; });
    race.Tap("StartButton");
    ASSERT_EQ(StickPilot::EngageAll(world), 1);

    // Frames where the player's car total rose and where the player's crowd changed size.
    std::vector<double> scoredAt;
    std::vector<std::pair<double, int>> crowdChangedAt;  // time, change
    int total = 0, crowd = static_cast<int>(logic->player->followers.size());
    for (int frame = 0; frame < 60 * 60 && decidedAt < 0; ++frame) {
        world.Tick(kFrame);
        if (logic->playerCar->total > total) scoredAt.push_back(world.time.time);
        total = logic->playerCar->total;
        const int n = static_cast<int>(logic->player->followers.size());
        if (n != crowd) crowdChangedAt.emplace_back(world.time.time, n - crowd);
        crowd = n;
    }
    ASSERT_GE(decidedAt, 0);
    const int seconds = logic->timer->totalSecond;

    EXPECT_EQ(race.TimesOf("start"), std::vector<double>{startedAt});
    // The last five seconds tick: 5, 4, 3, 2, 1 left.
    const auto ticks = race.TimesOf("tick");
    ASSERT_EQ(ticks.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(ticks[k], startedAt + seconds - 5 + k, 2 * kFrame) << "tick " << k;
    EXPECT_EQ(race.TimesOf(won ? "win" : "lose"), std::vector<double>{decidedAt});
    EXPECT_TRUE(race.TimesOf(won ? "lose" : "win").empty());

    // Every score cue falls on a frame where the player's total rose, and every rise is heard
    // unless another came just before it; the rival's car is silent.
    const auto scores = race.TimesOf("score");
    ASSERT_FALSE(scores.empty());
    const float gap = world.Module<Audio>().minGap;
    for (double t : scores)
        EXPECT_TRUE(
            std::any_of(scoredAt.begin(), scoredAt.end(), [&](double s) { return std::abs(s - t) < 1e-6; }))
            << "score cue at " << t << " with no score";
    for (double s : scoredAt)
        EXPECT_TRUE(std::any_of(scores.begin(), scores.end(),
                                [&](double t) { return t <= s + 1e-6 && s - t < gap + 1e-6; }))
            << "score at " << s << " not heard";
    EXPECT_EQ(world.Module<Audio>().vibrations().empty(), false) << "scoring is felt";

    // A pad's cue comes with the change it makes to the player's crowd, up or down.
    const auto grows = race.TimesOf("pad_grow");
    ASSERT_FALSE(grows.empty());
    for (double t : grows)
        EXPECT_TRUE(
            std::any_of(crowdChangedAt.begin(), crowdChangedAt.end(),
                        [&](auto& c) { return c.second > 0 && c.first >= t - 1e-6 && c.first < t + 0.1; }))
            << "pad_grow at " << t;
    for (double t : race.TimesOf("pad_shrink"))
        EXPECT_TRUE(
            std::any_of(crowdChangedAt.begin(), crowdChangedAt.end(),
                        [&](auto& c) { return c.second < 0 && c.first >= t - 1e-6 && c.first < t + 0.1; }))
            << "pad_shrink at " << t;
    // Goods are taken only once the gates are open.
    const auto grabs = race.TimesOf("grab");
    ASSERT_FALSE(grabs.empty());
    EXPECT_GT(grabs.front(), startedAt);

    // The result card counts both scores up with a tick on each step and a ding at the end.
    world.Run(1.5f);
    const auto counts = race.TimesOf("count");
    EXPECT_GE(counts.size(), 5u);
    for (double t : counts) EXPECT_TRUE(t > decidedAt && t < decidedAt + 1.05) << "count at " << t;
    const auto ends = race.TimesOf("count_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], decidedAt + 1.0, 0.05);
}

TEST(RaceSounds, TheSoundSwitchMutesTheRaceAndSaysSo) {
    ShippedScene race;
    auto* label = race.world.Find("SoundToggle")->GetComponentInChildren<Text>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "Sound on");
    auto& audio = race.world.Module<Audio>();
    EXPECT_EQ(audio.music(), "music_race") << "the music loops from the menu on";
    EXPECT_TRUE(audio.musicHeard());
    race.Tap("SoundToggle");
    EXPECT_TRUE(race.world.Module<Audio>().muted());
    EXPECT_FALSE(audio.musicHeard()) << "the switch mutes the music too";
    EXPECT_EQ(label->text, "Sound off");
    race.Tap("StartButton");
    race.world.Run(0.5f);
    EXPECT_TRUE(race.TimesOf("start").empty()) << "muted, the start is not heard";
    race.Tap("SoundToggle");
    EXPECT_FALSE(race.world.Module<Audio>().muted());
    EXPECT_TRUE(audio.musicHeard());
    EXPECT_EQ(label->text, "Sound on");
}
