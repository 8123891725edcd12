#include "kit/ResultCard.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using Tovrin::Tool::ResultCard;

// A card after a win and after a loss: the headline, the controls of that outcome, the burst only
// on a win, and both scores counting up from 0 to their values in `countTime` with a tick on the
// way and one ding at the end; a count time of 0 shows the values at once.
TEST(ResultCard, ShowsTheOutcomesControlsAndCountsBothScoresUp) {
    struct Case {
        bool won;
        float countTime;
        const char* title;
    };
    for (const Case c :
         {Case{true, 1.0f, "You win!"}, Case{false, 1.0f, "You lose"}, Case{true, 0, "You win!"}}) {
        GameTestWorld w;
        World& world = w.world;
        SceneObject& root = world.CreateObject("Card");
        auto* card = root.AddComponent<ResultCard>();
        auto text = [&](const char* name) {
            return world.CreateObject(name, &root.transform()).AddComponent<Text>();
        };
        card->title = text("Title");
        card->leftScore = text("Left");
        card->rightScore = text("Right");
        SceneObject& next = world.CreateObject("Next", &root.transform());
        SceneObject& retry = world.CreateObject("Retry", &root.transform());
        SceneObject& burst = world.CreateObject("Burst", &root.transform());
        card->winOnly = {Ref<SceneObject>(next)};
        card->loseOnly = {Ref<SceneObject>(retry)};
        card->burst = burst;
        card->countTime = c.countTime;
        root.SetActive(false);
        w.Run(0.05f);
        card->Show(c.won, 720, 505);
        EXPECT_TRUE(root.activeSelf());
        EXPECT_EQ(card->title->text, c.title);
        EXPECT_EQ(next.activeSelf(), c.won);
        EXPECT_EQ(retry.activeSelf(), !c.won);
        EXPECT_EQ(burst.activeSelf(), c.won);
        if (c.countTime > 0) {
            EXPECT_EQ(card->leftScore->text, "0");
            w.Run(0.5f);
            const int midway = std::stoi(card->leftScore->text);
            EXPECT_GT(midway, 0);
            EXPECT_LT(midway, 720);
            EXPECT_TRUE(card->counting());
        }
        w.Run(0.6f);
        EXPECT_FALSE(card->counting());
        EXPECT_EQ(card->leftScore->text, "720");
        EXPECT_EQ(card->rightScore->text, "505");
        auto& audio = world.Module<Audio>();
        EXPECT_EQ(audio.PlayedCount("count_end"), c.countTime > 0 ? 1 : 0);
        if (c.countTime > 0) {
            EXPECT_GE(audio.PlayedCount("count"), 5);
        }
    }
}

// A mode with more to tell: numbers after the two scores count up with them, each reads in its
// format while counting and at the end (a number at 0 reads "0", not "−0"), and a headline given
// with them reads instead of the card's own.
TEST(ResultCard, MoreNumbersCountUpInTheirFormatsUnderTheGivenHeadline) {
    GameTestWorld w;
    World& world = w.world;
    SceneObject& root = world.CreateObject("Card");
    auto* card = root.AddComponent<ResultCard>();
    auto text = [&](const char* name) {
        return world.CreateObject(name, &root.transform()).AddComponent<Text>();
    };
    card->title = text("Title");
    card->leftScore = text("Grid");
    card->rightScore = text("Collected");
    card->moreScores = {Ref<Text>(text("Lips")), Ref<Text>(text("Doors"))};
    card->formats = {"{}/40", "", "\u2212{}", "\u2212{}"};
    card->Show(false, {35, 57, 0, 6}, "Draw!");
    EXPECT_EQ(card->title->text, "Draw!");
    EXPECT_EQ(card->moreScores[1]->text, "0");
    w.Run(0.5f);
    const std::string midway = card->leftScore->text;
    ASSERT_GE(midway.size(), 4u);
    EXPECT_EQ(midway.substr(midway.size() - 3), "/40");
    EXPECT_LT(std::stoi(midway), 35);
    w.Run(0.6f);
    EXPECT_EQ(card->leftScore->text, "35/40");
    EXPECT_EQ(card->rightScore->text, "57");
    EXPECT_EQ(card->moreScores[0]->text, "0");
    EXPECT_EQ(card->moreScores[1]->text, "\u22126");
}
