// Events bound in level data: a component's event calls another component's method, named in the
// scene or template, with the argument fixed in the file or passed on from the event.
#include "DataTest.h"

#include "platform/core/Component.h"
#include "platform/data/Clone.h"
#include "platform/data/SceneLoader.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

// Has one event for each kind of argument that data can carry, one without an argument, and one
// whose type is outside those kinds.
struct Bell : Component {
    Event<> OnRing;
    Event<bool> OnFlag;
    Event<int> OnCount;
    Event<float> OnLevel;
    Event<const std::string&> OnWord;
    Event<Vector3> OnMove;  // a value data cannot pass on
};

// Writes down which method was called and with what value, so a test can compare calls, arguments
// and order in one list.
struct Recorder : Component {
    std::vector<std::string> heard;
    void Heard() { heard.push_back("heard"); }
    void Flag(bool v) { heard.push_back(v ? "flag true" : "flag false"); }
    void Count(int v) { heard.push_back("count " + std::to_string(v)); }
    // std::to_string prints a float with six decimals, so 2.5 is heard as "level 2.500000".
    void Level(float v) { heard.push_back("level " + std::to_string(v)); }
    void Word(const std::string& v) { heard.push_back("word " + v); }
};

/// Sits before the recorder on its object: a binding to the object finds the first that has it.
struct Bystander : Component {
    int calls = 0;
    void Count(int) { ++calls; }
};

}  // namespace

// The registered names are what level data uses. An event stands beside the fields of the
// component in JSON, and a name that is neither is refused at load.
PLATFORM_COMPONENT(Bell) {
    type.Event("OnRing", &Bell::OnRing);
    type.Event("OnFlag", &Bell::OnFlag);
    type.Event("OnCount", &Bell::OnCount);
    type.Event("OnLevel", &Bell::OnLevel);
    type.Event("OnWord", &Bell::OnWord);
    type.Event("OnMove", &Bell::OnMove);
}
// No argument kind is stated here; it follows from the signature of the method, and the loader
// checks the arguments in the data against it.
PLATFORM_COMPONENT(Recorder) {
    type.Method("Heard", &Recorder::Heard);
    type.Method("Flag", &Recorder::Flag);
    type.Method("Count", &Recorder::Count);
    type.Method("Level", &Recorder::Level);
    type.Method("Word", &Recorder::Word);
}
// Its Count is deliberately left unregistered in this list, so data cannot name it and a binding
// to "Pair" passes on to the recorder.
PLATFORM_COMPONENT(Bystander) {}

namespace {

// A scene with a bell whose events carry `bindings` (JSON members), an object "Ear" with a
// recorder, and a bystander before a second recorder on "Pair".
std::string Scene(const std::string& bindings) {
    // The bindings are pasted in as further members after the bell's id; with none, the comma is
    // left out too, since a trailing one would not be valid JSON. "#ear" refers to an id and "Ear"
    // to an object's name. The tower comes first in the file, so its bindings refer to objects
    // that are read after it.
    return R"({"objects": [
        {"name": "Tower", "components": [{"type": "Bell", "id": "bell")" +
           (bindings.empty() ? "" : ", " + bindings) + R"(}]},
        {"name": "Ear", "components": [{"type": "Recorder", "id": "ear"}]},
        {"name": "Pair", "components": [{"type": "Bystander"}, {"type": "Recorder", "id": "second"}]}]})";
}

// The pointers stay null until Load has succeeded, so nothing may be raised before that.
struct BellWorld {
    World world;
    Bell* bell = nullptr;
    Recorder* ear = nullptr;
    Recorder* second = nullptr;
    bool Load(const std::string& bindings) {
        // Returns before the lookups, because a refused scene leaves no objects to find.
        if (!world.Module<SceneLoader>().LoadSceneText(Scene(bindings), "bells.json")) return false;
        bell = world.Find("Tower")->GetComponent<Bell>();
        ear = world.Find("Ear")->GetComponent<Recorder>();
        second = world.Find("Pair")->GetComponent<Recorder>();
        return true;
    }
    // Raises all six events, each with its own value. Only those bound by the loaded scene reach a
    // recorder, so what is heard also shows that the other events stayed silent.
    void RingAll() {
        bell->OnRing.Raise();
        bell->OnFlag.Raise(true);
        bell->OnCount.Raise(7);
        bell->OnLevel.Raise(0.5f);
        bell->OnWord.Raise("逃跑");
        bell->OnMove.Raise({1, 2, 3});
    }
};

}  // namespace

TEST_F(DataTest, BindingsCallTheirMethodWithAFixedOrAPassedOnArgumentOfEachKind) {
    struct Case {
        const char* bindings;
        std::vector<std::string> heard;
    };
    // Whole numbers widen where the method takes a float: the argument 2 is heard as 2.000000 and
    // OnCount's 7 as 7.000000. "Ear:Recorder" names the component on the object directly. Cases
    // are independent of each other, so the order of this table does not matter.
    const Case cases[] = {
        {R"("OnRing": [{"target": "#ear", "method": "Heard"}])", {"heard"}},
        {R"("OnRing": [{"target": "#ear", "method": "Flag", "argument": false}])", {"flag false"}},
        {R"("OnRing": [{"target": "#ear", "method": "Count", "argument": -3}])", {"count -3"}},
        {R"("OnRing": [{"target": "#ear", "method": "Level", "argument": 2.5}])", {"level 2.500000"}},
        {R"("OnRing": [{"target": "#ear", "method": "Level", "argument": 2}])", {"level 2.000000"}},
        {R"("OnRing": [{"target": "#ear", "method": "Word", "argument": "加油"}])", {"word 加油"}},
        // Without an argument a method that takes one gets the event's value.
        {R"("OnFlag": [{"target": "#ear", "method": "Flag"}])", {"flag true"}},
        {R"("OnCount": [{"target": "#ear", "method": "Count"}])", {"count 7"}},
        {R"("OnCount": [{"target": "#ear", "method": "Level"}])", {"level 7.000000"}},
        {R"("OnLevel": [{"target": "#ear", "method": "Level"}])", {"level 0.500000"}},
        {R"("OnWord": [{"target": "#ear", "method": "Word"}])", {"word 逃跑"}},
        // A fixed argument wins over the event's own; a method without one ignores it.
        {R"("OnCount": [{"target": "#ear", "method": "Count", "argument": 1}])", {"count 1"}},
        {R"("OnWord": [{"target": "Ear", "method": "Heard"}])", {"heard"}},
        // An event whose value cannot be passed on still calls methods that need no value from it.
        {R"("OnMove": [{"target": "#ear", "method": "Heard"}, {"target": "#ear", "method": "Count", "argument": 3}])",
         {"heard", "count 3"}},
        // Several bindings of one event are called in file order.
        {R"("OnCount": [{"target": "#ear", "method": "Count"}, {"target": "Ear:Recorder", "method": "Heard"},
                         {"target": "#ear", "method": "Count", "argument": 9}])",
         {"count 7", "heard", "count 9"}},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that `heard` starts empty.
        BellWorld w;
        ASSERT_TRUE(w.Load(c.bindings)) << c.bindings;
        w.RingAll();
        EXPECT_EQ(w.ear->heard, c.heard) << c.bindings;
    }
}

TEST_F(DataTest, BindingsRunAfterTheCodesSubscribersAndFindTheirMethodOnTheObject) {
    BellWorld w;
    ASSERT_TRUE(w.Load(
        R"("OnCount": [{"target": "#ear", "method": "Count"}, {"target": "Pair", "method": "Heard"}])"));
    // The code subscribes once the level is loaded, yet hears first.
    w.bell->OnCount.Subscribe(w.ear, &Recorder::Count);
    w.bell->OnCount.Raise(4);
    EXPECT_EQ(w.ear->heard, (std::vector<std::string>{"count 4", "count 4"}));
    // "Pair" holds a Bystander first, which has no Heard: the recorder after it is called.
    EXPECT_EQ(w.second->heard, std::vector<std::string>{"heard"});
}

TEST_F(DataTest, ABindingWhoseTargetIsDestroyedIsDroppedWithoutAWord) {
    BellWorld w;
    ASSERT_TRUE(w.Load(
        R"("OnRing": [{"target": "#ear", "method": "Heard"}, {"target": "#second", "method": "Heard"}])"));
    // The live bindings are reached through the type's event entry, looked up by its registered
    // name and then applied to this particular bell.
    const TypeInfo& bellType = w.bell->typeInfo();
    const EventInfo* ring = bellType.FindEvent("OnRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->bindings(*w.bell).size(), 2u);
    w.world.Destroy(w.ear->sceneObject());
    // A tick after Destroy, so the removal is complete before the bell rings.
    w.world.Tick(0.02f);
    // Capturing begins after the destruction, so the log holds just what raising the event writes.
    LogCapture log;
    w.bell->OnRing.Raise();
    // The binding after the dead one must still be called, and the dead one must be gone from the
    // list afterwards.
    EXPECT_EQ(w.second->heard, std::vector<std::string>{"heard"});
    EXPECT_EQ(ring->bindings(*w.bell).size(), 1u);
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(DataTest, EachCopyOfATemplateCallsIntoItsOwnCopy) {
    World world;
    // The test relies on this template having a Bell on its root and a child named "Ear" with a
    // Recorder, bound to both OnRing and OnCount.
    auto doorbell = Resources::Load<ObjectTemplate>("templates/Doorbell");
    ASSERT_TRUE(doorbell);
    SceneObject* first = world.Instantiate(*doorbell);
    SceneObject* other = world.Instantiate(*doorbell);
    ASSERT_TRUE(first && other);
    first->GetComponent<Bell>()->OnRing.Raise();
    first->GetComponent<Bell>()->OnCount.Raise(2);
    EXPECT_EQ(first->transform().Find("Ear")->sceneObject().GetComponent<Recorder>()->heard,
              (std::vector<std::string>{"heard", "count 2"}));
    // Empty because the bindings of `first` were led to its own ear and not to a shared one.
    EXPECT_TRUE(other->transform().Find("Ear")->sceneObject().GetComponent<Recorder>()->heard.empty());

    // A live object copied in the world keeps its bindings, into the copy where they led inside it.
    SceneObject* copy = world.Instantiate(LiveTemplate(*other));
    ASSERT_NE(copy, nullptr);
    copy->GetComponent<Bell>()->OnRing.Raise();
    EXPECT_EQ(copy->transform().Find("Ear")->sceneObject().GetComponent<Recorder>()->heard,
              std::vector<std::string>{"heard"});
    // The source must stay silent as well: had the copied binding kept its old target, this ear
    // would have heard the ring.
    EXPECT_TRUE(other->transform().Find("Ear")->sceneObject().GetComponent<Recorder>()->heard.empty());
}

TEST_F(DataTest, ACopiedBellStillCallsAnEarOutsideTheCopy) {
    BellWorld w;
    ASSERT_TRUE(w.Load(R"("OnCount": [{"target": "#ear", "method": "Count"}])"));
    SceneObject* copy = Clone(w.bell->sceneObject());
    ASSERT_NE(copy, nullptr);
    // Only the copy is rung, so the one entry in the original ear shows that the copied binding
    // still leads outside the copy.
    copy->GetComponent<Bell>()->OnCount.Raise(5);
    EXPECT_EQ(w.ear->heard, std::vector<std::string>{"count 5"});
}

TEST_F(DataTest, FaultyBindingsAreRefusedAtLoadWithTheirPointer) {
    struct Case {
        const char* bindings;
        const char* message;
    };
    // The bell is component 0 of object 0 in Scene. Moving it there would change all the pointers
    // expected below.
    const char* at = "bells.json: /objects/0/components/0/";
    // A fault in a member is reported at that member, such as OnRing/0/method, and a missing
    // member at the binding itself, OnRing/0. 3000000000 is refused because it exceeds 2147483647,
    // the largest 32-bit int. A number is not narrowed to an integer, so OnLevel cannot feed
    // Count, although OnCount can feed Level.
    const Case cases[] = {
        {R"("OnRing": [{"target": "#ear", "method": "Hear"}])",
         "OnRing/0/method: expected a method of Recorder, got \"Hear\""},
        {R"("OnRing": [{"target": "Pair", "method": "Hear"}])",
         "OnRing/0/method: expected a method of a component on Pair (Bystander, Recorder), got \"Hear\""},
        {R"("OnRing": [{"target": "#nobody", "method": "Heard"}])",
         "OnRing/0/target: expected an object or component of this file, got \"#nobody\""},
        {R"("OnRing": [{"target": null, "method": "Heard"}])",
         "OnRing/0/target: expected an object or component of this file, got null"},
        {R"("OnRing": [{"method": "Heard"}])",
         "OnRing/0: expected a \"target\" naming an object or component"},
        {R"("OnRing": [{"target": "#ear"}])", "OnRing/0: expected a \"method\" naming what to call"},
        {R"("OnRing": [{"target": "#ear", "method": "Heard", "args": 1}])",
         "OnRing/0/args: expected one of target, method, argument, got \"args\""},
        {R"("OnRing": {"target": "#ear", "method": "Heard"})",
         "OnRing: expected a list of bindings, got an object"},
        {R"("OnRing": ["#ear"])", "OnRing/0: expected a binding {\"target\", \"method\"}, got \"#ear\""},
        {R"("OnRinging": [])", "OnRinging: expected a field or an event of Bell, got \"OnRinging\""},
        // Arguments that do not fit what the method takes.
        {R"("OnRing": [{"target": "#ear", "method": "Heard", "argument": 1}])",
         "OnRing/0/argument: expected no \"argument\": 'Heard' takes none, got 1"},
        {R"("OnRing": [{"target": "#ear", "method": "Flag", "argument": 1}])",
         "OnRing/0/argument: expected a bool for 'Flag', got 1"},
        {R"("OnRing": [{"target": "#ear", "method": "Count", "argument": 1.5}])",
         "OnRing/0/argument: expected an integer for 'Count', got 1.5"},
        {R"("OnRing": [{"target": "#ear", "method": "Count", "argument": 3000000000}])",
         "OnRing/0/argument: expected an integer for 'Count', got 3000000000"},
        {R"("OnRing": [{"target": "#ear", "method": "Level", "argument": "fast"}])",
         "OnRing/0/argument: expected a number for 'Level', got \"fast\""},
        {R"("OnRing": [{"target": "#ear", "method": "Word", "argument": 5}])",
         "OnRing/0/argument: expected a text for 'Word', got 5"},
        // No argument, and the event's value is missing or of another kind.
        {R"("OnRing": [{"target": "#ear", "method": "Flag"}])",
         "OnRing/0: expected an \"argument\": 'Flag' takes a bool and OnRing passes nothing"},
        {R"("OnLevel": [{"target": "#ear", "method": "Count"}])",
         "OnLevel/0: expected an \"argument\": 'Count' takes an integer and OnLevel passes a number"},
        {R"("OnWord": [{"target": "#ear", "method": "Flag"}])",
         "OnWord/0: expected an \"argument\": 'Flag' takes a bool and OnWord passes a text"},
        {R"("OnMove": [{"target": "#ear", "method": "Count"}])",
         "OnMove/0: expected an \"argument\": 'Count' takes an integer and OnMove passes a value that data "
         "cannot pass on"},
    };
    for (const Case& c : cases) {
        World world;
        LogCapture log;
        EXPECT_FALSE(world.Module<SceneLoader>().LoadSceneText(Scene(c.bindings), "bells.json"))
            << c.bindings;
        // Must stop the test on failure, because the next line reads the first captured line and
        // needs one to exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.bindings;
        EXPECT_EQ(log.Lines()[0].text, std::string(at) + c.message);
        // A single bad binding refuses the whole file, and no object of it may remain in the
        // world.
        EXPECT_EQ(world.Find("Tower"), nullptr) << c.bindings;
    }
}
