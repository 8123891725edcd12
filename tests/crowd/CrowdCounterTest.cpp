#include "CrowdStage.h"
#include "crowd/CrowdCounter.h"
#include "platform/ui/Text.h"

using namespace platform;

// The number over a leader follows its crowd as stickmen join and leave.
TEST(CrowdCounter, ShowsTheCrowdAsItGrowsAndShrinks) {
    CrowdStage stage(false);
    PlayerSignController& leader = stage.Leader(0, {0, 0, 0}, nullptr);
    auto& badge = stage.world.CreateObject("Counter", &leader.transform());
    auto* label = badge.AddComponent<Text>();
    auto* counter = badge.AddComponent<CrowdCounter>();  // finds the leader in its parents
    counter->label = label;
    stage.Run(0.05f);
    EXPECT_EQ(label->text, "0");
    for (int i = 0; i < 3; ++i) leader.AddOneFollower();
    stage.Run(0.05f);
    EXPECT_EQ(label->text, "3");
    leader.RemoveOneFollower();
    stage.Run(0.05f);
    EXPECT_EQ(label->text, "2");
}

// The bubble over a leader hides while the leader stands in its car's volume (the car's board
// shows there) and once the leader has stopped at the end of the race; a pad's big change makes it
// swell.
TEST(CrowdCounter, TheBubbleHidesInTheCarAndOnceTheLeaderStopped) {
    CrowdStage stage(false);
    CollectorArea& car = stage.Car(0, {10, 0, 0});
    PlayerSignController& leader = stage.Leader(0, {0, 0, 0}, &car);
    auto& counter = stage.world.CreateObject("Counter", &leader.transform());
    auto& badge = stage.world.CreateObject("Badge", &counter.transform());
    auto* label = badge.AddComponent<Text>();
    auto* count = counter.AddComponent<CrowdCounter>();
    count->label = label;
    count->badge = &badge;
    stage.Run(0.05f);
    EXPECT_TRUE(badge.activeSelf());
    leader.transform().SetPosition({10, 0, 1.5f});  // in the car's volume (4 x 4 round its origin)
    stage.Run(0.05f);
    EXPECT_FALSE(badge.activeSelf());
    leader.transform().SetPosition({0, 0, 0});
    stage.Run(0.05f);
    EXPECT_TRUE(badge.activeSelf());
    leader.AddFollowers(4);
    stage.Run(0.02f);
    EXPECT_GT(badge.transform().localScale().x, 1.1f) << "the bubble swells with a pad's change";
    stage.Run(0.5f);
    EXPECT_NEAR(badge.transform().localScale().x, 1, 1e-3f);
    leader.SelfStop();
    stage.Run(0.05f);
    EXPECT_FALSE(badge.activeSelf()) << "the race is over for this leader";
}
