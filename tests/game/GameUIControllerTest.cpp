/*
 * Checks the UI controller through what a player would see: which menus and badges are active, the
 * text of the scores, and the opacity of the transition and blur masks. Results are raised
 * directly on the logic controller's events, which skips the countdown and leaves the UI's own
 * state to decide whether a result is accepted.
 */
#include "FrameFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using Tovrin::Game::GAME_STATU;

TEST(GameUIController, AWinShowsTheScoresAsTheyReadAndALaterLossChangesNothing) {
    FrameFixture f;
    f.Run(0.05f);
    f.ui->StartGame();
    f.Run(0.05f);
    // The texts are set without touching the car totals, which shows that the account menu copies
    // what is displayed.
    f.ui->playerScore->text = "12";
    f.ui->AIScore->text = "7";
    f.logic->OnGameSuccess.Raise();
    EXPECT_EQ(f.ui->statu(), GAME_STATU::Account);
    EXPECT_TRUE(f.ui->accountMenu->activeSelf());
    EXPECT_FALSE(f.ui->gameMenu->activeSelf());
    EXPECT_EQ(f.ui->accountPScore->text, "12");
    EXPECT_EQ(f.ui->accountAIScore->text, "7");
    EXPECT_TRUE(f.successBadge->activeSelf());
    EXPECT_FALSE(f.failBadge->activeSelf());

    f.ui->playerScore->text = "99";
    // The UI has already left the running state, so the second result changes neither the scores
    // nor the badges.
    f.logic->OnGameFail.Raise();
    EXPECT_EQ(f.ui->accountPScore->text, "12");
    EXPECT_TRUE(f.successBadge->activeSelf());
}

TEST(GameUIController, AResultWithoutARunningRaceIsIgnored) {
    FrameFixture f;
    f.Run(0.05f);
    // StartGame was never called, so there is no race for this result to end.
    f.logic->OnGameFail.Raise();
    EXPECT_FALSE(f.ui->accountMenu->activeSelf());
    EXPECT_EQ(f.ui->statu(), GAME_STATU::Ready);
}

TEST(GameUIController, InitGameShowsOnlyTheMainMenuWithTheBlurCleared) {
    FrameFixture f;
    f.Run(0.05f);
    f.ui->StartGame();
    f.ui->InitGame();
    EXPECT_TRUE(f.ui->mainMenu->activeSelf());
    EXPECT_FALSE(f.ui->gameMenu->activeSelf());
    EXPECT_FALSE(f.ui->accountMenu->activeSelf());
    EXPECT_FALSE(f.ui->blurMask->activeSelf());
    EXPECT_FLOAT_EQ(f.ui->blurMask->GetComponent<Image>()->GetMaterialFloat("_Size"), 0);
    EXPECT_EQ(f.ui->statu(), GAME_STATU::PreRunning);
}

TEST(GameUIController, ColourTransitionFillsHoldsAndClearsWithOneShotEvents) {
    FrameFixture f;
    f.Run(0.05f);
    std::vector<std::string> seen;
    f.ui->OnTransitionFilled.Subscribe(
        &seen, [&] { seen.push_back("filled@" + std::to_string(f.world.time.time)); });
    f.ui->OnTransitionComplete.Subscribe(&f, [&] { seen.push_back("complete"); });
    const double start = f.world.time.time;
    // Fill for 0.3 s, hold for 0.1 s, then clear over another 0.3 s: full at 0.3, still full at
    // 0.4, gone at 0.7.
    f.ui->MakeTransitionWithColor(Color::White(), 0.3f, 0.1f);
    Image& mask = *f.ui->transMask;
    EXPECT_TRUE(mask.sceneObject().activeSelf());
    EXPECT_FLOAT_EQ(mask.color.a, 0);
    EXPECT_FLOAT_EQ(mask.color.r, 1);
    // Steps whole frames up to a time counted from the start; the small slack stops a rounding
    // error from adding one frame more.
    auto runTo = [&](double t) {
        while (f.world.time.time - start < t - 1e-6) f.world.Tick(1 / 60.f);
    };
    runTo(0.3);
    EXPECT_FLOAT_EQ(mask.color.a, 1);
    ASSERT_EQ(seen.size(), 1u);
    runTo(0.4);
    EXPECT_FLOAT_EQ(mask.color.a, 1);
    runTo(0.65);
    EXPECT_GT(mask.color.a, 0);
    runTo(0.7);
    EXPECT_FLOAT_EQ(mask.color.a, 0);
    EXPECT_FALSE(mask.sceneObject().activeSelf());
    EXPECT_EQ(seen.back(), "complete");
    // The lists are emptied once raised, so a listener has to subscribe again for each transition.
    EXPECT_TRUE(f.ui->OnTransitionFilled.Empty());
    EXPECT_TRUE(f.ui->OnTransitionComplete.Empty());
}

TEST(GameUIController, TwoTransitionsShareOneFilledListThatTheFirstEmpties) {
    FrameFixture f;
    f.Run(0.05f);
    int a = 0, b = 0;
    f.ui->OnTransitionFilled.Subscribe(&a, [&] { ++a; });
    f.ui->MakeTransitionWithColor(Color::Black(), 0.2f, 0);
    f.ui->OnTransitionFilled.Subscribe(&b, [&] { ++b; });
    f.ui->MakeTransitionWithColor(Color::White(), 0.4f, 0);
    // The first transition fills at 0.2 s, calls both listeners and empties the list. The second
    // fills at 0.4 s and finds nobody to call, so each count stays at 1.
    f.Run(1.0f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);  // raised by the first transition to fill
}

TEST(GameUIController, BlurFadesInTenStepsAndHidesTheMaskAfterTheLast) {
    FrameFixture f;
    f.Run(0.05f);
    Image& blur = *f.ui->blurMask->GetComponent<Image>();
    std::vector<float> steps;
    // The first step is taken as the routine starts, so 4.5 can be read before any frame has run.
    f.ui->StartRoutine(f.ui->IE_BlurMaskFade(0, 1));
    steps.push_back(blur.GetMaterialFloat("_Size"));
    for (int i = 0; i < 9; ++i) {
        f.world.Run(0.1f, 0.01f);
        steps.push_back(blur.GetMaterialFloat("_Size"));
    }
    const std::vector<float> want{4.5f, 4, 3.5f, 3, 2.5f, 2, 1.5f, 1, 0.5f, 0};
    ASSERT_EQ(steps.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(steps[i], want[i], 1e-5) << i;
    // After reaching 0 the routine waits one more interval of 0.1 s before it hides the mask.
    EXPECT_TRUE(f.ui->blurMask->activeSelf());
    f.world.Run(0.1f, 0.01f);
    EXPECT_FALSE(f.ui->blurMask->activeSelf());
}
