/*
 * Checks the pads that change a leader's crowd, the fist that knocks down rival stickmen, and the
 * callouts that name a pad's effect. Most pad tests call the trigger handler directly through
 * PadStage and then compare crowd size, volume state and sounds; time is run only where sinking,
 * cooling down and rising matter. The punch tests do the same with a fist and real stickmen, and
 * then let the attack clip drive the fist. The callout tests join a pad to a PadCallout and follow
 * its labels from appearing to fading.
 */
#include "crowd/PadCallout.h"
#include "crowd/Punch.h"
#include "crowd/RisingLabel.h"
#include "crowd/TriggerArea.h"
#include "kit/AnimEvent.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"

#include <limits>

using namespace platform;

namespace {

// A leader with `crowd` followers and a pad lying on the ground, its volume on.
struct PadStage : GameTestWorld {
    PlayerSignController* leader = nullptr;
    TriggerArea* pad = nullptr;
    BoxCollider* volume = nullptr;

    PadStage(int crowd, OperationType type, int num, int total) {
        Floor(false);
        leader = &Leader(0, {0, 0, 0}, nullptr);
        volume = &Box("Pad", {10, -0.5f, 0}, {3, 1, 3}, /*trigger=*/true);
        // The fields are filled in before the first Run, so the pad's first frame already sees its
        // operation, limit and spots. The followers come after that frame.
        pad = volume->sceneObject().AddComponent<TriggerArea>();
        pad->type = type;
        pad->num = num;
        pad->total = total;
        // Entry 0 is where the pad already stands, so a move to another spot can be told from
        // staying put.
        pad->randPos = {{10, 0, 0}, {-10, 0, 0}, {0, 0, 10}, {0, 0, -10}};
        Run(0.05f);
        AddFollowers(*leader, crowd);
    }
    int Crowd() const { return static_cast<int>(leader->followers.size()); }
    // Calls the handler without any physical contact, so each call is exactly one touch, wherever
    // the leader stands.
    void Touch() { pad->OnTriggerBegin(*leader->GetComponent<Collider>()); }
    bool VolumeOn() const { return volume->enabled(); }
    /// The spot the pad stands over: the index of the randPos entry under it, -1 for none.
    int Spot() const {
        // Height is left out because the pad lies at -0.5, or lower while sunk, whereas the
        // entries have y 0.
        const Vector3 p = pad->transform().position();
        for (std::size_t i = 0; i < pad->randPos.size(); ++i)
            if (std::abs(p.x - pad->randPos[i].x) < 1e-4f && std::abs(p.z - pad->randPos[i].z) < 1e-4f)
                return static_cast<int>(i);
        return -1;
    }
    /// The uses the pad has counted, read off how many more touches use it up once it is given a
    /// limit. Leaves the pad used up and doing nothing: the last look at it in a test.
    int UsesCounted() {
        // With one use already counted, the volume goes off after 49 more touches, and 50 - 49
        // gives 1. The type becomes None so that these extra touches leave the crowd as it is.
        const int limit = 50;
        pad->type = OperationType::None;
        pad->total = limit;
        int touches = 0;
        while (VolumeOn() && touches < limit) {
            Touch();
            ++touches;
        }
        return limit - touches;
    }
};

}  // namespace

TEST(TriggerArea, EachOperationChangesTheCrowdAndCountsAUse) {
    struct Case {
        const char* what;
        OperationType type;
        int num, crowd, after;
        const char* cue;  // what the player hears, if anything
    };
    // Division keeps the rounded-down quotient: 7 / 2 is 3, so 4 leave. 5 / 9 would be 0, but the
    // last follower stays, so the result is 1. The cue is null wherever the crowd keeps its size.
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
        // A touch that changes nobody still counts as a use.
        EXPECT_EQ(s.UsesCounted(), 1) << c.what;
        // Read after UsesCounted, so the list would also hold any sound made by its extra touches;
        // None must therefore be silent.
        const auto& heard = s.world.Module<Audio>().played();
        ASSERT_EQ(heard.size(), c.cue ? 1u : 0u) << c.what;
        if (c.cue) {
            EXPECT_EQ(heard[0].name, c.cue) << c.what;
        }
    }
}

// Pads of huge numbers saturate: at the leader's crowd limit, or at an empty crowd, with one log
// line when the crowd reaches its limit, however often pads push it.
TEST(TriggerArea, HugeOperandsSaturateAtTheCrowdLimitWithOneLine) {
    struct Case {
        const char* what;
        OperationType type;
        int num, crowd, after;
    };
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    // Plain int arithmetic would overflow in several rows, such as 5 times int max or 5 minus int
    // min. Growth must stop at the limit of 12, shrinking at one follower, and negative operands
    // must change nothing.
    const Case cases[] = {
        {"add int max", OperationType::Add, kMax, 2, 12},
        {"add int min", OperationType::Add, kMin, 2, 2},
        {"x int max on 5", OperationType::Multiply, kMax, 5, 12},
        {"x int min on 5", OperationType::Multiply, kMin, 5, 5},
        {"subtract int max leaves the last one", OperationType::Subtract, kMax, 5, 1},
        {"subtract int min", OperationType::Subtract, kMin, 5, 5},
        {"/ int max on 5 leaves the last one", OperationType::divide, kMax, 5, 1},
    };
    for (const Case& c : cases) {
        PadStage s(c.crowd, c.type, c.num, -1);
        s.leader->crowdLimit = 12;
        LogCapture log;
        s.Touch();
        // The second touch pushes a crowd that is already at its bound: 12 stays 12 without a
        // second warning, and 1 stays 1.
        s.Touch();
        EXPECT_EQ(s.Crowd(), c.after) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Warning, "crowdLimit"), c.after == 12 ? 1 : 0) << c.what;
    }
}

TEST(PlayerSign, TheCrowdLimitHoldsForEveryCallerAndIsNewsAgainAfterTheCrowdShrank) {
    PadStage s(0, OperationType::None, 0, -1);
    s.leader->crowdLimit = 3;
    LogCapture log;
    for (int i = 0; i < 10; ++i) s.leader->AddOneFollower();
    EXPECT_EQ(s.Crowd(), 3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "crowdLimit"), 1);
    s.leader->RemoveOneFollower();
    s.Run(0.05f);
    // The return value is the number really added: the crowd is at 2 of 3, so only one of the five
    // fits. Hitting the limit again after shrinking logs a second warning.
    EXPECT_EQ(s.leader->AddFollowers(5), 1);
    EXPECT_EQ(s.Crowd(), 3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "crowdLimit"), 2);
}

TEST(TriggerArea, ADivideByZeroPadSaysSoOnceWhenItIsMade) {
    // Must exist before the stage, because the warning comes while the pad is being set up, not
    // when it is touched.
    LogCapture log;
    PadStage s(6, OperationType::divide, 0, -1);
    s.Touch();
    s.Touch();
    EXPECT_EQ(s.Crowd(), 6);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Pad: TriggerArea: num is 0, below 1"), 1);
}

TEST(TriggerArea, UseLimitSwitchesTheVolumeOffSinksAndComesUpElsewhere) {
    struct Case {
        int total;
        int uses;       // contacts made
        int acted;      // of which changed the crowd
        bool volumeOn;  // right after them
    };
    // A total of 1 or 0 switches the volume off after one touch, while -1 sets no limit.
    for (const Case c : {Case{1, 1, 1, false}, Case{0, 1, 1, false}, Case{-1, 4, 4, true}}) {
        PadStage s(0, OperationType::Add, 1, c.total);
        for (int i = 0; i < c.uses; ++i) s.Touch();
        EXPECT_EQ(s.Crowd(), c.acted) << "total " << c.total;
        EXPECT_EQ(s.VolumeOn(), c.volumeOn) << "total " << c.total;
    }
    PadStage s(0, OperationType::Add, 1, 1);
    s.pad->coolDuration = 2;
    s.Touch();
    s.Run(0.6f);
    EXPECT_NEAR(s.pad->transform().position().y, -3, 1e-3);  // sunk
    const int spot = s.Spot();
    // About 2.6 s after the touch: the pad has moved but is still rising. The volume must stay off
    // until it is up, which the check 1.1 s later confirms.
    s.Run(2.0f);  // cool-down over: rising at another spot, its volume still off
    EXPECT_FALSE(s.VolumeOn());
    EXPECT_NE(s.Spot(), spot);
    // Of the four entries, 0 is the old spot and 3 is excluded, so the pad can come up at 1 or 2.
    EXPECT_NE(s.Spot(), 3);  // the last spot is never drawn
    s.Run(1.1f);
    EXPECT_NEAR(s.pad->transform().position().y, -0.5f, 1e-3);
    EXPECT_TRUE(s.VolumeOn());
    // The use before sinking is forgotten, so the pad returns with its full limit.
    EXPECT_EQ(s.UsesCounted(), 0);
}

TEST(TriggerArea, OnlyALeaderTaggedPlayerUsesItAndTooFewSpotsStillRise) {
    PadStage s(2, OperationType::Add, 1, -1);
    auto& other = s.world.CreateObject("Crate");
    other.AddComponent<BoxCollider>();
    s.pad->OnTriggerBegin(*other.GetComponent<Collider>());

    LogCapture log;
    // One entry is fewer than the three the pad asks for. It must report this once and still end
    // at its usual height instead of searching for a spot without end.
    s.pad->randPos = {{3, 0, 3}};
    s.pad->Show();  // can never draw another spot: rises where it is
    s.Run(1.1f);
    EXPECT_NEAR(s.pad->transform().position().y, -0.5f, 1e-3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "needs 3"), 1);
    EXPECT_EQ(s.UsesCounted(), 0) << "the crate's touch was not counted";
}

TEST(TriggerArea, ALeaderRunningOverThePadGrowsItsCrowd) {
    PadStage s(3, OperationType::Multiply, 2, 1);
    // No handler is called here; the leader has to run into the volume. At 8 units per second the
    // 10 units to the pad's middle take about 1.25 s, well within the 3 s allowed. The limit of
    // one use stops the crowd at 6.
    s.leader->GetComponent<RigidBody>()->SetVelocity({8, 0, 0});
    EXPECT_TRUE(s.RunUntil([&] { return s.Crowd() == 6; }, 3.0f));
}

TEST(Punch, HitsOneRivalStickmanPerSwingAndSkipsEverythingElse) {
    GameTestWorld stage;
    stage.Floor();
    StickManController& rival = stage.Stickman(1, {0, 0, 0});
    StickManController& mate = stage.Stickman(0, {3, 0, 0});
    stage.Run(0.5f);
    auto& fistObj = stage.world.CreateObject("Fist");
    auto* fist = fistObj.AddComponent<Punch>();
    // The same index as the mate's, which makes the other stickman, with index 1, the rival.
    fist->queueIndex = 0;
    fist->hitEfk = GameTestWorld::Template("templates/HitBurst");

    // A stickman can carry both solid and trigger colliders, and only a solid one counts as a hit,
    // so the two kinds are picked apart here.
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
    // Carries a tag but is no stickman: the tag alone must not make it a target.
    crate.tag = "Puppet1";
    fist->OnTriggerBegin(*crate.AddComponent<BoxCollider>());
    EXPECT_TRUE(fist->enabled());
    EXPECT_FALSE(rival.isLoseBalance);
    auto& audio = stage.world.Module<Audio>();
    EXPECT_EQ(audio.PlayedCount("punch"), 0) << "a miss makes no sound";

    // Taken before the hit, as the reference for the throw measured below.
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
    // The throw is checked first, at about 0.17 s; by about 0.37 s the puppet must be down and the
    // flash removed.
    stage.Run(0.2f);
    EXPECT_FALSE(puppet->isStanding());
    EXPECT_EQ(stage.world.Find("HitBurst"), nullptr) << "the flash is gone";
}

TEST(Punch, ListensToTheAttackClipOfTheStickmanAboveIt) {
    GameTestWorld w;
    World& world = w.world;
    auto& fighter = world.CreateObject("Fighter");
    auto* animator = fighter.AddComponent<Animator>();
    animator->SetController(AnimatorController::Load("anim/Stickman"));
    fighter.AddComponent<Tovrin::Tool::AnimEvent>();
    auto& arm = world.CreateObject("Arm", &fighter.transform());
    auto* punch = world.CreateObject("Fist", &arm.transform()).AddComponent<Punch>();
    // Starts off, so if it is seen on later, the clip must have switched it on. With nothing in
    // this world to hit, the clip must also be what switches it off again.
    punch->SetEnabled(false);
    animator->SetInteger("ActionIndex", 1);
    bool wasOn = false, offAgain = false;
    // 40 frames at 60 per second are about 0.67 s, enough to see the whole swing.
    for (int i = 0; i < 40; ++i) {  // one 0.5 s swing
        world.Tick(1 / 60.f);
        if (punch->enabled()) wasOn = true;
        // Counts only after the fist has been on; otherwise its disabled start would pass as the
        // end of the swing.
        if (wasOn && !punch->enabled()) offAgain = true;
    }
    EXPECT_TRUE(wasOn);
    EXPECT_TRUE(offAgain);
}

namespace {
// The pad callouts floating in the world now.
std::vector<SceneObject*> CalloutObjects(World& world) {
    std::vector<SceneObject*> out;
    // The component type alone does not single out pad callouts, so the object's name is checked
    // as well.
    for (RisingLabel* r : world.FindObjectsOfType<RisingLabel>())
        if (r->sceneObject().name == "PadCallout") out.push_back(&r->sceneObject());
    return out;
}
std::vector<std::string> Callouts(World& world) {
    std::vector<std::string> out;
    for (SceneObject* o : CalloutObjects(world))
        if (auto* t = o->GetComponentInChildren<Text>()) out.push_back(t->text);
    return out;
}
}  // namespace

// A pad says what it does as the player's leader runs over it, and where it comes up again after
// it sank; a change that did nothing, or the rival's use, says nothing.
TEST(PadCallout, SaysThePadsSignAsItActsAndWhereItComesUpAgain) {
    struct Case {
        OperationType type;
        int num, crowd;
        const char* said;  // "" for nothing
    };
    // Growing changes end in an exclamation mark and shrinking ones do not. The last row takes
    // nobody from a crowd of one, so nothing may be said.
    const Case cases[] = {{OperationType::Multiply, 2, 3, "\u00d72!"},
                          {OperationType::Add, 5, 0, "+5!"},
                          {OperationType::Subtract, 3, 4, "-3"},
                          {OperationType::divide, 2, 4, "\u00f72"},
                          {OperationType::Subtract, 3, 1, ""}};  // the last stickman stays
    for (const Case& c : cases) {
        PadStage s(c.crowd, c.type, c.num, 1);
        auto* callout = s.pad->sceneObject().AddComponent<PadCallout>();
        callout->callout = GameTestWorld::Template("templates/PadCallout");
        s.Run(0.05f);
        s.Touch();
        s.Run(0.05f);
        const std::vector<std::string> said = Callouts(s.world);
        EXPECT_EQ(said, c.said[0] ? std::vector<std::string>{c.said} : std::vector<std::string>{}) << c.said;
        s.Run(1.0f);
        // About 1.05 s after the touch, any label still present must be below 0.7 alpha, plate and
        // words alike.
        for (SceneObject* o : CalloutObjects(s.world)) {
            auto* plate = o->GetComponentInChildren<Image>();
            auto* words = o->GetComponentInChildren<Text>();
            ASSERT_TRUE(plate && words);
            EXPECT_LT(plate->color.a, 0.7f) << "its plate fades with its words";
            EXPECT_LT(words->color.a, 0.7f);
        }
        s.Run(1.0f);
        EXPECT_TRUE(Callouts(s.world).empty()) << "a callout fades and goes";
    }
    PadStage s(2, OperationType::Multiply, 2, 1);
    s.pad->coolDuration = 1;
    auto* callout = s.pad->sceneObject().AddComponent<PadCallout>();
    callout->callout = GameTestWorld::Template("templates/PadCallout");
    // Set before the touch. It silences the callout for the use itself, but not the later one for
    // the pad's new place.
    s.leader->queueIndex = 1;  // the rival's use is not called out
    s.Run(0.05f);
    s.Touch();
    s.Run(0.05f);
    EXPECT_TRUE(Callouts(s.world).empty());
    s.Run(1.5f);  // sunk, cooled down, coming up elsewhere
    // An ASSERT, because front() on the next line needs a list that is not empty.
    ASSERT_EQ(Callouts(s.world), std::vector<std::string>{"\u00d72 here!"});
    SceneObject* said = CalloutObjects(s.world).front();
    const Vector3 at = said->transform().position(), pad = s.pad->transform().position();
    EXPECT_NEAR(at.x, pad.x, 1e-3f) << "announced where it comes up";
    EXPECT_NEAR(at.z, pad.z, 1e-3f);
}
