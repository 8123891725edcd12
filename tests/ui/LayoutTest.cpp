#include "UiTestWorld.h"

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace platform;
using uitest::UiTestWorld;

namespace {
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3);
    EXPECT_NEAR(r.y, y, 1e-3);
    EXPECT_NEAR(r.width, w, 1e-3);
    EXPECT_NEAR(r.height, h, 1e-3);
}
}  // namespace

TEST(Canvas, ScalesTheReferenceResolutionToTheScreen) {
    struct Case {
        int width, height;
        float match, scale;
    };
    // Match 0 scales by width and 1 by height: 2400 / 1920 = 1.25. In the last row width gives 2/3
    // and height 1; a plain average would be 0.833.
    const Case cases[] = {
        {1080, 1920, 0, 1},     {540, 960, 0, 0.5f},        {1080, 2400, 0, 1},
        {1080, 2400, 1, 1.25f}, {720, 1920, 0.5f, 0.8165f},  // sqrt(2/3 * 1): blended in log space
    };
    for (const Case& c : cases) {
        UiTestWorld ui(c.width, c.height);
        ui.canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(ui.canvas->scaleFactor(), c.scale, 1e-3)
            << c.width << "x" << c.height << " match " << c.match;
        // A 100-unit square pinned 10 units in from the top-right corner.
        RectTransform& e = ui.Element("corner", {1, 1}, {-10, -10}, {100, 100});
        e.pivot = {1, 1};
        const float s = c.scale;
        // The pivot is the element's own top-right corner, so its left edge is width - (10 + 100)
        // * scale: 485 for a width of 540 at scale 0.5.
        ExpectRect(e.screenRect(), c.width - 110 * s, c.height - 110 * s, 100 * s, 100 * s);
    }
}

TEST(RectTransform, StretchedAndNestedElementsFollowTheirParents) {
    UiTestWorld ui;
    // A bar across the bottom with 20-unit margins, 200 high.
    RectTransform& bar = ui.Element("bar", {0, 0}, {0, 100}, {-40, 200});
    // The anchors now span the parent's width, so a size of -40 means 40 less than the parent:
    // 1080 - 40 = 1040, starting at 20.
    bar.anchorMax = {1, 0};
    ExpectRect(bar.screenRect(), 20, 0, 1040, 200);
    // A child pinned to the bar's left edge, pivot at its own left.
    RectTransform& icon = ui.Element("icon", {0, 0.5f}, {10, 0}, {50, 50}, &bar.transform());
    icon.pivot = {0, 0.5f};
    // x is the bar's 20 plus 10; y is the bar's middle, 100, less half of 50.
    ExpectRect(icon.screenRect(), 30, 75, 50, 50);

    // The window turns to a wider phone: the bar stretches, the icon keeps its margin.
    ui.input().WindowResized(540, 960);
    ui.Frame();
    // At 540 x 960 the scale is 0.5, so the two rectangles are half of those above.
    ExpectRect(bar.screenRect(), 10, 0, 520, 100);
    ExpectRect(icon.screenRect(), 15, 37.5f, 25, 25);
    EXPECT_TRUE(icon.ContainsScreenPoint({20, 50}));
    // The icon's right edge is at 15 + 25 = 40.
    EXPECT_FALSE(icon.ContainsScreenPoint({45, 50}));
}

TEST(RectTransform, MovingTheTransformMovesTheElement) {
    UiTestWorld ui;
    RectTransform& label = ui.Element("label", {0.5f, 0.5f}, {100, 0}, {80, 40});
    ui.Frame();
    // A tween or a screen lock moves the transform; the layout keeps the move.
    label.transform().SetPosition({300, 400, 0});
    ui.Frame();
    ExpectRect(label.screenRect(), 260, 380, 80, 40);
    // The move has been written back into the layout: 300 less the anchor's x of 540 gives -240.
    EXPECT_NEAR(label.anchoredPosition.x, 300 - 540, 1e-3);
    // Setting the anchored position afterwards moves it again.
    label.anchoredPosition = {0, 0};
    ui.Frame();
    EXPECT_NEAR(label.transform().position().x, 540, 1e-3);
    // Scaled to nothing (mid-bounce), it cannot be hit.
    label.transform().SetLocalScale({0, 0, 0});
    // The point is the label's centre, which would hit at full scale, and no frame runs before the
    // test.
    EXPECT_FALSE(label.ContainsScreenPoint({540, 960}));
}

TEST(RectTransform, WorldCanvasCornersAreInTheLevel) {
    World world;
    auto& o = world.CreateObject("CarCanvas");
    o.transform().SetPosition({5, 2, 0});
    o.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    auto* canvas = o.AddComponent<Canvas>();
    canvas->renderMode = CanvasMode::WorldSpace;
    auto* rt = o.GetComponent<RectTransform>();
    // 200 x 100 units at scale 0.01 make 2 x 1 in the level. Around (5, 2) that runs from the
    // lower left (4, 1.5), index 0, to the upper right (6, 2.5), index 2.
    rt->sizeDelta = {200, 100};
    const auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 4, 1e-4);
    EXPECT_NEAR(corners[0].y, 1.5f, 1e-4);
    EXPECT_NEAR(corners[2].x, 6, 1e-4);
    EXPECT_NEAR(corners[2].y, 2.5f, 1e-4);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
    // A label instantiated under it and set to local zero stays at the canvas's centre.
    auto& label = world.CreateObject("label", &o.transform());
    label.AddComponent<Text>()->text = "+5";
    label.transform().SetLocalPosition({0, 0, 0});
    world.Tick(1 / 60.f);
    EXPECT_NEAR(label.transform().position().x, 5, 1e-4);
    EXPECT_EQ(world.Module<UiSystem>().WorldCanvases().size(), 1u);
}

TEST(Canvas, DrawListFollowsTheHierarchy) {
    UiTestWorld ui;
    RectTransform& panel = ui.Element("panel", {0.5f, 0.5f}, {0, 0}, {500, 500});
    panel.sceneObject().AddComponent<Image>();
    RectTransform& title = ui.Element("title", {0.5f, 1}, {0, 0}, {300, 60}, &panel.transform());
    title.sceneObject().AddComponent<Text>();
    RectTransform& hidden = ui.Element("hidden", {0.5f, 0.5f}, {0, 0}, {10, 10}, &panel.transform());
    hidden.sceneObject().AddComponent<Image>();
    hidden.sceneObject().SetActive(false);
    RectTransform& off = ui.Element("off", {0.5f, 0.5f}, {0, 0}, {10, 10}, &panel.transform());
    off.sceneObject().AddComponent<Image>()->SetEnabled(false);
    RectTransform& dial = ui.Element("dial", {0.5f, 0.5f}, {0, 0}, {100, 100});
    dial.sceneObject().AddComponent<Image>();
    // Puts title after its siblings in panel, but not after dial: a parent's children are drawn
    // before the parent's next sibling. The inactive object and the disabled image are left out.
    title.transform().SetAsLastSibling();

    std::vector<std::string> names;
    for (Graphic* g : ui.canvas->DrawList()) names.push_back(g->sceneObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"panel", "title", "dial"}));
}

TEST(Image, FillAndMaterialFloats) {
    UiTestWorld ui;
    RectTransform& bar = ui.Element("bar", {0, 0}, {0, 0}, {400, 100});
    bar.pivot = {0, 0};
    auto* image = bar.sceneObject().AddComponent<Image>();
    image->type = ImageType::Filled;

    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Rect expected;
    };
    // Origin 0 fills from the left or the bottom, 1 from the right or the top: a quarter of 400 is
    // 100 wide, starting at 0 or at 300. Amounts outside 0 to 1 are clamped.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, {0, 0, 100, 100}},
        {FillMethod::Horizontal, 1, 0.25f, {300, 0, 100, 100}},
        {FillMethod::Vertical, 0, 0.5f, {0, 0, 400, 50}},
        {FillMethod::Vertical, 1, 0.5f, {0, 50, 400, 50}},
        {FillMethod::Horizontal, 0, 1.7f, {0, 0, 400, 100}},  // overfilled: the whole bar
        {FillMethod::Horizontal, 0, -0.3f, {0, 0, 0, 100}},   // underfilled: nothing
        {FillMethod::Radial360, 0, 0.3f, {0, 0, 400, 100}},   // a pie: the renderer cuts it
    };
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillAmount = c.amount;
        const Rect r = image->FilledScreenRect();
        ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    // NaN fails both comparisons of a plain clamp and would pass through, so it is checked apart
    // from the cases above.
    image->fillAmount = std::nanf("");
    EXPECT_EQ(image->visibleFill(), 0);

    LogCapture log;
    image->SetMaterialFloat("_Size", 5);
    EXPECT_FLOAT_EQ(image->GetMaterialFloat("_Size"), 5);
    // Reading a float that was not set gives 0 and one warning.
    EXPECT_FLOAT_EQ(image->GetMaterialFloat("_Blur"), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Canvas/bar: Image: field 'material' has no float '_Blur'"), 1);
}

// Whether a canvas is a root is learnt once and kept; it must follow the hierarchy as it changes:
// a face canvas put under a card's canvas stops being laid out on its own, and taken out again (or
// left alone when the card's canvas goes) it is a root again.
TEST(Canvas, RootnessFollowsReparentingAndCanvasesAbove) {
    World world;
    auto& card = world.CreateObject("Card");
    card.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
    auto& holder = world.CreateObject("Holder");
    auto& face = world.CreateObject("Face", &holder.transform());
    auto* faceCanvas = face.AddComponent<Canvas>();
    faceCanvas->renderMode = CanvasMode::WorldSpace;
    auto& ui = world.Module<UiSystem>();
    world.Tick(1 / 60.f);
    EXPECT_TRUE(faceCanvas->isRootCanvas());
    EXPECT_EQ(ui.WorldCanvases().size(), 2u);

    holder.transform().SetParent(&card.transform());  // an ancestor moves, not the canvas itself
    EXPECT_FALSE(faceCanvas->isRootCanvas());
    EXPECT_EQ(ui.WorldCanvases().size(), 1u);
    holder.transform().SetParent(nullptr);
    EXPECT_TRUE(faceCanvas->isRootCanvas());

    // A canvas added above, then destroyed.
    auto* above = holder.AddComponent<Canvas>();
    EXPECT_FALSE(faceCanvas->isRootCanvas());
    world.Destroy(*above);
    world.Tick(1 / 60.f);
    EXPECT_TRUE(faceCanvas->isRootCanvas());
}

// A world canvas that has stood still for many frames still lays out an element whose anchors or
// size change later, and a move of the element by code still wins over its anchored position.
TEST(RectTransform, WorldCanvasElementChangedLateIsLaidOutAgain) {
    World world;
    auto& o = world.CreateObject("FaceCanvas");
    auto* canvas = o.AddComponent<Canvas>();
    canvas->renderMode = CanvasMode::WorldSpace;
    o.GetComponent<RectTransform>()->sizeDelta = {200, 100};
    auto& panel = world.CreateObject("Panel", &o.transform());
    auto* panelRt = panel.AddComponent<RectTransform>();
    panelRt->sizeDelta = {200, 100};
    auto& dot = world.CreateObject("Dot", &panel.transform());
    auto* rt = dot.AddComponent<RectTransform>();
    rt->sizeDelta = {10, 10};
    for (int i = 0; i < 10; ++i) world.Tick(1 / 60.f);
    EXPECT_NEAR(dot.transform().localPosition().x, 0, 1e-5);

    rt->anchorMin = rt->anchorMax = {1, 1};  // the top-right corner of the panel
    world.Tick(1 / 60.f);
    EXPECT_NEAR(dot.transform().localPosition().x, 100, 1e-5);
    EXPECT_NEAR(dot.transform().localPosition().y, 50, 1e-5);

    panelRt->sizeDelta = {400, 100};  // the parent grows: the corner moves with it
    world.Tick(1 / 60.f);
    EXPECT_NEAR(dot.transform().localPosition().x, 200, 1e-5);

    dot.transform().SetLocalPosition({150, 50, 0});  // a move by code wins
    world.Tick(1 / 60.f);
    EXPECT_NEAR(dot.transform().localPosition().x, 150, 1e-5);
    EXPECT_NEAR(rt->anchoredPosition.x, -50, 1e-5);
}
