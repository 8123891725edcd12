// The finger on labels and buttons hanging in the level: hit through the main camera.
#include "UiTestWorld.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using uitest::UiTestWorld;

namespace {

struct BoardLog : Component, PointerReceiver {
    std::vector<std::string> calls;
    void Pick() { calls.push_back("Pick"); }
    void OnPointerPress(Vector2) override { calls.push_back("press"); }
    void OnPointerDrag(Vector2) override { calls.push_back("drag"); }
    void OnPointerRelease(Vector2) override { calls.push_back("release"); }
};

}  // namespace

PLATFORM_COMPONENT(BoardLog) { type.Method("Pick", &BoardLog::Pick); }

namespace {

// A camera at (0, 2, -10) looking down +z, and a world canvas 1 m across (100 units at 0.01 m)
// standing at `at`, facing the camera, with a button on it calling BoardLog::Pick.
struct Level : UiTestWorld {
    Camera* camera = nullptr;
    BoardLog* log = nullptr;
    Level() {
        auto& cam = world.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0, 2, -10});
        camera = cam.AddComponent<Camera>();
        log = world.CreateObject("Log").AddComponent<BoardLog>();
    }
    Button* Board(const std::string& name, const Vector3& at, Vector2 size = {100, 100}) {
        auto& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        o.transform().SetLocalScale(Vector3(0.01f));
        o.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
        RectTransform& rt = Element(name + " button", {0.5f, 0.5f}, {0, 0}, size, &o.transform());
        rt.sceneObject().AddComponent<Image>();
        auto* b = rt.sceneObject().AddComponent<Button>();
        b->target = log;
        b->method = "Pick";
        return b;
    }
    Vector2 On(const Vector3& p) const { return Vector2(camera->WorldToScreenPoint(p)); }
};

}  // namespace

TEST(WorldCanvasPointer, ATapOnAWorldButtonCallsItsMethodWhereTheCameraSeesIt) {
    struct Case {
        const char* what;
        Vector3 tapAt;          // world point the finger is over
        Vector3 cameraLooksAt;  // where the camera turns before the tap
        int calls;
    };
    const Case cases[] = {
        {"on its middle", {1, 2, 0}, {0, 2, 0}, 1},
        {"near its corner", {1.45f, 2.45f, 0}, {0, 2, 0}, 1},
        {"just beside it", {1.6f, 2, 0}, {0, 2, 0}, 0},
        {"the camera turned so another spot of the screen shows it", {1, 2, 0}, {3, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        Level l;
        l.Board("Sign", {1, 2, 0});
        l.camera->transform().LookAt(c.cameraLooksAt);
        l.Frame();
        l.Tap(l.On(c.tapAt));
        EXPECT_EQ(static_cast<int>(l.log->calls.size()), c.calls) << c.what;
    }
    // Behind the camera, no screen point reaches it.
    Level behind;
    behind.Board("Sign", {0, 2, -12});
    behind.Frame();
    for (Vector2 p : {Vector2(540, 960), Vector2(10, 10), Vector2(1070, 1900)}) behind.Tap(p);
    EXPECT_TRUE(behind.log->calls.empty());
}

TEST(WorldCanvasPointer, PressDragAndReleaseReachAReceiverOnAWorldImage) {
    Level l;
    Button* sign = l.Board("Sign", {0, 2, 0});
    // A game component on the image takes the gesture instead of the button.
    sign->SetEnabled(false);
    sign->sceneObject().AddComponent<BoardLog>();
    auto* own = sign->sceneObject().GetComponent<BoardLog>();
    l.Frame();
    const Vector2 middle = l.On({0, 2, 0});
    l.Press(middle);
    l.Drag(middle + Vector2(300, 0));  // far off the sign: the press keeps it
    l.Release(middle + Vector2(300, 0));
    EXPECT_EQ(own->calls, (std::vector<std::string>{"press", "drag", "release"}));
    EXPECT_TRUE(l.log->calls.empty());
}

TEST(WorldCanvasPointer, TheNearestBoardTakesThePressAndTheScreenUiCoversThemAll) {
    Level l;
    l.Board("Far", {0, 2, 5}, {300, 300});
    Button* near = l.Board("Near", {0, 2, 0});
    auto* nearLog = l.world.CreateObject("Near log").AddComponent<BoardLog>();
    near->target = nearLog;
    l.Frame();
    l.Tap(l.On({0, 2, 0}));
    EXPECT_EQ(nearLog->calls, std::vector<std::string>{"Pick"});
    EXPECT_TRUE(l.log->calls.empty());
    // Hidden, the near board lets the finger through to the far one.
    near->sceneObject().SetActive(false);
    l.Tap(l.On({0, 2, 0}));
    EXPECT_EQ(l.log->calls.size(), 1u);
    // A shade over the whole screen takes every press.
    l.Element("Shade", {0.5f, 0.5f}, {0, 0}, {1080, 1920}).sceneObject().AddComponent<Image>();
    l.Tap(l.On({0, 2, 5}));
    EXPECT_EQ(l.log->calls.size(), 1u);
}

TEST(WorldCanvasPointer, WithoutACameraWorldBoardsTakeNothing) {
    UiTestWorld w;
    auto& o = w.world.CreateObject("Sign");
    o.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
    RectTransform& rt = w.Element("Button", {0.5f, 0.5f}, {0, 0}, {100000, 100000}, &o.transform());
    rt.sceneObject().AddComponent<Image>();
    w.Frame();
    EXPECT_EQ(w.world.Module<UiSystem>().Raycast({540, 960}), nullptr);
}
