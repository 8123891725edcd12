#include "CrowdStage.h"
#include "crowd/Punch.h"
#include "crowd/TriggerArea.h"
#include "platform/audio/Audio.h"

using namespace platform;

namespace {

// A leader with `crowd` followers and a pad lying on the ground, its volume on.
struct PadStage : CrowdStage {
    PlayerSignController* leader = nullptr;
    TriggerArea* pad = nullptr;

    PadStage(int crowd, OperationType type, int num, int total) : CrowdStage(false) {
        leader = &Leader(0, {0, 0, 0}, nullptr);
        auto& padObj = world.CreateObject("Pad");
        padObj.transform().SetPosition({10, -0.5f, 0});
        auto* box = padObj.AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {3, 1, 3};
        pad = padObj.AddComponent<TriggerArea>();
        pad->type = type;
        pad->num = num;
        pad->total = total;
        pad->randPos = {{10, 0, 0}, {-10, 0, 0}, {0, 0, 10}, {0, 0, -10}};
        Run(0.05f);
        for (int i = 0; i < crowd; ++i) leader->AddOneFollower();
    }
    int Crowd() const { return static_cast<int>(leader->followers.size()); }
    void Touch() { pad->OnTriggerBegin(*leader->GetComponent<Collider>()); }
};

}  // namespace

TEST(TriggerArea, EachOperationChangesTheCrowdAndCountsAUse) {
    struct Case {
        const char* what;
        OperationType type;
        int num, crowd, after;
        const char* cue;  // what the player hears, if anything
    };
    const Case cases[] = {
        {"add 3", OperationType::Add, 3, 2, 5, "pad_grow"},
        {"subtract 2", OperationType::Subtract, 2, 5, 3, "pad_shrink"},
        {"subtract more than the crowd leaves the last one", OperationType::Subtract, 9, 2, 1, "pad_shrink"},
        {"subtract from a crowd of one takes nobody", OperationType::Subtract, 3, 1, 1, nullptr},
        {"/9 on 5 leaves the last one", OperationType::divide, 9, 5, 1, "pad_shrink"},
        {"x2 on 5 adds 5", OperationType::Multiply, 2, 5, 10, "pad_grow"},
        {"x1 changes nothing", OperationType::Multiply, 1, 4, 4, nullptr},
        {"x0 changes nothing", OperationType::Multiply, 0, 4, 4, nullptr},
        {"/2 on 7 removes 4", OperationType::divide, 2, 7, 3, "pad_shrink"},
        {"/1 changes nothing", OperationType::divide, 1, 6, 6, nullptr},
        {"/0 changes nothing instead of dividing by zero", OperationType::divide, 0, 6, 6, nullptr},
        {"popout", OperationType::Popout, 3, 2, 2, nullptr},
    };
    for (const Case& c : cases) {
        PadStage s(c.crowd, c.type, c.num, -1);
        s.Touch();
        EXPECT_EQ(s.Crowd(), c.after) << c.what;
        EXPECT_EQ(s.pad->usesForTest(), 1) << c.what;
        const auto& heard = s.world.Module<Audio>().played();
        ASSERT_EQ(heard.size(), c.cue ? 1u : 0u) << c.what;
        if (c.cue) EXPECT_EQ(heard[0].name, c.cue) << c.what;
    }
}

TEST(TriggerArea, UseLimitSwitchesTheVolumeOffSinksAndComesUpElsewhere) {
    struct Case {
        int total;
        int uses;       // contacts made
        int acted;      // of which changed the crowd
        bool volumeOn;  // right after them
    };
    for (const Case c : {Case{1, 1, 1, false}, Case{0, 1, 1, false}, Case{-1, 4, 4, true}}) {
        PadStage s(0, OperationType::Add, 1, c.total);
        for (int i = 0; i < c.uses; ++i) s.Touch();
        EXPECT_EQ(s.Crowd(), c.acted) << "total " << c.total;
        EXPECT_EQ(s.pad->volumeOnForTest(), c.volumeOn) << "total " << c.total;
    }
    PadStage s(0, OperationType::Add, 1, 1);
    s.pad->coolDuration = 2;
    s.Touch();
    s.Run(0.6f);
    EXPECT_NEAR(s.pad->transform().position().y, -3, 1e-3);  // sunk
    const int spot = s.pad->spotForTest();
    s.Run(2.0f);  // cool-down over: rising at another spot, its volume still off
    EXPECT_FALSE(s.pad->volumeOnForTest());
    EXPECT_NE(s.pad->spotForTest(), spot);
    EXPECT_NE(s.pad->spotForTest(), 3);  // the last spot is never drawn
    s.Run(1.1f);
    EXPECT_NEAR(s.pad->transform().position().y, -0.5f, 1e-3);
    EXPECT_TRUE(s.pad->volumeOnForTest());
    EXPECT_EQ(s.pad->usesForTest(), 0);
}

TEST(TriggerArea, OnlyALeaderTaggedPlayerUsesItAndTooFewSpotsStillRise) {
    PadStage s(2, OperationType::Add, 1, -1);
    auto& other = s.world.CreateObject("Crate");
    other.AddComponent<BoxCollider>();
    s.pad->OnTriggerBegin(*other.GetComponent<Collider>());
    EXPECT_EQ(s.pad->usesForTest(), 0);

    LogCapture log;
    s.pad->randPos = {{3, 0, 3}};
    s.pad->Show();  // can never draw another spot: rises where it is
    s.Run(1.1f);
    EXPECT_NEAR(s.pad->transform().position().y, -0.5f, 1e-3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "needs 3"), 1);
}

TEST(TriggerArea, ALeaderRunningOverThePadGrowsItsCrowd) {
    PadStage s(3, OperationType::Multiply, 2, 1);
    s.leader->GetComponent<RigidBody>()->SetVelocity({8, 0, 0});
    EXPECT_TRUE(s.RunUntil([&] { return s.Crowd() == 6; }, 3.0f));
}

TEST(Punch, HitsOneRivalStickmanPerSwingAndSkipsEverythingElse) {
    CrowdStage stage;
    StickManController& rival = stage.Stickman(1, {0, 0, 0});
    StickManController& mate = stage.Stickman(0, {3, 0, 0});
    stage.Run(0.5f);
    auto& fistObj = stage.world.CreateObject("Fist");
    auto* fist = fistObj.AddComponent<Punch>();
    fist->queueIndex = 0;
    fist->hitEfk = Template("templates/HitBurst");

    auto solidOf = [](StickManController& s) -> Collider& {
        for (Collider* c : s.sceneObject().GetComponents<Collider>())
            if (!c->isTrigger) return *c;
        return *s.sceneObject().GetComponent<Collider>();
    };
    auto triggerOf = [](StickManController& s) -> Collider* {
        for (Collider* c : s.sceneObject().GetComponents<Collider>())
            if (c->isTrigger) return c;
        return nullptr;
    };
    // A team mate, a sensing volume and a crate are not hit.
    fist->OnTriggerBegin(solidOf(mate));
    if (Collider* sense = triggerOf(rival)) fist->OnTriggerBegin(*sense);
    auto& crate = stage.world.CreateObject("Crate");
    crate.tag = "Puppet1";
    fist->OnTriggerBegin(*crate.AddComponent<BoxCollider>());
    EXPECT_TRUE(fist->enabled());
    EXPECT_FALSE(rival.isLoseBalance);
    auto& audio = stage.world.Module<Audio>();
    EXPECT_EQ(audio.PlayedCount("punch"), 0) << "a miss makes no sound";

    const float standingHeight = rival.transform().position().y;
    EXPECT_EQ(stage.world.Find("HitBurst"), nullptr) << "a miss shows nothing";
    fist->OnTriggerBegin(solidOf(rival));
    EXPECT_FALSE(fist->enabled()) << "one swing hits once";
    stage.world.Tick(1.0f / 60.0f);
    EXPECT_NE(stage.world.Find("HitBurst"), nullptr) << "the hit flashes";
    EXPECT_EQ(audio.PlayedCount("punch"), 1) << "the hit is heard";
    EXPECT_EQ(audio.vibrations().size(), 1u) << "the player's own punch is felt";
    auto* puppet = rival.sceneObject().GetComponentInParent<Puppet>();
    ASSERT_NE(puppet, nullptr);
    stage.Run(0.15f);
    EXPECT_GT(rival.transform().position().y, standingHeight + 0.2f) << "the knocked stickman is thrown up";
    stage.Run(0.2f);
    EXPECT_FALSE(puppet->isStanding());
    EXPECT_EQ(stage.world.Find("HitBurst"), nullptr) << "the flash is gone";
}
