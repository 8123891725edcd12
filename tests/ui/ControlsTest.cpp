/*
 * Drives buttons and toggles with scripted pointer gestures, or direct clicks, and compares what
 * was called with what was expected. A press travels from the topmost graphic under the pointer to
 * a control, which calls a method on its target by name and tells its subscribers. A logging
 * component registered under those names records the calls in order. Tests build their own world,
 * so counts start at zero, and each pointer phase runs one frame.
 */
#include "UiTestWorld.h"

#include "platform/core/SceneObject.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using uitest::UiTestWorld;

namespace {

struct MenuLog : Component {
    std::vector<std::string> calls;
    void StartGame() { calls.push_back("StartGame"); }
    void LoadLevel(int index) { calls.push_back("LoadLevel " + std::to_string(index)); }
    void SetSound(bool on) { calls.push_back(on ? "sound on" : "sound off"); }
};

}  // namespace

// A control's `method` text is matched against these names, so they must agree with the strings
// the tests bind.
PLATFORM_COMPONENT(MenuLog) {
    type.Method("StartGame", &MenuLog::StartGame);
    type.Method("LoadLevel", &MenuLog::LoadLevel);
    type.Method("SetSound", &MenuLog::SetSound);
}

namespace {

struct Menu : UiTestWorld {
    MenuLog* log = nullptr;
    Button* button = nullptr;
    Menu() {
        // The base class is built first, so the world already exists here; it owns the component,
        // and `log` only points into it.
        log = world.CreateObject("Menu").AddComponent<MenuLog>();
        // A 200 x 100 button centred at (540, 500).
        RectTransform& rt = Element("Start", {0.5f, 0}, {0, 500}, {200, 100});
        rt.sceneObject().AddComponent<Image>();
        button = rt.sceneObject().AddComponent<Button>();
        button->target = log;
        button->method = "StartGame";
    }
};

}  // namespace

TEST(Button, ATapCallsTheNamedMethodOnce) {
    struct Case {
        const char* gesture;
        Vector2 down, up;
        int calls;
    };
    // The button spans x 440 to 640 and y 450 to 550, so (640, 550) is its very corner and still
    // counts as inside.
    const Case cases[] = {
        {"tap inside", {540, 500}, {560, 520}, 1},
        {"press inside, lift outside", {540, 500}, {540, 800}, 0},
        {"press outside, lift inside", {540, 800}, {540, 500}, 0},
        {"on the edge", {640, 550}, {640, 550}, 1},
    };
    for (const Case& c : cases) {
        Menu m;
        m.Press(c.down);
        // Halfway between the two points: for the second case that is (540, 650), already off the
        // button before the lift.
        m.Drag((c.down + c.up) * 0.5f);
        m.Release(c.up);
        // One more frame after the lift, so that a late or repeated call would show in the count.
        m.Frame();
        EXPECT_EQ(static_cast<int>(m.log->calls.size()), c.calls) << c.gesture;
    }
}

TEST(Button, ArgumentTextIsPassedAsWhatTheMethodTakes) {
    Menu m;
    m.button->method = "LoadLevel";
    // LoadLevel takes an int, so the text "3" has to arrive as the number 3.
    m.button->argument = "3";
    int clicks = 0;
    m.button->onClick.Subscribe(&clicks, [&clicks] { ++clicks; });
    m.Tap({540, 500});
    EXPECT_EQ(m.log->calls, (std::vector<std::string>{"LoadLevel 3"}));
    EXPECT_EQ(clicks, 1);

    m.button->interactable = false;
    m.Tap({540, 500});
    EXPECT_EQ(clicks, 1);
}

TEST(Button, FaultyBindingsAreLoggedAndTheGameGoesOn) {
    struct Case {
        const char* method;
        const char* argument;
        bool target;
        const char* logged;
    };
    const Case cases[] = {
        {"Restart", "", true, "Canvas/Start: Button: field 'method': Menu: MenuLog has no method 'Restart'"},
        {"LoadLevel", "two", true, "Canvas/Start: Button: field 'argument': 'two' does not fit"},
        {"StartGame", "", false, "Canvas/Start: Button: field 'target' is not set"},
    };
    for (const Case& c : cases) {
        // Capture starts before the menu is built, and the exact count of one below also fails if
        // the message is repeated.
        LogCapture log;
        Menu m;
        m.button->method = c.method;
        m.button->argument = c.argument;
        if (!c.target) m.button->target.Reset();
        m.Tap({540, 500});
        // An argument that does not fit must stop the call altogether, not reach LoadLevel as some
        // other number.
        EXPECT_TRUE(m.log->calls.empty()) << c.method;
        EXPECT_EQ(log.Count(LogLevel::Error, c.logged), 1) << c.method;
    }
}

TEST(Button, AnElementDrawnOnTopTakesThePress) {
    Menu m;
    // A panel over the button, drawn after it.
    RectTransform& panel = m.Element("Panel", {0.5f, 0}, {0, 500}, {600, 600});
    auto* cover = panel.sceneObject().AddComponent<Image>();
    m.Tap({540, 500});
    EXPECT_TRUE(m.log->calls.empty());
    // A picture that does not take the pointer lets it through.
    cover->raycastTarget = false;
    m.Tap({540, 500});
    EXPECT_EQ(m.log->calls.size(), 1u);
    // A text on the button passes the press to the button under it.
    RectTransform& label = m.Element("Label", {0.5f, 0.5f}, {0, 0}, {150, 50}, &m.button->transform());
    // The label's image is now the topmost hit but has no button of its own, so the press has to
    // climb to its parent.
    label.sceneObject().AddComponent<Image>();
    m.Tap({540, 500});
    EXPECT_EQ(m.log->calls.size(), 2u);
    // A canvas sorted above covers the first.
    auto* top = m.world.CreateObject("Overlay").AddComponent<Canvas>();
    top->sortingOrder = 5;
    m.Element("Shade", {0.5f, 0.5f}, {0, 0}, {1080, 1920}, &top->transform())
        .sceneObject()
        .AddComponent<Image>();
    m.Tap({540, 500});
    EXPECT_EQ(m.log->calls.size(), 2u);
}

TEST(Toggle, ATapFlipsItAndTellsListeners) {
    UiTestWorld ui;
    auto* log = ui.world.CreateObject("Settings").AddComponent<MenuLog>();
    RectTransform& rt = ui.Element("Sound", {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto* toggle = rt.sceneObject().AddComponent<Toggle>();
    auto* check = ui.Element("Check", {0.5f, 0.5f}, {0, 0}, {50, 50}, &rt.transform())
                      .sceneObject()
                      .AddComponent<Image>();
    // The check lies over the middle of the toggle, just where the taps land.
    check->raycastTarget = false;
    toggle->graphic = check;
    toggle->target = log;
    toggle->method = "SetSound";
    std::vector<bool> seen;
    toggle->onValueChanged.Subscribe(&seen, [&seen](bool on) { seen.push_back(on); });
    // The toggle starts off, and after one frame its check must be hidden to match.
    ui.Frame();
    EXPECT_FALSE(check->enabled());

    ui.Tap({540, 960});
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(check->enabled());
    ui.Tap({540, 960});
    toggle->SetIsOn(false);  // no change, no call
    // Turns the toggle and its check on silently: `seen` still ends in false, though the check is
    // enabled at the end.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"sound on", "sound off"}));
    EXPECT_TRUE(check->enabled());
}

// Buttons of a level each bound to click the next, a chain far deeper than raises may nest: the
// click runs down the chain until the limit, stops there with one error, and the game goes on.
TEST(Button, AChainOfClicksDeeperThanRaisesNestIsCutShortWithOneError) {
    constexpr int kButtons = 20000;
    std::string objects;
    for (int i = 0; i < kButtons; ++i) {
        // Button 0 becomes an object named B0 with id b0, whose onClick targets "#b1"; a comma
        // goes before every object but the first.
        objects += (i ? ",{" : "{") + std::string(R"("name": "B)") + std::to_string(i) + R"(", "id": "b)" +
                   std::to_string(i) + R"(", "components": [{"type": "Button")";
        // The last button gets no onClick, which is what ends the chain.
        if (i + 1 < kButtons)
            objects +=
                R"(, "onClick": [{"target": "#b)" + std::to_string(i + 1) + R"(", "method": "Click"}])";
        objects += "}]}";
    }
    UiTestWorld w;
    LogCapture log;
    ASSERT_TRUE(
        w.world.Module<SceneLoader>().LoadSceneText(R"({"objects": [)" + objects + "]}", "chain.json"));
    w.world.Find("B0")->GetComponent<Button>()->Click();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "event onClick: raises nested more than 256 deep"), 1);
    w.world.Tick(1 / 60.f);
    // B19990 to B19999 stay far below the limit of 256, so an unchanged error count shows that the
    // cut-short chain left no nesting depth behind.
    w.world.Find("B19990")->GetComponent<Button>()->Click();  // a chain of ten ends by itself
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}
