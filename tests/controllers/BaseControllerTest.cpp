/*
 * Puts carriers and items on a small stage and checks how a carrier collects, stacks, drops and
 * hands over its deck, and how it moves and gets knocked back. Many tests call the carrier's
 * trigger, collision or force methods directly instead of waiting for the physics to raise them,
 * then run frames so that jumps, falls and clips can finish. The order matters: a deck is filled
 * first, then a bump or hand-over is started, and the state is read both during the motion and
 * after it. Results are read from the deck, the rigid body, the behaviour tree's variables, the
 * animator and the log.
 */
#include "DeckStage.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/tween/Tweens.h"

#include <cmath>

using namespace platform;
using Tovrin::BaseController;
using STATE = Tovrin::BaseController::STATE;

namespace {

// Hangs `n` fresh items on the carrier by touching them, one per frame.
void Touch(DeckStage& s, BaseController& c, int n, const Vector3& size = {1, 1, 1}) {
    // Items are placed at x = 20 + 2 * woods and z = 20, for example x = 26 when woods is 3. That
    // is far from the carriers, which stand near the origin, so the direct call below collects the
    // item and not a chance contact.
    for (int i = 0; i < n; ++i) {
        SceneObject& w = s.Wood({20 + 2.0f * s.woods, 0.5f, 20}, size);
        c.OnTriggerBegin(*w.GetComponent<Collider>());
    }
}

// The position is local to the item's parent, so where the carrier stands or faces does not change
// it. The index is not checked here: assert the deck count before asking for a slot.
Vector3 Slot(const BaseController& c, int i) { return c.Deck()[i]->transform().localPosition(); }

// Compares axis by axis with a tolerance of 0.001, because the positions come out of finished
// tweens and float sums. `what` names the table row or the check that failed.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

}  // namespace

TEST(BaseController, DeckSlotsFillRowsThenLayers) {
    struct Case {
        const char* name;
        int row, col;
        Vector3 space;
        Vector3 size;
        std::vector<Vector3> slots;
    };
    // Item i goes to column i % col, row (i / col) % row and layer i / (row * col). With 2 x 3,
    // item 6 is therefore column 0, row 0, layer 1. In the third case a column step is 1 + 0.1 =
    // 1.1 along x, a row step is 2 + 0.5 = 2.5 along z and a layer is 0.5 + 0.25 = 0.75 high.
    // Centring swaps the extents: x starts at -2.5 / 2 = -1.25 and z at -1.1 / 2 = -0.55.
    const Case cases[] = {
        {"one layer of 1 x 2",
         1,
         2,
         {0, 0, 0},
         {1, 1, 1},
         {{-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {-0.5f, 2, 0}}},
        {"2 x 3, then a layer up",
         2,
         3,
         {0, 0, 0},
         {1, 1, 1},
         {{-1, 0, -0.5f},
          {0, 0, -0.5f},
          {1, 0, -0.5f},
          {-1, 0, 0.5f},
          {0, 0, 0.5f},
          {1, 0, 0.5f},
          {-1, 1, -0.5f}}},
        // Column steps use the z extent, rows the x extent; the centring keeps its own axis.
        {"space and a long item",
         2,
         2,
         {0.5f, 0.25f, 0.1f},
         {2, 0.5f, 1},
         {{-1.25f, 0, -0.55f},
          {-0.15f, 0, -0.55f},
          {-1.25f, 0, 1.95f},
          {-0.15f, 0, 1.95f},
          {-1.25f, 0.75f, -0.55f}}},
        // row x col is past the largest int: the layer is still one layer.
        {"a grid of 65536 x 65536",
         65536,
         65536,
         {0, 0, 0},
         {1, 1, 1},
         {{-32767.5f, 0, -32767.5f}, {-32766.5f, 0, -32767.5f}}},
    };
    for (const Case& c : cases) {
        // A fresh stage for each case keeps items and sizes of the previous one out: a carrier
        // takes its item size from the first item it collects.
        DeckStage s;
        BaseController& carrier = s.Carrier("Carrier", {0, 0, 0});
        carrier.row = c.row;
        carrier.col = c.col;
        carrier.space = c.space;
        Touch(s, carrier, static_cast<int>(c.slots.size()), c.size);
        s.Run(0.5f);  // the jumps land
        // This has to be an ASSERT, since the loop below indexes the deck by the expected slots.
        ASSERT_EQ(carrier.GetDeckCount(), static_cast<int>(c.slots.size())) << c.name;
        for (std::size_t i = 0; i < c.slots.size(); ++i)
            ExpectNear(Slot(carrier, int(i)), c.slots[i], c.name);
        ExpectNear(carrier.collSize, c.size, c.name);
        ExpectNear(carrier.collScale, Vector3(1), c.name);
    }
}

// Both values are bad, yet the grid becomes 1 x 1: no centring offset is left and each item starts
// a new layer, at heights 0, 1 and 2. One warning is expected for all three pick-ups, not one per
// item.
TEST(BaseController, RowOrColumnBelowOneCountsAsOneAndIsLogged) {
    DeckStage s;
    BaseController& carrier = s.Carrier("Carrier", {0, 0, 0});
    carrier.row = 0;
    carrier.col = -3;
    Touch(s, carrier, 3);
    s.Run(0.5f);
    ASSERT_EQ(carrier.GetDeckCount(), 3);
    for (int i = 0; i < 3; ++i) ExpectNear(Slot(carrier, i), Vector3(0, float(i), 0), "a single column");
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "must be at least 1"), 1);
}

TEST(BaseController, CollectingTheSameItemTwiceAddsItOnceAndTellsTheTree) {
    DeckStage s;
    BaseController& carrier = s.Carrier("Carrier", {0, 0, 0}, true);
    s.Run(0.05f);
    SceneObject& wood = s.Wood({0.5f, 0.5f, 0}, {0.5f, 0.3f, 1.5f});
    auto* collider = wood.GetComponent<Collider>();
    carrier.OnTriggerBegin(*collider);
    // The same collider again, as when a trigger is raised twice for one item. Without a check for
    // items already held, the count and the tree's woodCount would become 2.
    carrier.OnTriggerBegin(*collider);
    EXPECT_EQ(carrier.GetDeckCount(), 1);
    ExpectNear(carrier.collSize, {0.5f, 0.3f, 1.5f}, "size of the first item");
    EXPECT_EQ(&wood.transform().parent()->sceneObject(), &carrier.deckPoint->sceneObject());
    // A carried item follows the deck anchor, so its own body must stop falling.
    EXPECT_FALSE(wood.GetComponent<RigidBody>()->useGravity);
    EXPECT_EQ(carrier.sceneObject().GetComponent<BehaviourTree>()->GetVariableValue<int>("woodCount"), 1);
    EXPECT_TRUE(carrier.animator->GetBool("isHoldUp"));
    // A second, bigger item keeps the size taken from the first.
    Touch(s, carrier, 1, {3, 3, 3});
    ExpectNear(carrier.collSize, {0.5f, 0.3f, 1.5f}, "kept");
}

// Here nothing calls the carrier directly: the scripted drag moves it and the physics has to raise
// the trigger on the way to z = 2.
TEST(BaseController, WalkingIntoWoodStacksIt) {
    DeckStage s;
    BaseController& carrier = s.Carrier("Carrier", {0, 0, 0});
    s.Wood({0, 0.25f, 2}, {0.5f, 0.5f, 0.5f});
    s.input().ScriptDrag({270, 400}, {270, 600}, 0.1, 1.5f);  // a drag up the screen: run along +z
    s.Run(1.0f);
    EXPECT_EQ(carrier.GetDeckCount(), 1);
    EXPECT_NEAR(carrier.GetComponent<RigidBody>()->velocity().z, carrier.speed, 1e-3f);
}

TEST(BaseController, DragSteersByDirectionOnlyAndLettingGoStops) {
    DeckStage s;
    BaseController& carrier = s.Carrier("Carrier", {0, 0, 0});
    carrier.speed = 4;
    s.Run(0.1f);
    s.input().ScriptPointer(PointerPhase::Down, {200, 300}, 0.2);
    s.input().ScriptPointer(PointerPhase::Move, {500, 300}, 0.25);  // far to the right
    s.input().ScriptPointer(PointerPhase::Up, {500, 300}, 0.8);
    // The clock stands at about 0.7 s after this, with the finger still down, as the Up is
    // scripted for 0.8 s. The next run of 0.3 s passes that moment and shows the stop.
    s.Run(0.6f);
    const Vector3 v = carrier.GetComponent<RigidBody>()->velocity();
    // The finger moved 300 pixels, but the speed is exactly `speed`: the length of the drag does
    // not scale it.
    EXPECT_NEAR(v.x, 4, 1e-3f);
    EXPECT_NEAR(v.z, 0, 1e-3f);
    EXPECT_GT(carrier.transform().forward().x, 0.9f);  // turned to run
    s.Run(0.3f);
    // The factor (1, 0, 1) drops the vertical part, so only the ground speed has to be zero.
    EXPECT_NEAR(math::Magnitude(carrier.GetComponent<RigidBody>()->velocity() * Vector3(1, 0, 1)), 0, 1e-3f);
}

TEST(BaseController, BumpKnocksBackOnlyTheCarrierWithFewer) {
    DeckStage s;
    BaseController& small = s.Carrier("Small", {0, 0, 0}, true);
    BaseController& big = s.Carrier("Big", {5, 0, 0});
    s.Run(0.05f);
    Touch(s, small, 1);
    Touch(s, big, 1);
    // The contact is made by hand, since the two carriers stand 5 apart. Only the collider and the
    // body are filled in, and the body's velocity sets the direction of the knock.
    Collision hit;
    hit.collider = big.GetComponent<Collider>();
    hit.rigidBody = big.GetComponent<RigidBody>();
    hit.rigidBody->SetVelocity({1, 0, 0});
    small.OnCollisionBegin(hit);
    EXPECT_TRUE(small.IsAccept()) << "equal decks: nothing happens";

    Touch(s, big, 1);
    // Now it is 1 item against 2, so the smaller deck loses. A bumper velocity of (1, 0, 0) gives
    // a velocity of (-2, 4, 0): thrown back against the bumper's motion and up.
    small.OnCollisionBegin(hit);
    EXPECT_EQ(small.GetState(), STATE::Repal);
    const Vector3 v = small.GetComponent<RigidBody>()->velocity();
    EXPECT_NEAR(v.x, -2, 1e-3f);
    EXPECT_NEAR(v.y, 4, 1e-3f);
    EXPECT_NEAR(v.z, 0, 1e-3f);
    // The pair is ignored while the carrier is down, so the same bumper cannot hit it again. It
    // ends below because the two are apart when the carrier gets up.
    EXPECT_TRUE(
        s.world.Module<PhysicsWorld>().IsIgnoringCollision(*small.GetComponent<Collider>(), *hit.collider));
    EXPECT_FALSE(small.GetComponent<BehaviourTree>()->enabled()) << "the tree rests while it lies down";
    EXPECT_TRUE(small.animator->IsInState("fallBack"));
    s.Run(0.2f);
    EXPECT_GT(small.transform().forward().x, 0.9f) << "turned along the bumper's velocity";

    // The fall clip's stand-up point gives control back.
    s.Run(1.5f);
    EXPECT_TRUE(small.IsAccept());
    EXPECT_TRUE(small.GetComponent<BehaviourTree>()->enabled());
    EXPECT_FALSE(
        s.world.Module<PhysicsWorld>().IsIgnoringCollision(*small.GetComponent<Collider>(), *hit.collider));
}

TEST(BaseController, KnockedBackKeepsItsDeckUntilItLands) {
    DeckStage s;
    BaseController& c = s.Carrier("Carrier", {0, 0, 0});
    s.Run(0.05f);
    Touch(s, c, 2);
    s.Run(0.4f);
    c.TryAddForce({0, 0, 0});  // a bumper standing still: straight up, no turn
    EXPECT_EQ(c.GetState(), STATE::Repal);
    s.Run(0.3f);  // rising
    EXPECT_EQ(c.GetDeckCount(), 2);
    // A zero direction has no heading, and a rotation built from it could turn into NaN and spread
    // to everything under the carrier.
    EXPECT_FALSE(std::isnan(c.transform().rotation().w));
    s.Run(1.0f);  // down again on the ground
    EXPECT_EQ(c.GetDeckCount(), 0);
    EXPECT_FALSE(c.animator->GetBool("isRepal"));
}

TEST(BaseController, CollectedItemsJumpToTheirSlotAndHandedOnesToAboveTheTarget) {
    DeckStage s;
    BaseController& c = s.Carrier("Carrier", {0, 0, 0});
    c.rotate = {0, 90, 0};
    SceneObject& target = s.world.CreateObject("Castle");
    target.transform().SetPosition({6, 0, 1});
    s.Run(0.05f);
    SceneObject& wood = s.Wood({2, 0.5f, 1});
    // Kinematic, so that gravity and contacts do not disturb the path and the tween alone moves
    // the item.
    wood.GetComponent<RigidBody>()->isKinematic = true;
    Transform& t = wood.transform();
    c.OnTriggerBegin(*wood.GetComponent<Collider>());
    // Into slot 0 of a 1 x 2 deck, (-0.5, 0, 0) under the anchor: a jump 3 high in 0.3 s, turning
    // to `rotate` the shortest way meanwhile.
    const Vector3 from = t.localPosition();
    s.ExpectPaths({{"slot x", [&] { return t.localPosition().x; }, from.x, -0.5f, 0, 0.3f},
                   {"slot height", [&] { return t.localPosition().y; }, from.y, 0, 0, 0.3f, Ease::OutQuad, 3},
                   {"slot z", [&] { return t.localPosition().z; }, from.z, 0, 0, 0.3f},
                   {"turn", [&] { return GameTestWorld::Degrees(t.localEulerAngles().y); }, 0, 90, 0, 0.3f,
                    Ease::OutQuad, 0, 0.05f}},
                  0.4f);
    // Handed over: a jump 5 high to half a unit above the target, in 0.3 s, then gone.
    const Vector3 at = t.position();
    // The item is destroyed on arrival, which would leave `t` dangling. The Ref turns null then,
    // and the readers look at it before they touch `t`.
    Ref<SceneObject> item(&wood);
    auto read = [&](int axis) { return [&, axis] { return item ? t.position()[axis] : NAN; }; };
    c.PutItemToAttacker(target.transform());
    // Watched for 0.28 s only, just short of the landing at 0.3 s. The extra 0.05 s afterwards
    // goes past it, and the item must be gone.
    s.ExpectPaths({{"x", read(0), at.x, 6, 0, 0.3f},
                   {"height", read(1), at.y, 0.5f, 0, 0.3f, Ease::OutQuad, 5},
                   {"z", read(2), at.z, 1, 0, 0.3f}},
                  0.28f);
    s.Run(0.05f);
    EXPECT_FALSE(item);
}

TEST(BaseController, TheGroundCheckLooksATenthOfAUnitBelowItsFeet) {
    // The two heights lie on either side of the 0.1 reach: at 0.05 the carrier counts as landed
    // and drops its deck, at 0.15 it keeps both items.
    for (const float height : {0.05f, 0.15f}) {
        DeckStage s;
        BaseController& c = s.Carrier("Carrier", {0, 0, 0});
        s.Run(0.05f);
        Touch(s, c, 2);
        c.TryAddForce({0, 0, 0});
        auto* body = c.GetComponent<RigidBody>();
        // Without gravity the height hardly changes: 0.01 down per second for 0.1 s is 0.001, so
        // 0.15 stays well above the limit.
        body->useGravity = false;
        c.transform().SetPosition({0, height, 0});
        body->SetVelocity({0, -0.01f, 0});  // falling, barely
        s.Run(0.1f);
        EXPECT_EQ(c.GetDeckCount(), height < 0.1f ? 0 : 2) << "feet " << height << " above the ground";
    }
}

TEST(BaseController, HandOverRaisesAStepPerItemThenAllWithTheCount) {
    DeckStage s;
    BaseController& c = s.Carrier("Carrier", {0, 0, 0}, true);
    SceneObject& target = s.world.CreateObject("Castle");
    target.transform().SetPosition({6, 0, 0});
    s.Run(0.05f);
    Touch(s, c, 3);
    s.Run(0.4f);
    std::vector<std::string> heard;
    c.OnPutStep.Subscribe(&heard, [&] { heard.push_back("step"); });
    // The end is heard while the deck still lists what went, and the one caught in flight.
    c.OnPutAll.Subscribe(&heard, [&](int n) {
        heard.push_back("all " + std::to_string(n) + " of " + std::to_string(c.GetDeckCount()));
    });
    // A copy, taken before the hand-over removes the items from the deck, so that their
    // destruction can be checked at the end.
    std::vector<Ref<SceneObject>> items = c.Deck();
    c.PutItemToAttacker(target.transform());
    EXPECT_TRUE(c.isGetAttacker);
    auto* tree = c.GetComponent<BehaviourTree>();
    EXPECT_TRUE(tree->GetVariableValue<bool>("isGetAttacker"));
    EXPECT_EQ(tree->GetVariableValue<Ref<Transform>>("OwnAttacker").Get(), &target.transform());
    s.Run(0.1f);
    // The flight takes 0.3 s and 0.1 s has passed, so this item joins in the middle of it. That is
    // why the final event reports 3 handed over while the deck lists 4.
    Touch(s, c, 1);  // collected while the others fly: it stays, and is not counted as handed over
    Ref<SceneObject> late = c.Deck().back();
    s.Run(0.4f);
    EXPECT_EQ(heard, (std::vector<std::string>{"step", "step", "step", "all 3 of 4"}));
    ASSERT_EQ(c.GetDeckCount(), 1);
    EXPECT_EQ(c.Deck()[0], late);
    EXPECT_TRUE(late);
    for (auto& item : items) EXPECT_FALSE(item) << "handed-over items are gone";
    // Listeners last for one hand-over only. Whoever wants to hear the next one has to subscribe
    // again, as is done below.
    EXPECT_TRUE(c.OnPutStep.Empty());
    EXPECT_TRUE(c.OnPutAll.Empty());

    // An empty deck ends at once with 0.
    c.ClearDeckCheck();
    // Starts at -1, so that an event which never came is told apart from one that reported 0.
    int all = -1;
    c.OnPutAll.Subscribe(&all, [&](int n) { all = n; });
    c.PutItemToAttacker(target.transform());
    s.Run(0.02f);
    EXPECT_EQ(all, 0);
}

TEST(BaseController, AnimationPointsAndStealing) {
    DeckStage s;
    BaseController& c = s.Carrier("Carrier", {0, 0, 0}, true);
    s.Run(0.05f);
    auto* relay = c.GetComponent<Tovrin::Tool::AnimEvent>();
    // Knocks the carrier down first, so that the point names below have a state to change: one
    // must leave Repal alone and the other must end it.
    c.TryAddForce({1, 0, 0});
    relay->AE_TriggerPointWithStr("Dance");  // any other name changes nothing
    EXPECT_EQ(c.GetState(), STATE::Repal);
    relay->AE_TriggerPointWithStr("SquatStandDone");
    EXPECT_TRUE(c.IsAccept());
    // The steal routine is started by a name no carrier defines: logged, nothing runs.
    relay->AE_TriggerPointWithStr("Squat");
    EXPECT_EQ(s.log.Count(LogLevel::Error, "no routine named 'StealWood'"), 1);
    relay->AE_TriggerPointWithStr("Attack");  // no effect template set
    EXPECT_EQ(s.log.Count(LogLevel::Error, "特效材质丢失！！请查看属性窗口"), 1);
    c.AIStealed(&s.world.CreateObject("Thief").transform());
    EXPECT_TRUE(c.GetComponent<BehaviourTree>()->GetVariableValue<bool>("isAttackerStealed"));
    s.Run(0.4f);
    EXPECT_EQ(c.GetComponent<EmojiBase>()->image()->sprite, "angry.png");
    c.animator->SetBool("isSteal", true);
    c.StealCancelCheck();
    EXPECT_TRUE(s.log.Contains("StealCancel"));
    EXPECT_FALSE(c.animator->GetBool("isSteal"));
    // True with an empty deck and the steal flag cleared. The ten items added next make it false.
    EXPECT_TRUE(c.IsPrepareToSteal());
    Touch(s, c, 10);
    EXPECT_FALSE(c.IsPrepareToSteal()) << "a computer carrier with 10 items";
    EXPECT_EQ(s.world.caughtErrors(), 0);
}

// This carrier has no deck anchor, body or emoji. Each entry point is called once, and a missing
// part may cost a log line but must not throw or add to the deck. Each warning is expected once
// over about a second of frames, so the log is not flooded.
TEST(BaseController, ABareCarrierLogsWhatItMissesAndGoesOn) {
    DeckStage s;
    SceneObject& o = s.world.CreateObject("Bare");
    auto* c = o.AddComponent<BaseController>();
    c->collection = "Respawn";
    s.input().ScriptDrag({100, 100}, {300, 100}, 0.05, 0.3f);
    s.Run(0.5f);
    SceneObject& w = s.Wood({3, 0.5f, 0});
    c->OnTriggerBegin(*w.GetComponent<Collider>());
    c->TryAddForce({1, 0, 0});
    c->PutItemToAttacker(w.transform());
    c->ShowEmoji("smile");
    s.Run(0.5f);
    EXPECT_EQ(s.world.caughtErrors(), 0);
    EXPECT_EQ(c->GetDeckCount(), 0);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "deckPoint is not set"), 1);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "rgbody"), 1);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "emoji"), 1);
}

TEST(BaseController, ABumperThatStaysPutDoesNotKnockTheCarrierOverAgainAsItStandsUp) {
    DeckStage s;
    BaseController& small = s.Carrier("Small", {0, 0, 0});
    BaseController& big = s.Carrier("Big", {0.4f, 0, 0});
    // A kinematic body is not pushed away by the contact, so the two, only 0.4 apart, keep
    // touching while the small one lies and gets up.
    big.GetComponent<RigidBody>()->isKinematic = true;  // waits where it stood
    s.Run(0.05f);
    Touch(s, big, 2);
    Collision hit;
    hit.collider = big.GetComponent<Collider>();
    hit.rigidBody = big.GetComponent<RigidBody>();
    small.OnCollisionBegin(hit);
    auto& physics = s.world.Module<PhysicsWorld>();
    s.Run(2.0f);  // up again, still touching the bumper
    EXPECT_TRUE(small.IsAccept());
    // Getting up does not end the ignoring by itself: the two also have to be apart. Restoring it
    // here would start a new contact with the bigger deck, 2 against 0, and knock the carrier over
    // again.
    EXPECT_TRUE(physics.IsIgnoringCollision(*small.GetComponent<Collider>(), *hit.collider));
    s.Run(1.0f);
    EXPECT_TRUE(small.IsAccept()) << "not knocked over again while the two still touch";
    big.transform().SetPosition({4, 0, 0});
    s.Run(0.1f);
    EXPECT_FALSE(physics.IsIgnoringCollision(*small.GetComponent<Collider>(), *hit.collider));
}

TEST(BaseController, TheInspectorShowsItsScratchState) {
    DeckStage s;
    BaseController& c = s.Carrier("Carrier", {0, 0, 0});
    // The field's address is worked out from a Component pointer, so the carrier is first seen as
    // its base. The casts below must name the exact field types, as nothing checks them.
    Component& component = c;
    const FieldInfo* pos = c.typeInfo().FindField("pos");
    const FieldInfo* turn = c.typeInfo().FindField("rotateCamera");
    ASSERT_NE(pos, nullptr);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(*static_cast<const Vector3*>(pos->address(&component)), Vector3(0));
    EXPECT_EQ(*static_cast<const Quaternion*>(turn->address(&component)), math::Identity());
}
