#include "tests/common/GameTestWorld.h"

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>

using namespace platform;

namespace {

struct CarStage : GameTestWorld {
    CollectorArea* car = nullptr;
    Text* score = nullptr;
    CarStage() {
        Floor(false);
        car = &Car(0, {0, 0, 0});
        score = world.CreateObject("Score").AddComponent<Text>();
        // Linked before InitText, so that the score text already reads "0" when a test begins.
        car->linked_text = score;
        car->InitText();
    }
    Transform& Handed(int value) {
        SceneObject& good = Good({3, 1, 0}, value);
        // Kinematic, so gravity does not pull the good away while it waits or moves to the car.
        good.GetComponent<RigidBody>()->isKinematic = true;
        return good.transform();
    }
    // The label texts in child order; children of the canvas without a Text are passed over.
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (Transform* t : car->canvas->children())
            if (auto* text = t->sceneObject().GetComponent<Text>()) out.push_back(text->text);
        return out;
    }
};

}  // namespace

TEST(CollectorArea, TwoGoodsHandedInOneFrameScoreOneSpacingApart) {
    CarStage stage;
    EXPECT_EQ(stage.score->text, "0");
    Transform& first = stage.Handed(30);
    Transform& second = stage.Handed(50);
    stage.car->AddItem(first);
    stage.car->AddItem(second);
    EXPECT_EQ(stage.car->waitingCount(), 1);
    EXPECT_EQ(second.parent(), stage.car->collector.Get()) << "the waiting good rides on the car";
    stage.Run(0.35f);
    EXPECT_EQ(stage.car->total, 30);
    EXPECT_FALSE(first.sceneObject().activeSelf());
    EXPECT_TRUE(second.sceneObject().activeSelf());
    stage.Run(0.2f);  // the second started 0.2 s after the first and takes 0.3 s
    EXPECT_EQ(stage.car->total, 80);
    EXPECT_EQ(stage.score->text, "80");
    EXPECT_EQ(stage.car->boardText->text, "80") << "the board over the car shows the total too";
    EXPECT_EQ(stage.Labels(), (std::vector<std::string>{"+30", "+50"})) << "one label per good";

    // Long after the spacing ran out, a new good starts at once.
    stage.Run(1.0f);
    stage.car->AddItem(stage.Handed(5));
    EXPECT_EQ(stage.car->waitingCount(), 0);
    stage.Run(0.35f);
    EXPECT_EQ(stage.car->total, 85);
}

TEST(CollectorArea, HalfScoresRoundDownAndOnlyTheFirstThreeCountAtTheDecision) {
    CarStage stage;
    for (int v : {101, 1, 100, 100, 100}) stage.car->AddHalfScoreItem(stage.Handed(v));
    stage.car->StartPopout();
    stage.Run(1.05f);
    EXPECT_EQ(stage.car->total, 50);
    stage.Run(0.45f);  // the moment the race is decided, 1.5 s after the start
    EXPECT_EQ(stage.car->total, 100) << "101/2 + 1/2 + 100/2";
    stage.Run(0.6f);
    EXPECT_EQ(stage.car->total, 200);
    EXPECT_EQ(stage.score->text, "200");
    // One label per good, the one worth 1 too; the first has gone by now.
    EXPECT_EQ(stage.Labels(), (std::vector<std::string>{"+0", "+50", "+50", "+50"}));
    EXPECT_EQ(stage.car->halfScoreCount(), 0);
}

// Goods streaming into the car, and at the end of the race half-score goods landing in between:
// each "+value" label starts at the canvas's origin, none ever covers another, and each fades
// out before it goes.
TEST(CollectorArea, ScoreLabelsRiseApartAndFade) {
    CarStage stage;
    for (int k = 0; k < 12; ++k) stage.car->AddItem(stage.Handed(10 + k));
    for (int k = 0; k < 6; ++k) stage.car->AddHalfScoreItem(stage.Handed(40));
    int most = 0, labels = 0;
    bool faded = false;
    std::vector<Transform*> seen;
    for (int frame = 0; frame < 60 * 5; ++frame) {
        if (frame == 54) stage.car->StartPopout();  // its goods land between the full-value ones
        stage.world.Tick(1.0f / 60.0f);
        std::vector<Rect> rects;
        for (Transform* t : stage.car->canvas->children()) {
            auto* text = t->sceneObject().GetComponent<Text>();
            auto* rect = t->sceneObject().GetComponent<RectTransform>();
            if (!text || !rect) continue;
            if (std::find(seen.begin(), seen.end(), t) == seen.end()) {
                seen.push_back(t);
                ++labels;
                EXPECT_EQ(t->localPosition(), Vector3(0)) << "a label starts at the origin";
            }
            const Vector3 at = t->localPosition();
            const Vector2 size = rect->sizeDelta * Vector2(t->localScale());
            rects.push_back({at.x - size.x / 2, at.y - size.y / 2, size.x, size.y});
            faded = faded || text->color.a < 0.5f;
        }
        most = std::max(most, static_cast<int>(rects.size()));
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const Rect &a = rects[i], &b = rects[j];
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                ASSERT_TRUE(apart) << "labels " << i << " and " << j << " overlap at frame " << frame;
            }
    }
    EXPECT_EQ(stage.car->total, 10 * 12 + 66 + 6 * 20);
    EXPECT_EQ(labels, 18) << "one label per good";
    EXPECT_GE(most, 4) << "several labels were in the air at once";
    EXPECT_TRUE(faded);
}
