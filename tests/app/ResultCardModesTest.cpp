// Every mode ends its round on the same result card: played by the bot to its end, each mode's
// card counts its numbers up to the values the mode decided on (ticks on the way, one ding at the
// end), colours its headline and shows its burst by the outcome, offers that mode's main button,
// and its "Menu" takes the player back to the main menu.
#include "../common/ShippedScene.h"
#include "app/HeadlessRun.h"
#include "controllers/DeckArena.h"
#include "formation/Collector.h"
#include "formation/RunnerFrame.h"
#include "game/GameUIController.h"
#include "kit/ResultCard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace platform;
using Tovrin::Tool::ResultCard;

namespace {

struct ModeCard {
    const char* scene;
    /// The numbers the card must end on, read from the mode as the card comes up.
    std::function<std::vector<std::string>(World&)> decided;
    /// The main button after a win and after a loss, and what it reads.
    const char* winMain;
    const char* winLabel;
    const char* loseMain;
    const char* loseLabel;
    const char* menu;
};

SceneObject* Under(SceneObject& root, const std::string& name) {
    if (root.name == name) return &root;
    for (Transform* child : root.transform().children())
        if (SceneObject* o = Under(child->sceneObject(), name)) return o;
    return nullptr;
}

std::string Label(SceneObject& button) {
    const Text* t = button.GetComponentInChildren<Text>(true);
    return t ? t->text : "";
}

const ModeCard kModes[] = {
    {"race1",
     [](World&) {
         auto ui = Tovrin::Game::GameUIController::Instance();
         return std::vector<std::string>{ui->playerScore->text, ui->AIScore->text};
     },
     "NextButton", "Next level", "RetryButton", "Retry", "ResultMenuButton"},
    {"runner1",
     [](World& world) {
         auto* f = world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
         return std::vector<std::string>{
             std::to_string(f->placed()) + "/" + std::to_string(Collector::kGridCells),
             std::to_string(f->collected())};
     },
     "AgainButton", "Again", "AgainButton", "Again", "MenuButton"},
    {"deck_arena",
     [](World& world) {
         std::vector<std::string> out;
         for (const auto& t : Tovrin::DeckArena::Find(world)->tallies())
             out.push_back(std::to_string(t.delivered));
         return out;
     },
     "AgainButton", "Again", "AgainButton", "Again", "MenuButton"},
};

void PrintTo(const ModeCard& m, std::ostream* os) { *os << m.scene; }

class ResultCardInEveryMode : public ::testing::TestWithParam<ModeCard> {};

}  // namespace

TEST_P(ResultCardInEveryMode, CountsUpToTheDecidedNumbersAndOffersAgainOrNextAndMenu) {
    const ModeCard& m = GetParam();
    ShippedScene s(m.scene, ShippedScene::Setup::Phone, 1);
    ASSERT_TRUE(s.loaded);
    World& world = s.world;
    crowdrace::ModeRun run{world};
    run.Follow(world, true);
    ResultCard* card = nullptr;
    for (int i = 0; i < 60 * 150 && !card; ++i) {
        world.Tick(GameTestWorld::kFrame);
        run.AfterFrame(world, false);
        for (ResultCard* c : world.FindObjectsOfType<ResultCard>(true))
            if (c->shown()) card = c;
    }
    ASSERT_NE(card, nullptr) << m.scene << ": no result card came up";
    const std::vector<std::string> decided = m.decided(world);
    auto& audio = world.Module<Audio>();
    const int ticksBefore = audio.PlayedCount("count");
    const int dingsBefore = audio.PlayedCount("count_end");
    ASSERT_TRUE(card->counting());
    ASSERT_TRUE(card->leftScore);
    EXPECT_EQ(card->leftScore->text, "0") << "the count starts from nothing";

    world.Run(card->countTime + 0.2f);
    EXPECT_FALSE(card->counting());
    std::vector<std::string> shown{card->leftScore->text, card->rightScore->text};
    for (const auto& t : card->moreScores)
        if (shown.size() < decided.size()) shown.push_back(t->text);
    EXPECT_EQ(shown, decided);
    EXPECT_GE(audio.PlayedCount("count") - ticksBefore, 5);
    EXPECT_EQ(audio.PlayedCount("count_end") - dingsBefore, 1);

    // The outcome shows the card's way: its headline colour, and the burst on a win only.
    const bool won = card->title->text == card->winTitle;
    const Color want = won ? card->winColor : card->loseColor;
    EXPECT_EQ(card->title->color.r, want.r) << card->title->text;
    EXPECT_EQ(card->title->color.b, want.b) << card->title->text;
    ASSERT_TRUE(card->burst);
    EXPECT_EQ(card->burst->activeSelf(), won);

    SceneObject& root = card->sceneObject();
    SceneObject* main = Under(root, won ? m.winMain : m.loseMain);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->activeInHierarchy());
    EXPECT_EQ(Label(*main), won ? m.winLabel : m.loseLabel);
    int mainButtonsShown = 0;
    for (const char* name : {m.winMain, m.loseMain, "MainWin", "MainLose"})
        if (SceneObject* o = Under(root, name); o && o->activeInHierarchy() && o != main) ++mainButtonsShown;
    EXPECT_EQ(mainButtonsShown, 0) << "one main button";
    SceneObject* menu = Under(root, m.menu);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->activeInHierarchy());
    EXPECT_EQ(Label(*menu), "Menu");

    // A finger on "Menu" brings the main menu back.
    const Rect r = menu->GetComponent<RectTransform>()->screenRect();
    const Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    world.Module<Input>().ScriptPointer(PointerPhase::Down, centre, world.time.unscaledTime);
    world.Tick(GameTestWorld::kFrame);
    world.Module<Input>().ScriptPointer(PointerPhase::Up, centre, world.time.unscaledTime);
    world.Run(1.0f);
    SceneObject* mainMenu = world.Find("MainMenu");
    ASSERT_NE(mainMenu, nullptr);
    EXPECT_TRUE(mainMenu->activeInHierarchy());
    EXPECT_EQ(world.caughtErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResultCardInEveryMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.scene); });
