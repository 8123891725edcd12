// The lighter carriers: the drowning one, the axes-driven one, the rigid-body one, and the deck
// count condition of trees.
#include "DeckStage.h"

#include "controllers/AIController.h"
#include "controllers/ArenaPieces.h"
#include "controllers/InputSysController.h"
#include "controllers/IsCountOutBounds.h"
#include "controllers/PlayerController.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/CharacterController.h"

#include <cmath>

using namespace platform;

namespace {

// The batch spans the whole build, including the fields set after the last AddComponent, and
// closes when the function returns. The caller gets the controller; the other parts are reached
// from it through GetComponent or its animator field.
Tovrin::InputSys::BaseController& Swimmer(DeckStage& s, const Vector3& at) {
    World::CreationBatch batch(s.world);
    SceneObject& o = s.world.CreateObject("Swimmer");
    o.transform().SetPosition(at);
    o.AddComponent<RigidBody>()->constraints = FreezeAxes::Rotation;
    auto* capsule = o.AddComponent<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 1.6f;
    // Half the height of 1.6 puts the capsule's bottom at 0, so the object's position is where its
    // feet are.
    capsule->center = {0, 0.8f, 0};
    auto* animator = o.AddComponent<Animator>();
    animator->controller = "anim/Character";
    o.AddComponent<Tovrin::Tool::AnimEvent>();
    auto* c = o.AddComponent<Tovrin::InputSys::BaseController>();
    c->animator.Reset(animator);
    // The depth it sinks to; the drowning test expects the same -1.5 as its final height.
    c->drowny = -1.5f;
    return *c;
}

// The tests read this weight as a switch: 1 while the character stands, 0 while it is dragged
// along or held in a scripted pose.
float StandWeight(const Animator& a) { return a.GetLayerWeight(a.GetLayerIndex("Stand")); }

}  // namespace

// The drag is checked once while held and once after release. Under a gravity near 9.8, a fall
// from height 3 takes almost 0.8 s, so both checks, at 0.4 s and 0.6 s, find the swimmer still in
// the air.
TEST(InputSysController, DragMovesFlatAndLeavesTheFallToGravity) {
    DeckStage s;
    auto& c = Swimmer(s, {0, 3, 0});  // starts in the air
    s.Run(0.1f);
    s.input().ScriptPointer(PointerPhase::Down, {270, 300}, 0.15);
    s.input().ScriptPointer(PointerPhase::Move, {270, 700}, 0.2);  // up the screen: world +z
    s.input().ScriptPointer(PointerPhase::Up, {270, 700}, 0.5);
    // Ends at 0.4 s, between the Move at 0.2 and the Up at 0.5, so the finger is still down.
    s.Run(0.3f);
    Vector3 v = c.GetComponent<RigidBody>()->velocity();
    EXPECT_NEAR(v.z, c.speed, 1e-3f);
    EXPECT_LT(v.y, -1.0f) << "still falling";
    EXPECT_EQ(StandWeight(*c.animator), 0);
    // Ends at 0.6 s, past the Up. Letting go must clear the flat speed but keep the fall.
    s.Run(0.2f);
    v = c.GetComponent<RigidBody>()->velocity();
    EXPECT_NEAR(v.z, 0, 1e-3f);
    EXPECT_LT(v.y, -1.0f);
    EXPECT_EQ(StandWeight(*c.animator), 1);
}

TEST(InputSysController, EnteringOceanSinksAndDrownsEachTime) {
    DeckStage s(false);  // water has no floor
    auto& c = Swimmer(s, {0, 0, 0});
    SceneObject& sea = s.world.CreateObject("Sea");
    sea.tag = "Ocean";
    // Set well away from the swimmer, because the test delivers the trigger itself and so decides
    // when each entry happens.
    sea.transform().SetPosition({20, 0, 0});
    auto* water = sea.AddComponent<BoxCollider>();
    water->isTrigger = true;
    int drowned = 0;
    c.OnDrown.Subscribe(&drowned, [&] { ++drowned; });
    s.Run(0.1f);
    c.OnTriggerBegin(*water);
    // Drowning takes time: it has not been reported 0.2 s after the entry, but it has by 0.4 s.
    s.Run(0.2f);
    EXPECT_EQ(drowned, 0);
    s.Run(0.2f);
    EXPECT_EQ(drowned, 1);
    EXPECT_NEAR(c.transform().position().y, -1.5f, 1e-3f);
    // With gravity left on, and no floor here, the body would fall on past the depth it sank to.
    EXPECT_FALSE(c.GetComponent<RigidBody>()->useGravity);
    // The second entry starts from the sunken state and must count again, so the first drowning
    // may not leave the carrier deaf to water.
    c.OnTriggerBegin(*water);
    s.Run(0.4f);
    EXPECT_EQ(drowned, 2);
}

TEST(InputSysController, ScriptedPoseAndBackLeaveItUpright) {
    DeckStage s;
    auto& c = Swimmer(s, {0, 0, 0});
    // Turned a quarter first, so that coming back to the identity rotation below is a real change.
    c.transform().SetEulerAngles({0, 90, 0});
    s.Run(0.05f);
    c.DisableRigAndActiveAnim();
    EXPECT_EQ(StandWeight(*c.animator), 0);
    s.Run(0.3f);
    c.ActiveRigAndDisableAnim();
    EXPECT_LT(math::Angle(c.transform().rotation(), math::Identity()), 0.1f);
    EXPECT_TRUE(c.GetComponent<RigidBody>()->useGravity);
    EXPECT_EQ(StandWeight(*c.animator), 1);
}

TEST(AIController, AxesMoveItAndTestModeSlowsTheGame) {
    DeckStage s;
    SceneObject& o = s.world.CreateObject("Bot");
    o.transform().SetPosition({0, 1, 0});
    auto* body = o.AddComponent<CharacterController>();
    body->center = {0, 1, 0};
    auto* c = o.AddComponent<Tovrin::AIController>();
    c->speed = 3;
    s.Run(0.5f);
    EXPECT_NEAR(o.transform().position().x, 0, 1e-3f) << "no input: stands";
    // The axis starts to rise at 0.5 s, just when the next run begins. The rise costs some
    // distance, hence more than 2 m is asked for and not the full 3.
    s.input().ScriptAxis("Horizontal", 1, 0.5);
    s.Run(1.0f);
    EXPECT_NEAR(body->velocity().x, 3.0f, 1e-3f) << "the axis has come up to full";
    EXPECT_GT(o.transform().position().x, 2.0f);
    EXPECT_NEAR(o.transform().position().z, 0, 1e-3f);
    EXPECT_EQ(s.world.time.timeScale, 1);
    c->test = true;
    const Vector3 before = o.transform().position();
    // Gives the controller frames in which to see the flag. `before` is taken ahead of this run,
    // so its distance counts in `moved` too.
    s.Run(0.1f);
    EXPECT_FLOAT_EQ(s.world.time.timeScale, 0.1f);
    s.Run(1.0f);  // a tenth of that in game time: 0.1 s at 3 m/s on each axis
    const Vector3 moved = o.transform().position() - before;
    // In all 1.1 s pass at a tenth of the speed: 0.11 s of game time at 3 m/s is 0.33 m.
    EXPECT_NEAR(moved.z, 0.33f, 0.08f) << "diagonal whatever the input";
    EXPECT_GT(moved.x, 0.2f);
}

TEST(AIController, ForceRepalDropsTheDeckAndJumpsAside) {
    DeckStage s;
    SceneObject& o = s.world.CreateObject("Bot");
    auto* c = o.AddComponent<Tovrin::AIController>();
    SceneObject& log = s.world.CreateObject("Log", &o.transform());
    // The character never stacks anything itself: the deck is hung the way the inspector does it.
    const FieldInfo* deck = c->typeInfo().FindField("deck");
    ASSERT_NE(deck, nullptr);
    // Nothing checks this cast against the field's real type, so it has to change along with the
    // declaration of the deck.
    static_cast<std::vector<Ref<SceneObject>>*>(deck->address(static_cast<Component*>(c)))
        ->emplace_back(&log);
    EXPECT_EQ(c->GetDeckCount(), 1);
    s.Run(0.05f);
    c->ForceRepalDOJump();
    EXPECT_EQ(log.transform().parent(), nullptr);
    EXPECT_TRUE(s.log.Contains("Log=>Clear"));
    EXPECT_EQ(c->GetState(), Tovrin::AIController::STATE::Repal);
    // Stops about halfway, while the first jump is still going, so that the next call overlaps it.
    s.Run(0.5f);
    c->ForceRepalDOJump();  // a second jump from where it is now; both run
    s.Run(1.2f);
    EXPECT_EQ(c->GetState(), Tovrin::AIController::STATE::Accept);
    EXPECT_EQ(c->GetDeckCount(), 0);
    EXPECT_GT(o.transform().position().x, 3.0f);
    // The first call's "Log=>Clear" would otherwise still be there and match the search at the
    // end.
    s.log.Clear();
    c->ForceRepalDOJump();  // empty deck: nothing logged
    s.Run(1.1f);
    EXPECT_FALSE(s.log.Contains("=>Clear"));
}

namespace {
// Gravity is off, so the runner stays at height 1 on a stage without a floor and its velocity
// comes from the controller alone. The optional agent goes on before the controller, which
// therefore finds it already present.
PlayerController& Runner(DeckStage& s, bool withAgent = false) {
    SceneObject& o = s.world.CreateObject("Runner");
    o.transform().SetPosition({0, 1, 0});
    auto* body = o.AddComponent<RigidBody>();
    body->useGravity = false;
    body->constraints = FreezeAxes::Rotation;
    o.AddComponent<SphereCollider>();
    if (withAgent) o.AddComponent<NavAgent>();
    return *o.AddComponent<PlayerController>();
}
}  // namespace

TEST(PlayerController, MoveRunsAndTurnsTowardTheMotion) {
    DeckStage s(false);
    auto& c = Runner(s);
    s.Run(0.05f);
    // One call is enough: the speed is still full 2 s later without another Move.
    c.Move({1, 0});
    s.Run(2.0f);
    EXPECT_NEAR(c.GetComponent<RigidBody>()->velocity().x, c.speed, 1e-3f);
    EXPECT_GT(c.transform().forward().x, 0.99f);
    // A quaternion that is not of unit length would also stretch what it turns. The vector (1, 1,
    // 1) must keep its length, the square root of 3.
    EXPECT_NEAR(math::Magnitude(c.transform().rotation() * Vector3(1)), std::sqrt(3.0f), 1e-3f)
        << "a unit rotation";
}

TEST(PlayerController, ThrownBackTiltedAboutWorldX) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
    };
    const float c30 = std::cos(30 * math::kDeg2Rad), s30 = 0.5f;
    const Case cases[] = {
        {"from -z: along +z, 30 degrees up", {0, 1, -2}, {0, s30, c30}},
        {"from +z: along -z, 30 degrees down", {0, 1, 2}, {0, -s30, -c30}},
        {"from -x: level along +x", {-2, 1, 0}, {1, 0, 0}},
        {"from straight above: no way away along the ground, no push", {0, 5, 0}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        DeckStage s(false);
        auto& c = Runner(s);
        s.Run(0.05f);
        c.ForceRepal(k.origin);
        // Read before another frame runs, so this is the launch velocity itself.
        const Vector3 v = c.GetComponent<RigidBody>()->velocity();
        EXPECT_NEAR(v.x, 35 * k.direction.x, 1e-2f) << k.name;
        EXPECT_NEAR(v.y, 35 * k.direction.y, 1e-2f) << k.name;
        EXPECT_NEAR(v.z, 35 * k.direction.z, 1e-2f) << k.name;
        // Holds for the origin straight above as well: the runner is in forced movement even when
        // the push is zero.
        EXPECT_TRUE(c.IsForceMove());
    }
}

TEST(PlayerController, DoesNotTurnWhenItMustNot) {
    struct Case {
        const char* name;
        bool agent, forced;
        float timer;
    };
    const Case cases[] = {
        {"its agent turns it", true, false, 0},
        {"thrown back, until GetControll", false, true, 0},
        {"timer at delay", false, false, 2},
    };
    for (const Case& k : cases) {
        DeckStage s(false);
        auto& c = Runner(s, k.agent);
        c.timer = k.timer;
        s.Run(0.05f);
        if (k.forced) c.ForceRepal({0, 1, -2});
        // Asks for a run along +x. A runner free to turn would end up facing that way, while these
        // must still face +z.
        c.Move({1, 0});
        s.Run(1.0f);
        EXPECT_GT(c.transform().forward().z, 0.99f) << k.name;
        if (k.forced) {
            c.GetControll();
            c.Move({1, 0});
            s.Run(2.0f);
            EXPECT_GT(c.transform().forward().x, 0.99f) << "turns again after GetControll";
        }
    }
}

namespace {
// A tree whose root is one IsCountOutBounds; `target` bound to the tree variable "who".
struct CountTree {
    DeckStage s;
    BehaviourTree* tree = nullptr;
    // The settings are pasted in as raw JSON after the target, so they must be empty or begin with
    // a comma. The closing braces end the root and then the whole text.
    explicit CountTree(const std::string& settings) {
        SceneObject& o = s.world.CreateObject("Judge");
        tree = o.AddComponent<BehaviourTree>();
        // Lets one tree be asked several times: without a restart the second Ask would read the
        // status of the first.
        tree->restartWhenComplete = true;
        tree->treeText =
            R"({"root": {"type": "IsCountOutBounds", "target": {"variable": "who"})" + settings + "}}";
    }
    // The variable is set before the single frame that evaluates the tree, so the status answers
    // for this target.
    TaskStatus Ask(Transform* who) {
        tree->SetVariableValue("who", who);
        s.Run(1.0f / 60);
        return tree->status();
    }
};
}  // namespace

TEST(IsCountOutBounds, SucceedsOnlyStrictlyAboveTheBoundWhateverTheOperation) {
    for (const char* op : {"LessThan", "EqualTo", "GreaterThanOrEqualTo"}) {
        CountTree t(std::string(R"(, "integer1": 3, "operation": ")") + op + "\"");
        auto& carrier = t.s.Carrier("Carrier", {0, 0, 0});
        for (int i = 0; i < 3; ++i) {
            SceneObject& w = t.s.Wood({5, 0.5f, 5.0f + 2 * i});
            carrier.OnTriggerBegin(*w.GetComponent<Collider>());
        }
        // Three pieces against a bound of 3 fail even for EqualTo and GreaterThanOrEqualTo; the
        // fourth then succeeds even for LessThan.
        EXPECT_EQ(t.Ask(&carrier.transform()), TaskStatus::Failure) << op << " at 3";
        SceneObject& w = t.s.Wood({5, 0.5f, -5});
        carrier.OnTriggerBegin(*w.GetComponent<Collider>());
        EXPECT_EQ(t.Ask(&carrier.transform()), TaskStatus::Success) << op << " at 4";
    }
}

TEST(IsCountOutBounds, FailsWithoutACarrierAndResetsItsBound) {
    // Even an empty deck would pass this bound, since 0 is above -1. A failure can therefore only
    // come from the missing carrier, not from the count.
    CountTree t(R"(, "integer1": -1)");
    EXPECT_EQ(t.Ask(&t.s.world.CreateObject("Rock").transform()), TaskStatus::Failure);
    EXPECT_EQ(t.Ask(nullptr), TaskStatus::Failure);
    EXPECT_EQ(t.s.world.caughtErrors(), 0);
    Tovrin::IsCountOutBounds task;
    // Both fields are moved off their defaults first, or the reset would have nothing to show.
    task.integer1.SetConstant(7);
    task.operation = Tovrin::IsCountOutBounds::Operation::EqualTo;
    task.OnReset();
    EXPECT_EQ(task.integer1.Value(), 0);
    EXPECT_EQ(task.operation, Tovrin::IsCountOutBounds::Operation::LessThan);
}

TEST(WoodSpawner, ABigPileIsLaidOverFramesAndAHugeOneIsCutToTheLimit) {
    struct Case {
        int count, pile;
        int warnings;
    };
    // The last count still fits an int but is far beyond the limit: the pile stops at kMostPieces,
    // with one warning. The other two are laid in full and in silence.
    const Case cases[] = {{20, 20, 0}, {100, 100, 0}, {2000000000, Tovrin::WoodSpawner::kMostPieces, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        DeckStage s;
        LogCapture log;
        SceneObject& pile = s.world.CreateObject("WoodPile");
        auto* spawner = pile.AddComponent<Tovrin::WoodSpawner>();
        spawner->wood = DeckStage::Template("templates/Wood");
        spawner->count = c.count;
        spawner->x_len = spawner->z_len = 20;
        s.world.Tick(DeckStage::kFrame);
        // Its start and its first frame.
        EXPECT_LE(pile.transform().childCount(), 2 * Tovrin::WoodSpawner::kPiecesPerFrame);
        EXPECT_EQ(log.Count(LogLevel::Warning, "WoodPile"), c.warnings);
        // The frames the pile needs at its quota per frame, turned into seconds; the extra 0.1 s
        // covers a last frame that is only partly filled.
        s.world.Run(c.pile / Tovrin::WoodSpawner::kPiecesPerFrame * DeckStage::kFrame + 0.1f);
        EXPECT_EQ(spawner->FreeCount(), c.pile);
    }
}
