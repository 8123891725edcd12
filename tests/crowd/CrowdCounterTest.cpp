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
