// Real renders off-screen: if this machine cannot make a GLES 3 context the tests fail, so a
// broken renderer or driver never passes quietly.
#include "platform/render/RenderModule.h"

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Texture.h"
#include "platform/render/Font.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/StickFigure.h"
#include "platform/view/TrailRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;

namespace {

constexpr int kWidth = 180, kHeight = 320;
const Color kSky{0.5f, 0.7f, 0.9f, 1};

struct Rgb {
    int r, g, b;
};

class OffscreenRender : public ::testing::Test {
protected:
    void SetUp() override {
        world.screen = {kWidth, kHeight};
        std::string error;
        auto backend = MakeOffscreenBackend(kWidth, kHeight, &error);
        ASSERT_TRUE(backend) << error;
        render.AttachBackend(backend);
        auto& cam = world.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0, 6, -8});
        cam.transform().LookAt({0, 0, 0});
        camera = cam.AddComponent<Camera>();
        camera->backgroundColor = kSky;
        ground = Add("Ground", PrimitiveType::Plane, {0, 0, 0}, Color(0.2f, 0.7f, 0.25f));
        ground->sceneObject().transform().SetLocalScale({3, 1, 3});
    }

    MeshRenderer* Add(const std::string& name, PrimitiveType p, const Vector3& at, const Color& c) {
        auto& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        auto* r = o.AddComponent<MeshRenderer>();
        r->primitive = p;
        r->sharedMaterial = std::make_shared<Material>(c);
        return r;
    }

    void Render() {
        ASSERT_TRUE(render.RenderNow());
        ASSERT_TRUE(render.backend()->ReadPixels(pixels));
        ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight * 4);
    }

    // The pixel where a world point shows (screen y up, pixel rows top first).
    Rgb At(const Vector3& world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return Pixel(int(s.x), int(s.y));
    }
    Rgb Pixel(int x, int yUp) const {
        const std::size_t i = (std::size_t(kHeight - 1 - yUp) * kWidth + std::size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    World world;
    RenderModule& render = world.Module<RenderModule>();
    Camera* camera = nullptr;
    MeshRenderer* ground = nullptr;
    std::vector<std::uint8_t> pixels;
};

}  // namespace

TEST_F(OffscreenRender, GroundAndRedBoxShowTheirColours) {
    Add("Box", PrimitiveType::Box, {0, 0.5f, 0}, Color::Red());
    Render();
    const Rgb box = At({0, 0.5f, 0});
    EXPECT_GT(box.r, 100);
    EXPECT_LT(box.g, 40);
    EXPECT_LT(box.b, 40);
    const Rgb grass = At({-3, 0, 3});
    EXPECT_GT(grass.g, grass.r + 60);
    EXPECT_GT(grass.g, grass.b + 60);
    // Where nothing is drawn the sky shows exactly.
    const Rgb sky = Pixel(kWidth / 2, kHeight - 2);
    EXPECT_NEAR(sky.r, 128, 2);
    EXPECT_NEAR(sky.g, 179, 2);
    EXPECT_NEAR(sky.b, 230, 2);
}

TEST_F(OffscreenRender, SomethingInTheAirCastsASoftShadow) {
    Add("Ball", PrimitiveType::Sphere, {3, 2, 0}, Color::White());
    Render();
    const Rgb under = At({3, 0, 0});
    const Rgb open = At({-3, 0, 0});
    EXPECT_LT(under.g, open.g * 0.85);
    // The rim of the shadow fades into the ground.
    const Rgb rim = At({3.7f, 0, 0});
    EXPECT_NEAR(rim.g, open.g, 6);
}

TEST_F(OffscreenRender, PicturesShowAndBadOnesAreLoggedNotFatal) {
    const auto root = std::filesystem::temp_directory_path() / "crowd_render_assets";
    std::filesystem::create_directories(root / "textures");
    // Blue on top, yellow below: the picture must not come out upside down.
    std::vector<std::uint8_t> picture(4 * 4 * 4, 255);
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        const bool top = i < picture.size() / 2;
        picture[i] = picture[i + 1] = top ? 0 : 255;
        picture[i + 2] = top ? 255 : 0;
    }
    const std::string file = (root / "textures" / "sign.png").string();
    ASSERT_TRUE(WritePng(file, 4, 4, picture));
    std::string why;
    auto texture = Texture::FromFile(file, why);
    ASSERT_TRUE(texture) << why;

    // A quad facing the camera shows the picture as it is.
    auto* board = Add("Board", PrimitiveType::Quad, {-1.2f, 1.5f, -1}, Color::White());
    board->sceneObject().transform().LookAt({-1.2f, 1.5f, 0});  // its face (-z) toward the camera
    board->sceneObject().transform().SetLocalScale({1.5f, 1.5f, 1});
    board->castShadows = false;
    board->material().SetTexture(Material::kBaseMap, texture);
    // A picture file that has gone bad is drawn plain.
    auto broken = std::make_shared<Texture>();
    broken->file = (root / "textures" / "gone.png").string();
    broken->width = broken->height = 4;
    auto* plain = Add("Plain", PrimitiveType::Box, {1.5f, 0.5f, 0}, Color::White());
    plain->material().SetTexture(Material::kBaseMap, broken);

    // A sprite of the overlay from outside the assets is refused.
    render.AddGatherer([](World&, const Camera*, DrawList& list) {
        list.AddScreenQuad({{0, 0}, {20, 20}, Color::Green()}, "../../etc/passwd");
    });
    LogCapture log;
    Render();
    Render();  // bad pictures are reported once, not every frame
    const Rgb top = At({-1.2f, 1.8f, -1}), bottom = At({-1.2f, 1.2f, -1});
    EXPECT_GT(top.b, 120);
    EXPECT_LT(top.r, 40);
    EXPECT_GT(bottom.r, 120);
    EXPECT_LT(bottom.b, 40);
    const Rgb box = At({1.5f, 0.5f, 0});
    EXPECT_GT(box.r, 100);
    EXPECT_NEAR(box.r, box.b, 4);
    EXPECT_EQ(log.Count(LogLevel::Error, "gone.png"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "sprite '../../etc/passwd'"), 1);
    EXPECT_GT(Pixel(10, 10).g, 200);  // drawn as its plain colour
}

TEST_F(OffscreenRender, DrawCallsDoNotGrowWithTheCrowd) {
    auto crowd = [&](int n) {
        for (int i = 0; i < n; ++i) {
            auto& o = world.CreateObject("Stickman");
            o.transform().SetPosition({float(i % 10) - 5, 0, float(i / 10) - 3});
            o.AddComponent<StickFigure>()->motion = StickMotion::Run;
        }
        Render();
        return render.lastFrame();
    };
    const FrameStats few = crowd(10);
    const FrameStats many = crowd(190);
    EXPECT_EQ(many.drawCalls, few.drawCalls);
    EXPECT_EQ(many.shapes, few.shapes * 20 - 19);  // the ground is one shape in both
    // A figure shows where it stands.
    const Rgb figure = At({0, 0.7f, -3});
    EXPECT_GT(figure.b, figure.g + 40);
}

TEST_F(OffscreenRender, ScreenTextIsDrawnOverTheWorld) {
    ASSERT_TRUE(Font::Default());
    const ScreenText text{"SCORE 88", {10, kHeight - 50.0f}, 36, Color::White()};
    render.AddGatherer([&](World&, const Camera*, DrawList& list) {
        list.AddScreenQuad({{0, 0}, {float(kWidth), 20}, Color::Black()});
        list.AddText(text);
    });
    Render();
    const float width = Font::Default()->MeasureWidth(text.text, text.size);
    EXPECT_GT(width, 100);
    int white = 0;
    for (int y = kHeight - 50; y < kHeight - 20; ++y)
        for (int x = 10; x < 10 + int(width); ++x) {
            const Rgb p = Pixel(x, y);
            white += p.r > 220 && p.g > 220 && p.b > 220;
        }
    EXPECT_GT(white, 100);
    // Outside the text the sky is untouched, and the black bar covers the bottom.
    EXPECT_NEAR(Pixel(10 + int(width) + 10, kHeight - 35).r, 128, 2);
    const Rgb bar = Pixel(kWidth / 2, 10);
    EXPECT_EQ(bar.r + bar.g + bar.b, 0);
}

TEST_F(OffscreenRender, ScreenshotIsAPngOfTheFrame) {
    Add("Box", PrimitiveType::Box, {0, 0.5f, 0}, Color::Red());
    const auto file = std::filesystem::temp_directory_path() / "crowd_render_shot" / "frame.png";
    std::filesystem::remove(file);
    ASSERT_TRUE(render.SaveScreenshot(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 200u);
}

TEST_F(OffscreenRender, ScreenUiShowsFillsAndTextsInOrder) {
    auto& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();  // 1080 × 1920 reference: 1/6 of a pixel per unit here
    auto element = [&](const char* name, Transform& parent) -> SceneObject& {
        auto& o = world.CreateObject(name, &parent);
        o.AddComponent<RectTransform>();
        return o;
    };
    // A red bar along the bottom, filled halfway from the left.
    auto& barObject = element("Bar", canvasObject.transform());
    auto* barRect = barObject.GetComponent<RectTransform>();
    barRect->anchorMin = {0, 0}, barRect->anchorMax = {1, 0}, barRect->pivot = {0.5f, 0};
    barRect->sizeDelta = {0, 300};
    auto* bar = barObject.AddComponent<Image>();
    bar->color = Color::Red();
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.5f;
    // White text on the bar, drawn after it.
    auto& label = element("Score", barObject.transform());
    auto* labelRect = label.GetComponent<RectTransform>();
    labelRect->anchorMin = {0, 0}, labelRect->anchorMax = {0.5f, 1}, labelRect->sizeDelta = {0, 0};
    auto* text = label.AddComponent<Text>();
    text->text = "888";
    text->fontSize = 240;
    // A blue dial in the middle, a quarter shown clockwise from the top.
    auto& dialObject = element("Dial", canvasObject.transform());
    dialObject.GetComponent<RectTransform>()->sizeDelta = {600, 600};
    auto* dial = dialObject.AddComponent<Image>();
    dial->color = Color::Blue();
    dial->type = ImageType::Filled;
    dial->fillMethod = FillMethod::Radial360;
    dial->fillOrigin = 2;
    dial->fillAmount = 0.25f;
    dial->sprite = "UI/no_such_dial";  // a missing picture: named once, the dial drawn plain
    LogCapture log;
    world.Tick(1 / 60.f);  // lays the UI out
    Render();
    EXPECT_EQ(log.Count(LogLevel::Error, "Canvas/Dial: Image: field 'sprite': 'UI/no_such_dial'"), 1);

    const Rgb filled = Pixel(kWidth / 4 - 30, 5), empty = Pixel(kWidth * 3 / 4, 5);
    EXPECT_GT(filled.r, 200);
    EXPECT_LT(filled.g, 30);
    EXPECT_LT(empty.r, 150);  // the ground shows where the bar is not filled
    int white = 0;
    for (int y = 5; y < 45; ++y)
        for (int x = 0; x < kWidth / 2; ++x) white += Pixel(x, y).g > 200;
    EXPECT_GT(white, 40) << "the score text is not drawn over its bar";

    const int cx = kWidth / 2, cy = kHeight / 2;
    const Rgb topRight = Pixel(cx + 25, cy + 25), topLeft = Pixel(cx - 25, cy + 25),
              bottomRight = Pixel(cx + 25, cy - 25);
    EXPECT_GT(topRight.b, 200);
    EXPECT_LT(topRight.g, 30);
    EXPECT_LT(topLeft.b, 200);
    EXPECT_LT(bottomRight.b, 200);
}

TEST_F(OffscreenRender, WorldCanvasLabelShowsWhereItHangs) {
    auto& canvasObject = world.CreateObject("Car Label");
    canvasObject.transform().SetPosition({2, 2, 0});
    canvasObject.transform().SetLocalScale(Vector3(0.01f));
    canvasObject.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
    auto& badge = world.CreateObject("Badge", &canvasObject.transform());
    badge.transform().SetLocalPosition({0, 0, 0});
    badge.AddComponent<RectTransform>()->sizeDelta = {100, 100};  // one metre across
    badge.AddComponent<Image>()->color = Color::Yellow();
    world.Tick(1 / 60.f);
    Render();
    const Rgb at = At({2, 2, 0});
    EXPECT_GT(at.r, 200);
    EXPECT_GT(at.g, 200);
    EXPECT_LT(at.b, 40);
    const Rgb beside = At({3.2f, 2, 0});
    EXPECT_LT(beside.r, 200);
}

// A pad's label lies flat just over its plate; when the pad sinks under the ground the label
// goes with it and the ground covers it, and a label behind a wall is covered by the wall.
TEST_F(OffscreenRender, WorldLabelsAreHiddenByWhatStandsBetweenThemAndTheCamera) {
    struct Case {
        const char* what;
        float height;  // of the pad
        bool wall;     // a wall between the label and the camera
        bool shown;
    };
    const Case cases[] = {
        {"on a pad on the ground", 0, false, true},
        {"on a pad sunk under the ground", -2, false, false},
        {"behind a wall", 0, true, false},
    };
    for (const Case& c : cases) {
        MeshRenderer* plate =
            Add("Plate", PrimitiveType::Box, {0, c.height + 0.05f, 0}, Color(0.5f, 0.2f, 0.8f));
        plate->sceneObject().transform().SetLocalScale({1.5f, 0.1f, 1.5f});
        if (c.wall) {
            MeshRenderer* wall = Add("Wall", PrimitiveType::Box, {0, 1, -2}, Color(0.6f, 0.6f, 0.6f));
            wall->sceneObject().transform().SetLocalScale({4, 2, 0.3f});
        }
        auto& canvasObject = world.CreateObject("Pad Label");
        canvasObject.transform().SetPosition({0, c.height + 0.12f, 0});
        canvasObject.transform().SetRotation(math::Euler({90, 0, 0}));
        canvasObject.transform().SetLocalScale(Vector3(0.01f));
        canvasObject.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
        auto& badge = world.CreateObject("Badge", &canvasObject.transform());
        badge.AddComponent<RectTransform>()->sizeDelta = {100, 100};
        badge.AddComponent<Image>()->color = Color::Yellow();
        world.Tick(1 / 60.f);
        Render();
        const Rgb at = At({0, c.height + 0.12f, 0});
        const bool yellow = at.r > 200 && at.g > 200 && at.b < 60;
        EXPECT_EQ(yellow, c.shown) << c.what << ": " << at.r << "," << at.g << "," << at.b;
        for (SceneObject* o : {&canvasObject, &plate->sceneObject()}) world.Destroy(*o);
        if (SceneObject* wall = world.Find("Wall")) world.Destroy(*wall);
        world.Tick(1 / 60.f);
    }
}

TEST_F(OffscreenRender, ATrailRibbonShowsBehindWhatLeftIt) {
    auto& thrown = world.CreateObject("Thrown good");
    thrown.transform().SetPosition({-3, 1, 0});
    auto* trail = thrown.AddComponent<TrailRenderer>();
    trail->time = 5;
    trail->startWidth = trail->endWidth = 0.6f;
    trail->startColor = trail->endColor = Color::Red();
    for (int i = 0; i < 30; ++i) {
        thrown.transform().Translate({0.2f, 0, 0}, true);
        world.Tick(1 / 60.f);
    }
    Render();
    const Rgb mid = At({0, 1, 0});
    EXPECT_GT(mid.r, 200);
    EXPECT_LT(mid.g, 40);
    EXPECT_LT(At({0, 1.8f, 0}).r, 150);  // the ribbon is only as wide as set
}

TEST_F(OffscreenRender, DebugLinesShowOnlyWhileDebugDrawingIsOn) {
    const Color magenta{1, 0, 1, 1};
    // Pixels along the line near its middle that came out magenta.
    auto magentaAlongTheLine = [&] {
        int hits = 0;
        for (float x = -0.5f; x <= 0.5f; x += 0.1f) {
            const Vector3 s = camera->WorldToScreenPoint({x, 0.2f, 0});
            for (int dy = -1; dy <= 1; ++dy) {
                const Rgb p = Pixel(int(s.x), int(s.y) + dy);
                if (p.r > 200 && p.b > 200 && p.g < 60) {
                    ++hits;
                    break;
                }
            }
        }
        return hits;
    };
    Debug::DrawLine(world, {-2, 0.2f, 0}, {2, 0.2f, 0}, magenta, 10);  // off: not even kept
    Render();
    EXPECT_EQ(magentaAlongTheLine(), 0);

    Debug::SetDrawing(world, true);
    Debug::DrawLine(world, {-2, 0.2f, 0}, {2, 0.2f, 0}, magenta, 10);
    world.Tick(1 / 60.f);
    Render();
    EXPECT_GE(magentaAlongTheLine(), 9);
    // The solid level still hides what is behind it.
    MeshRenderer* post = Add("Post", PrimitiveType::Box, {0, 1, -1}, Color::White());
    post->sceneObject().transform().SetLocalScale({0.6f, 2, 0.2f});
    Render();
    EXPECT_LE(magentaAlongTheLine(), 5);
    EXPECT_GE(magentaAlongTheLine(), 2);

    Debug::SetDrawing(world, false);
    Render();
    EXPECT_EQ(magentaAlongTheLine(), 0);
}
