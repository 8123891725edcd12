#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"

#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Names of the objects whose "Step" events arrived, in order, while a test sets it.
std::vector<std::string>* stepOrder = nullptr;

// Receives clip events and notes when they arrived.
struct ClipListener : Component {
    std::vector<std::string> calls;
    std::vector<double> times;
    void Note(const std::string& what) {
        calls.push_back(what);
        times.push_back(world().time.time);
    }
    void Step() {
        Note("Step");
        if (stepOrder) stepOrder->push_back(sceneObject().name);
    }
    void Say(std::string text) { Note("Say:" + text); }
    void Count(int n) { Note("Count:" + std::to_string(n)); }
    void Jump() {
        Note("Jump");
        GetComponent<Animator>()->Play("Other", 0);
    }
    void Broken() {
        Ref<SceneObject> none;
        none->SetActive(true);
    }
};

// The stickman's punch volume as its attack clip sees it.
struct PunchSwitch : Component {
    // Keeps the order of the calls, so a test can tell on-then-off from off-then-on.
    std::vector<bool> switches;
    void EnablePunch() { switches.push_back(true); }
    void DisablePunch() { switches.push_back(false); }
};

// A clip event that reaches another stickman's animator, the way it is set up below.
struct Poke : Component {
    Animator* target = nullptr;
    std::string how;
    void Touch() {
        if (how == "trigger") target->SetTrigger("Go");
        if (how == "stop") target->speed = 0;
        if (how == "play") target->Play("Other", 0);
        if (how == "weight") target->SetLayerWeight(0, 0);
    }
};

// A second kind of component that also answers "Step".
struct StepEcho : Component {
    int steps = 0;
    void Step() { ++steps; }
};

}  // namespace

PLATFORM_COMPONENT(ClipListener) {
    type.Method("Step", &ClipListener::Step);
    type.Method("Say", &ClipListener::Say);
    type.Method("Count", &ClipListener::Count);
    type.Method("Jump", &ClipListener::Jump);
    type.Method("Broken", &ClipListener::Broken);
}
PLATFORM_COMPONENT(PunchSwitch) {
    type.Method("EnablePunch", &PunchSwitch::EnablePunch);
    type.Method("DisablePunch", &PunchSwitch::DisablePunch);
}
PLATFORM_COMPONENT(StepEcho) { type.Method("Step", &StepEcho::Step); }
PLATFORM_COMPONENT(Poke) { type.Method("Touch", &Poke::Touch); }

namespace {

// A failed parse marks the test as failed but does not stop it; null is then handed on to the
// caller.
std::shared_ptr<const AnimatorController> Make(const std::string& json) {
    auto c = AnimatorController::Parse(json, "test.json");
    EXPECT_NE(c, nullptr) << json;
    return c;
}

// Members are initialised in the order declared, so the world must come first, then the object
// made in it, then the components. The world owns them all, and the pointers are good only as long
// as the rig.
struct Rig {
    World world;
    SceneObject& object = world.CreateObject("Stickman");
    ClipListener* listener = object.AddComponent<ClipListener>();
    Animator* animator = object.AddComponent<Animator>();
    explicit Rig(const std::string& json) { animator->SetController(Make(json)); }
};

// No default state is named, so the first one, Walk, plays from the start. Other gives events a
// state to switch to.
const char* kStepClip = R"({
  "layers": [ { "states": [
    {"name": "Walk", "length": 0.5, "loop": true, "events": [ {"time": 0.1, "method": "Step"} ]},
    {"name": "Other", "length": 1}
  ] } ] })";

}  // namespace

// Frame lengths range from well under the loop to four loops at once. A single 2 s frame must
// still fire four times, and 2.8 s in 0.7 s frames fires six: 0.1, 0.6, 1.1, 1.6, 2.1 and 2.6.
TEST(Animator, ClipEventFiresAtItsTimeOncePerLoopEvenWhenAFrameJumpsOverIt) {
    struct Case {
        float frame;
        float run;
        int expected;
    };
    // 0.5 s loop, event at 0.1 s: passes at 0.1, 0.6, 1.1, 1.6 within 2 s.
    // 0.05 s frames land exactly on the event time: it must fire in one frame only.
    for (const Case c : {Case{1 / 60.f, 2.0f, 4}, Case{0.05f, 2.0f, 4}, Case{0.25f, 2.0f, 4},
                         Case{0.7f, 2.8f, 6}, Case{2.0f, 2.0f, 4}}) {
        // A new rig for each case starts the clock and the recorded calls from zero.
        Rig rig(kStepClip);
        rig.world.Run(c.run, c.frame);
        EXPECT_EQ(static_cast<int>(rig.listener->calls.size()), c.expected) << "frame " << c.frame;
    }
    Rig rig(kStepClip);
    rig.world.Run(1.0f, 0.02f);
    // Must stop the test on a wrong size, because the next lines index into the list.
    ASSERT_EQ(rig.listener->times.size(), 2u);
    EXPECT_NEAR(rig.listener->times[0], 0.1, 0.021);  // in the frame that reaches 0.1 s
    EXPECT_NEAR(rig.listener->times[1], 0.6, 0.021);
}

// Places events on both ends of the clip, at 0 and at its full length, where an off-by-one in the
// range would drop or repeat one. The run lasts four clip lengths, so a clip that wrongly looped
// would show extra calls.
TEST(Animator, NonLoopingClipFiresItsEventsOnceAndStopsAtTheEnd) {
    Rig rig(R"({ "layers": [ { "states": [ {"name": "Fall", "length": 0.5,
        "events": [ {"time": 0, "method": "Count", "arg": 0}, {"time": 0.5, "method": "Count", "arg": 5} ]} ] } ] })");
    rig.world.Run(2.0f);
    EXPECT_EQ(rig.listener->calls, (std::vector<std::string>{"Count:0", "Count:5"}));
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentState().normalizedTime, 1.0f);
}

// Broken comes first so that the later events prove its error did not end the clip. Step exists on
// two components and must reach both, while Nobody exists on none and costs one warning.
TEST(Animator, ClipEventCallsEveryComponentWithTheMethodWithItsArgumentAndSurvivesFaults) {
    Rig rig(R"({ "layers": [ { "states": [ {"name": "A", "length": 1, "events": [
        {"time": 0.1, "method": "Broken"}, {"time": 0.2, "method": "Step"}, {"time": 0.3, "method": "Say", "arg": "hi"},
        {"time": 0.4, "method": "Nobody"} ]} ] } ] })");
    auto* echo = rig.object.AddComponent<StepEcho>();
    LogCapture log;
    rig.world.Run(1.0f);
    EXPECT_EQ(rig.listener->calls, (std::vector<std::string>{"Step", "Say:hi"}));
    EXPECT_EQ(echo->steps, 1);
    EXPECT_EQ(rig.world.caughtErrors(), 1);  // Broken's missing reference, logged and passed over
    EXPECT_EQ(log.Count(LogLevel::Warning, "Nobody"), 1);
}

// One 0.5 s tick passes both of A's events. Jump switches to Other, so Step at 0.2 s must be
// dropped although its time was reached. Other's event at time 0 then waits for the next tick.
TEST(Animator, EventThatSwitchesStateEndsTheOldClipsEvents) {
    Rig rig(R"({ "layers": [ { "states": [
        {"name": "A", "length": 1, "events": [ {"time": 0.1, "method": "Jump"}, {"time": 0.2, "method": "Step"} ]},
        {"name": "Other", "length": 1, "loop": true, "events": [ {"time": 0.0, "method": "Say", "arg": "other"} ]}
      ] } ] })");
    rig.world.Tick(0.5f);  // reaches both events of A; Jump plays Other first
    EXPECT_EQ(rig.listener->calls, (std::vector<std::string>{"Jump"}));
    EXPECT_TRUE(rig.animator->IsInState("Other"));
    rig.world.Tick(0.1f);
    EXPECT_EQ(rig.listener->calls, (std::vector<std::string>{"Jump", "Say:other"}));
}

// A and B both leave on the same trigger, so a trigger that outlived its first transition would
// carry the animator through to C.
TEST(Animator, TriggerFiresOneTransitionAndIsConsumed) {
    Rig rig(R"({ "parameters": [ {"name": "Go", "type": "trigger"}, {"name": "Unused", "type": "trigger"} ],
      "layers": [ { "states": [
        {"name": "A", "length": 1, "loop": true, "transitions": [ {"to": "B", "conditions": [ {"parameter": "Go"} ]} ]},
        {"name": "B", "length": 1, "loop": true, "transitions": [ {"to": "C", "conditions": [ {"parameter": "Go"} ]} ]},
        {"name": "C", "length": 1, "loop": true}
      ] } ] })");
    // Both triggers are set before the tick, but only Go is tested by a transition; Unused has to
    // stay set until it is reset by hand.
    rig.animator->SetTrigger("Go");
    rig.animator->SetTrigger("Unused");
    rig.world.Tick(0.1f);
    EXPECT_TRUE(rig.animator->IsInState("B"));
    EXPECT_FALSE(rig.animator->GetTrigger("Go"));
    rig.world.Run(0.5f);
    EXPECT_TRUE(rig.animator->IsInState("B"));        // not carried on to C
    EXPECT_TRUE(rig.animator->GetTrigger("Unused"));  // no transition tested it
    rig.animator->ResetTrigger("Unused");
    EXPECT_FALSE(rig.animator->GetTrigger("Unused"));
    rig.animator->SetTrigger("Go");
    rig.world.Tick(0.1f);
    EXPECT_TRUE(rig.animator->IsInState("C"));
}

// The way into Down needs all three of its conditions at once: the trigger, the bool and hp below
// 1.
TEST(Animator, AnyStateTransitionSkipsThePlayingStateAndConditionsCombine) {
    Rig rig(R"({ "parameters": [ {"name": "Fall", "type": "trigger"}, {"name": "hurt", "type": "bool"},
                                 {"name": "hp", "type": "int", "default": 3}, {"name": "speed", "type": "float"} ],
      "layers": [ { "states": [
        {"name": "Idle", "length": 1, "loop": true, "transitions": [
           {"to": "Run", "conditions": [ {"parameter": "speed", "mode": "greater", "threshold": 0.5} ]} ]},
        {"name": "Run", "length": 1, "loop": true, "transitions": [
           {"to": "Idle", "conditions": [ {"parameter": "speed", "mode": "less", "threshold": 0.5} ]} ]},
        {"name": "Down", "length": 0.5, "transitions": [ {"to": "Idle", "exitTime": 1} ]}
      ],
      "anyState": [ {"to": "Down", "conditions": [ {"parameter": "Fall"}, {"parameter": "hurt", "mode": "if"},
                                                   {"parameter": "hp", "mode": "less", "threshold": 1} ]} ]
    } ] })");
    Animator& a = *rig.animator;
    // 2 is above the 0.5 threshold, so Idle gives way to Run in the next tick.
    a.SetFloat("speed", 2);
    rig.world.Tick(0.1f);
    EXPECT_TRUE(a.IsInState("Run"));
    a.SetTrigger("Fall");
    a.SetBool("hurt", true);
    // Two of the three conditions hold now. The failed attempt must not use up the trigger, since
    // it is not set again before the transition succeeds below.
    rig.world.Tick(0.1f);
    EXPECT_TRUE(a.IsInState("Run"));  // hp is still 3
    a.SetInteger("hp", 0);
    rig.world.Tick(0.1f);
    EXPECT_TRUE(a.IsInState("Down"));
    // With speed at 0, Idle has no reason to move on to Run once Down has finished, so the last
    // check can find it there.
    a.SetFloat("speed", 0);
    rig.world.Run(0.35f, 0.1f);
    EXPECT_TRUE(a.IsInState("Down"));
    rig.world.Tick(0.1f);  // exit time reached: back to Idle
    EXPECT_TRUE(a.IsInState("Idle"));
}

// Two layers, with the second at weight 0. Its events must stay silent until the weight is raised,
// even though both of their times pass twice in the first 2 s.
TEST(Animator, LayerWeightsGateClipEventsAndPlayStartsFromTheStart) {
    Rig rig(R"({ "layers": [
        {"name": "Base", "states": [ {"name": "Idle", "length": 1, "loop": true} ]},
        {"name": "Hold", "weight": 0, "states": [
           {"name": "Carry", "length": 1, "loop": true, "events": [ {"time": 0, "method": "Say", "arg": "carry"},
                                                                    {"time": 0.5, "method": "Step"} ]} ]}
      ] })");
    Animator& a = *rig.animator;
    const int hold = a.GetLayerIndex("Hold");
    ASSERT_EQ(hold, 1);
    EXPECT_EQ(a.GetLayerIndex("Missing"), -1);
    rig.world.Run(2.0f);
    EXPECT_TRUE(rig.listener->calls.empty());

    a.SetLayerWeight(hold, 7);  // clamped
    EXPECT_FLOAT_EQ(a.GetLayerWeight(hold), 1.0f);
    a.Play("Carry", hold);
    // Read before any tick, so Play itself must have put the state at its start.
    EXPECT_FLOAT_EQ(a.GetCurrentState(hold).normalizedTime, 0.0f);
    // Runs from 0 to 0.6 s, past the events at 0 and 0.5 but short of the loop's end, so each
    // fires once.
    rig.world.Run(0.6f, 0.1f);
    EXPECT_EQ(rig.listener->calls, (std::vector<std::string>{"Say:carry", "Step"}));

    // Playing again from its start plays the opening event again; from the middle skips it.
    a.Play("Carry", -1);
    // Layer -1 leaves the layer for Play to find. Carry exists only in Hold, so it restarts there
    // and its opening event is heard a third of the way through the expected list.
    rig.world.Tick(0.1f);
    // Starts at 0.4 and ends at 0.55: the event at 0 is behind it and the one at 0.5 is passed.
    // The clip is 1 s long, so normalised time equals seconds.
    a.Play("Carry", hold, 0.4f);
    rig.world.Tick(0.15f);
    EXPECT_EQ(rig.listener->calls, (std::vector<std::string>{"Say:carry", "Step", "Say:carry", "Step"}));
    EXPECT_NEAR(a.GetCurrentState(hold).normalizedTime, 0.55f, 1e-4);
}

// Covers an unknown parameter, a setter of the wrong type, a value that is not a number, an
// unknown state and a layer out of range. Three rounds make fifteen faulty calls but only five
// warnings.
TEST(Animator, FaultyCallsChangeNothingAndAreLoggedOncePerName) {
    Rig rig(R"({ "parameters": [ {"name": "Forward", "type": "float"} ],
                 "layers": [ { "states": [ {"name": "Idle", "length": 1} ] } ] })");
    LogCapture log;
    Animator& a = *rig.animator;
    for (int i = 0; i < 3; ++i) {
        a.SetFloat("Fwd", 1);
        a.SetInteger("Forward", 2);
        a.SetFloat("Forward", std::numeric_limits<float>::quiet_NaN());
        a.Play("Nowhere");
        a.SetLayerWeight(4, 1);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 5);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Stickman"), 5);  // names the object
    // Neither the wrong setter nor the NaN may get through, so the parameter still has its
    // starting value.
    EXPECT_FLOAT_EQ(a.GetFloat("Forward"), 0.0f);
    EXPECT_TRUE(a.IsInState("Idle"));

    // No controller at all: every call is harmless.
    Animator* bare = rig.world.CreateObject("Bare").AddComponent<Animator>();
    bare->SetTrigger("FallDown");
    bare->Play("Idle");
    // Without a controller the current state is an empty one, so callers can read it without a
    // check.
    EXPECT_EQ(bare->GetCurrentState().name, "");
    rig.world.Run(0.1f);
}

// The root motion of 2 m/s along the object's own forward gives 1 m in 0.5 s. Turned 90 degrees
// about y, forward is +X, so the distance must show in x and leave z at zero.
TEST(Animator, RootMotionMovesTheObjectOnlyWhileSwitchedOn) {
    Rig rig(
        R"({ "layers": [ { "states": [ {"name": "Walk", "length": 1, "loop": true, "rootMotion": [0, 0, 2]} ] } ] })");
    rig.object.transform().SetEulerAngles({0, 90, 0});  // facing +X
    // The same run as below with the switch still off, to show that the clip alone moves nothing.
    rig.world.Run(0.5f, 0.1f);
    EXPECT_NEAR(rig.object.transform().position().x, 0.0f, 1e-5);
    rig.animator->applyRootMotion = true;
    rig.world.Run(0.5f, 0.1f);
    EXPECT_NEAR(rig.object.transform().position().x, 1.0f, 1e-4);
    EXPECT_NEAR(rig.object.transform().position().z, 0.0f, 1e-4);
}

TEST(Animator, StickmanControllerDrivesTheCrowdsPoses) {
    Resources::SetRoot(CROWD_ASSETS_DIR);
    World world;
    // Declared outside the block because the batch must close before the checks, while the
    // pointers are still needed after it.
    PunchSwitch* punch;
    Animator* a;
    {
        // As a template builds it: fields first, creation after.
        World::CreationBatch batch(world);
        SceneObject& body = world.CreateObject("Body");
        punch = body.AddComponent<PunchSwitch>();
        a = body.AddComponent<Animator>();
        // Set after AddComponent but before the batch closes, which is when creation finishes; the
        // animator must load its controller from the path by then.
        a->controller = "anim/Stickman";
    }
    ASSERT_NE(a->runtimeController(), nullptr);
    EXPECT_EQ(a->GetCurrentState().pose, "idle");
    a->SetFloat("Forward", 0.8f);
    world.Tick(1 / 60.f);
    EXPECT_EQ(a->GetCurrentState().pose, "run");
    a->SetInteger("ActionIndex", 1);
    // Half a second covers the attack clip's switch on and switch off, and the exact list below
    // shows that each came once.
    world.Run(0.5f);
    EXPECT_EQ(a->GetCurrentState().pose, "attack");
    EXPECT_EQ(punch->switches, (std::vector<bool>{true, false}));
    // Leaves the attack. Forward is still 0.8, yet the name checked after one tick is Idle, not
    // the running state.
    a->SetInteger("ActionIndex", -1);
    world.Tick(1 / 60.f);
    EXPECT_EQ(a->GetCurrentState().name, "Idle");
    a->SetTrigger("FallDown");
    // Long enough for the fall to reach its end, where it must hold at 1 instead of looping or
    // returning to Idle.
    world.Run(2.0f);
    EXPECT_EQ(a->GetCurrentState().pose, "fall");
    EXPECT_FLOAT_EQ(a->GetCurrentState().normalizedTime, 1.0f);
    // A finished fall is not a dead end: one tick after this trigger the figure dances.
    a->SetTrigger("Dancing1");
    world.Tick(1 / 60.f);
    EXPECT_EQ(a->GetCurrentState().pose, "dance");
}

// Only animators that are on advance, however they were turned off, and one turned on again
// keeps its place by joining order (clip events of one frame come in the same order as before).
TEST(Animator, OnlyAnimatorsThatAreOnAdvanceInTheOrderTheyJoined) {
    World world;
    std::vector<Animator*> animators;
    std::vector<ClipListener*> listeners;
    for (const char* name : {"A", "B", "C"}) {
        SceneObject& o = world.CreateObject(name);
        listeners.push_back(o.AddComponent<ClipListener>());
        animators.push_back(o.AddComponent<Animator>());
        animators.back()->SetController(Make(kStepClip));
    }
    AnimatorSystem& system = world.Module<AnimatorSystem>();
    EXPECT_EQ(system.activeCount(), 3u);
    animators[0]->SetEnabled(false);               // switched off
    animators[1]->sceneObject().SetActive(false);  // its object hidden
    world.Run(0.5f, 0.125f);  // one 0.5 s loop (frames exact in binary): one event for those on
    EXPECT_EQ(system.activeCount(), 1u);
    EXPECT_EQ(listeners[0]->calls.size(), 0u);
    EXPECT_EQ(listeners[1]->calls.size(), 0u);
    EXPECT_EQ(listeners[2]->calls.size(), 1u);

    // Back on in the other order; the events of the next loop still come A, B, C.
    animators[1]->sceneObject().SetActive(true);
    animators[0]->SetEnabled(true);
    std::vector<std::string> order;
    stepOrder = &order;
    world.Run(0.5f, 0.125f);
    stepOrder = nullptr;
    // A and B step at 0.1 s into their first loop, C at 0.1 s into its second: the same frame.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
    // Destroyed: off for good, and its slot is closed.
    world.Destroy(animators[2]->sceneObject());
    world.Run(0.5f);
    EXPECT_EQ(system.activeCount(), 2u);
    EXPECT_EQ(listeners[0]->calls.size(), 2u);
}

// Every animator's frame is planned before any clip event of the frame fires; an event that
// changes an animator further down the list (its trigger, speed or state) is still seen by that
// animator in the same frame, on one thread or four.
TEST(Animator, AClipEventReachesALaterAnimatorInTheSameFrame) {
    struct Case {
        const char* how;
        const char* state;  // where the last animator is after the frame
        double seconds;     // and how far into it
    };
    const Case cases[] = {
        {"", "Walk", 0.25},         // untouched: from 0.15 s into its loop, 0.1 s on
        {"trigger", "Other", 0.1},  // the trigger's transition fires in this frame, then 0.1 s
        {"stop", "Walk", 0.15},     // stopped before its frame
        {"play", "Other", 0.1},     // played from the start, then this frame's time
    };
    const char* clip = R"({ "parameters": [ {"name": "Go", "type": "trigger"} ],
      "layers": [ { "states": [
        {"name": "Walk", "length": 0.5, "loop": true,
         "events": [ {"time": 0.05, "method": "Touch"}, {"time": 0.1, "method": "Step"} ],
         "transitions": [ {"to": "Other", "conditions": [ {"parameter": "Go"} ]} ]},
        {"name": "Other", "length": 1, "loop": true}
      ] } ] })";
    constexpr int kCount = 600;  // the first and the last fall into different chunks of the plan
    for (const Case& c : cases)
        for (int threads : {1, 4}) {
            World world;
            world.jobs.SetThreads(threads);
            std::vector<Animator*> animators;
            std::vector<ClipListener*> listeners;
            Poke* poke = nullptr;
            for (int i = 0; i < kCount; ++i) {
                SceneObject& o = world.CreateObject(i == 0 ? "first" : "later");
                if (i == 0) poke = o.AddComponent<Poke>();
                listeners.push_back(o.AddComponent<ClipListener>());
                animators.push_back(o.AddComponent<Animator>());
                animators.back()->SetController(Make(clip));
            }
            // The others start past both events, so their frame only moves their clocks.
            for (int i = 1; i < kCount; ++i) animators[i]->Play("Walk", 0, 0.3f);
            poke->target = animators.back();
            poke->how = c.how;
            world.Tick(0.1f);
            EXPECT_EQ(listeners[0]->calls, (std::vector<std::string>{"Step"})) << c.how;
            const AnimatorStateInfo s = animators.back()->GetCurrentState();
            EXPECT_EQ(s.name, c.state) << c.how << " on " << threads;
            EXPECT_NEAR(s.normalizedTime * s.length, c.seconds, 1e-5) << c.how << " on " << threads;
            EXPECT_TRUE(listeners.back()->calls.empty()) << c.how << " on " << threads;
            const AnimatorStateInfo other = animators[1]->GetCurrentState();
            EXPECT_NEAR(other.normalizedTime * other.length, 0.25, 1e-5) << c.how << " on " << threads;
        }
}
