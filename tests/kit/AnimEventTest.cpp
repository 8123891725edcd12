/*
 * Checks the relay that turns calls named by animation events into changes on its character: root
 * motion, props, triggers, the clock and subscriber callbacks. Relay supplies a character with a
 * small two-state controller and three child props, and most tests call the relay's methods
 * directly. The last test goes the whole way instead, letting a loaded controller play its clip
 * until the events reach the relay on the same object. Trigger and delay effects show only after
 * the world has run, while the other direct calls are checked at once.
 */
#include "kit/AnimEvent.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/World.h"
#include "platform/physics/RigidBody.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using Tovrin::Tool::AnimEvent;

namespace {

// A character whose animator has a trigger "Go" leading to the state "Gone".
struct Relay : GameTestWorld {
    SceneObject* character = nullptr;
    Animator* animator = nullptr;
    AnimEvent* relay = nullptr;
    // Kept in the same order as the relay's items, so item i is props[i].
    std::vector<SceneObject*> props;

    Relay() {
        character = &world.CreateObject("Character");
        animator = character->AddComponent<Animator>();
        // The only way from Idle to Gone is the "Go" trigger, so being in Gone proves that it was
        // fired.
        animator->SetController(AnimatorController::Parse(R"({
            "parameters": [{"name": "Go", "type": "trigger"}],
            "layers": [{"name": "Base", "defaultState": "Idle", "states": [
                {"name": "Idle", "length": 1, "loop": true,
                 "transitions": [{"to": "Gone", "conditions": [{"parameter": "Go"}]}]},
                {"name": "Gone", "length": 1, "loop": true}]}]})",
                                                          "relay test"));
        relay = character->AddComponent<AnimEvent>();
        for (int i = 0; i < 3; ++i) {
            props.push_back(&world.CreateObject("Prop" + std::to_string(i), &character->transform()));
            relay->items.emplace_back(props.back());
        }
    }
};

}  // namespace

TEST(AnimEvent, RootMotionSwitchesDoWhatTheyDoNotWhatTheySay) {
    Relay r;
    // The two calls act opposite to their names: Off sets applyRootMotion and On clears it.
    // Swapping them to match the names would reverse the root motion of anything that calls them.
    r.relay->AE_Off_ARMotion();
    EXPECT_TRUE(r.animator->applyRootMotion);
    r.relay->AE_On_ARMotion();
    EXPECT_FALSE(r.animator->applyRootMotion);
    // This one passes its argument straight through, with no inversion.
    r.relay->AE_SwitchApplyRootMotion(true);
    EXPECT_TRUE(r.animator->applyRootMotion);
}

TEST(AnimEvent, SetGameObjectActiveIsOneOfManyUnlessTheItemIsAlreadyOn) {
    Relay r;
    r.relay->SetGameObjectActive(1);  // already on: the others keep their state
    EXPECT_TRUE(r.props[0]->activeSelf());
    EXPECT_TRUE(r.props[2]->activeSelf());
    // Item 2 has to be off first, since only switching on an inactive item turns the others off.
    r.relay->SetGameObjectInActive(2);
    r.relay->SetGameObjectActive(2);
    EXPECT_FALSE(r.props[0]->activeSelf());
    EXPECT_FALSE(r.props[1]->activeSelf());
    EXPECT_TRUE(r.props[2]->activeSelf());

    LogCapture log;
    // With three items the valid indexes are 0 to 2, so 7 and -1 each log one error and leave the
    // props as they were.
    r.relay->SetGameObjectActive(7);
    r.relay->SetGameObjectInActive(-1);
    EXPECT_TRUE(r.props[2]->activeSelf());
    EXPECT_EQ(log.Count(LogLevel::Error, "no such item"), 2);
}

TEST(AnimEvent, AutoTriggerFiresAfterItsDelayOnlyWhenNamed) {
    for (const std::string trigger : {"", "Go"}) {
        Relay r;
        // The fields are set after AddComponent but before the first tick, so the relay has to
        // read them once the world runs.
        r.relay->isAuto = true;
        r.relay->delay = 0.5f;
        r.relay->autoTrigger = trigger;
        // 0.45 s falls short of the 0.5 s delay, and the later 0.2 s brings the total to 0.65 s,
        // past it.
        r.world.Run(0.45f);
        EXPECT_TRUE(r.animator->IsInState("Idle"));
        r.world.Run(0.2f);
        EXPECT_EQ(r.animator->IsInState("Gone"), !trigger.empty()) << "trigger '" << trigger << "'";
    }
}

TEST(AnimEvent, NamedPointsTriggersAndTheClock) {
    Relay r;
    int points = 0;
    std::string named;
    r.relay->OnTriggerPoint.Subscribe(&points, [&] { ++points; });
    r.relay->OnTriggerPointWithStr.Subscribe(&named, [&](const std::string& n) { named = n; });
    r.relay->AE_TriggerPoint();
    r.relay->AE_TriggerPointWithStr("Throw");
    EXPECT_EQ(points, 1);
    EXPECT_EQ(named, "Throw");
    r.relay->AE_SetTrigger("Go");
    // Setting a trigger only marks the parameter; the animator needs a tick to take the
    // transition.
    r.world.Run(0.05f);
    EXPECT_TRUE(r.animator->IsInState("Gone"));
    // Comes last because a time scale of 0 would hold back anything after it that runs on scaled
    // time.
    r.relay->AE_StopTime();
    EXPECT_EQ(r.world.time.timeScale, 0);
}

TEST(AnimEvent, PropsAreBoundToAPointAndDroppedAsFreeBodies) {
    Relay r;
    auto& hand = r.world.CreateObject("Hand");
    hand.transform().SetPosition({2, 1, 0});
    r.relay->bindTarget = &hand.transform();
    r.relay->offset = {0, 0.2f, 0};
    r.relay->SetParentAndOffset(0);
    EXPECT_EQ(r.props[0]->transform().parent(), &hand.transform());
    // The hand is at height 1 and the offset adds 0.2, giving 1.2.
    EXPECT_NEAR(r.props[0]->transform().position().y, 1.2f, 1e-5);
    // SetOffset moves the prop to the same point but leaves it under the character, unlike
    // SetParentAndOffset.
    r.relay->SetOffset(1);
    EXPECT_NEAR(r.props[1]->transform().position().x, 2, 1e-5);
    EXPECT_EQ(r.props[1]->transform().parent(), &r.character->transform());

    // The props were created without a body, so the RigidBody found below was added by this call.
    r.relay->SetParentNullAndRigidbody(0);
    EXPECT_EQ(r.props[0]->transform().parent(), nullptr);
    ASSERT_NE(r.props[0]->GetComponent<RigidBody>(), nullptr);
    EXPECT_TRUE(r.props[0]->GetComponent<RigidBody>()->useGravity);
}

TEST(AnimEvent, TheAttackClipAnnouncesThePunchOnThenOff) {
    GameTestWorld w;
    World& world = w.world;
    auto& fighter = world.CreateObject("Fighter");
    auto* animator = fighter.AddComponent<Animator>();
    animator->SetController(AnimatorController::Load("anim/Stickman"));
    auto* relay = fighter.AddComponent<AnimEvent>();
    std::vector<bool> switches;
    relay->OnPunchSwitch.Subscribe(&switches, [&switches](bool on) { switches.push_back(on); });
    // No relay method is called here; the integer selects the attack, and the clip's own events
    // must raise OnPunchSwitch.
    animator->SetInteger("ActionIndex", 1);
    for (int i = 0; i < 40; ++i) world.Tick(1 / 60.f);  // a 0.5 s swing, and the next begun
    // Stops the test if the events never arrive, because the loop below would pass on an empty
    // list.
    ASSERT_GE(switches.size(), 2u);
    for (std::size_t i = 0; i < switches.size(); ++i)
        EXPECT_EQ(switches[i], i % 2 == 0) << "on, then off, swing after swing; at " << i;
}
