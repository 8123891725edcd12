/*
 * Builds small worlds, has the render module gather them into a DrawList, and checks the batches,
 * shadows, texts and screen runs found there. Most cases call Gather directly with the main
 * camera, so they need no backend; positions are read from the fourth column of an instance's
 * model matrix. The backend cases instead let the world's own frames drive the module, then look
 * at the frame count or at what a recording backend received. The animator and puppet cases run
 * the world first, because the pose they check comes from animation or physics.
 */
#include "platform/render/RenderModule.h"

#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/data/Texture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/StickFigure.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A world with its main camera already in place, since Gathered looks the camera up. The member
// render is initialised from world, so world has to stay declared above it.
struct Scene {
    World world;
    RenderModule& render = world.Module<RenderModule>();
    Scene() { world.CreateObject("Main Camera").AddComponent<Camera>(); }
    // Returns the renderer so that a test can change its material, shape or enabled state. Names
    // may repeat: the batching test makes fifty boxes called "plain".
    MeshRenderer* Box(const std::string& name, const Vector3& at) {
        auto& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        return o.AddComponent<MeshRenderer>();
    }
    // Each call fills a new list, so counts from two gatherings never add up.
    DrawList Gathered() {
        DrawList list;
        render.Gather(list, Camera::main(world));
        return list;
    }
};

}  // namespace

TEST(RenderModule, GathersOnlyWhatIsShown) {
    Scene s;
    auto* shown = s.Box("Shown", {0, 0, 0});
    auto* off = s.Box("Off", {1, 0, 0});
    auto* hidden = s.Box("Hidden", {2, 0, 0});
    auto* gone = s.Box("Gone", {3, 0, 0});
    auto* clear = s.Box("Clear", {4, 0, 0});
    clear->sharedMaterial = std::make_shared<Material>(Color::Clear());  // faded out: nothing to draw
    EXPECT_EQ(s.Gathered().shapeCount(), 4u);

    off->SetEnabled(false);
    hidden->sceneObject().SetActive(false);
    // Together with the two lines above, this covers three ways of leaving the picture: a disabled
    // component, an inactive object and a destroyed one.
    s.world.Destroy(gone->sceneObject());
    s.world.Tick(1 / 60.f);
    const DrawList list = s.Gathered();
    ASSERT_EQ(list.shapeCount(), 1u);
    // Only "Shown" stands at the origin, the others at x = 1 to 4, so a zero translation tells
    // which box is left.
    EXPECT_EQ(Vector3(list.batches()[0].instances[0].model[3]), Vector3(0));
    (void)shown;

    // No tick follows these two changes: the next gathering must see them at once. Of the four
    // boxes counted at first, only the destroyed one stays away, which leaves 3.
    off->SetEnabled(true);
    hidden->sceneObject().SetActive(true);
    EXPECT_EQ(s.Gathered().shapeCount(), 3u);
}

TEST(RenderModule, BatchesByShapeAndTextureNotByObject) {
    Scene s;
    auto tex = std::make_shared<Material>();
    tex->SetTexture(Material::kBaseMap, std::make_shared<Texture>());
    for (int i = 0; i < 50; ++i) {
        s.Box("plain", {float(i), 0, 0});
        // All wooden boxes point to this one material, while each ball below gets its own.
        s.Box("wood", {float(i), 0, 2})->sharedMaterial = tex;
        auto* ball = s.Box("ball", {float(i), 0, 4});
        ball->primitive = PrimitiveType::Sphere;
        ball->material().SetAlpha(0.5f);  // own materials of one look still share a draw
        auto& f = s.world.CreateObject("stickman");
        f.AddComponent<StickFigure>()->motion = StickMotion::Run;
    }
    const DrawList list = s.Gathered();
    int nonEmpty = 0;
    // Batches without instances are left out of the count. Balls and figure heads are both spheres
    // but are expected in separate batches.
    for (const auto& b : list.batches()) nonEmpty += b.instances.empty() ? 0 : 1;
    // plain boxes, wooden boxes, see-through balls, figure limbs, figure heads
    EXPECT_EQ(nonEmpty, 5);
    // Each round adds three primitives and a figure of six shapes, five capsules and a head: 150 +
    // 300 = 450.
    EXPECT_EQ(list.shapeCount(), 50u * 3 + 50u * 6);
    // Four objects a round over 50 rounds make 200, so a figure does not cast one shadow for each
    // of its six shapes.
    EXPECT_EQ(list.shadows().size(), 200u);
}

TEST(RenderModule, GatherersPlugInAndOut) {
    Scene s;
    int calls = 0;
    // The gatherer runs inside Gather, with the same camera and list. The id is the only handle
    // for taking it out again.
    const int id = s.render.AddGatherer([&](World&, const Camera* cam, DrawList& list) {
        ++calls;
        EXPECT_NE(cam, nullptr);
        list.AddText({"3", {10, 10}, 24});
    });
    EXPECT_EQ(s.Gathered().textCount(), 1u);
    s.render.RemoveGatherer(id);
    EXPECT_EQ(s.Gathered().textCount(), 0u);
    // Still 1 after the second gathering: the removed gatherer was not called at all, rather than
    // called and its text dropped.
    EXPECT_EQ(calls, 1);
}

TEST(RenderModule, HeadlessRunsDrawNothingAndScreenshotsFailClearly) {
    Scene s;
    s.Box("b", {0, 0, 0});
    LogCapture log;
    s.world.Run(0.1f);  // no backend: the draw step is free
    EXPECT_EQ(s.render.framesDrawn(), 0);
    EXPECT_FALSE(s.render.SaveScreenshot("/tmp/never.png"));
    EXPECT_EQ(log.Count(LogLevel::Error, "no renderer is attached"), 1);

    s.render.AttachBackend(MakeNullBackend(540, 960));
    s.world.Run(0.1f);
    // A run of 0.1 s at 60 frames a second gives 6, so the earlier run without a backend added
    // nothing to the count.
    EXPECT_EQ(s.render.framesDrawn(), 6);
    EXPECT_FALSE(s.render.SaveScreenshot("/tmp/never.png"));
    // With a backend attached the screenshot fails for another reason, and the message has to say
    // which one applies.
    EXPECT_EQ(log.Count(LogLevel::Error, "'none' renderer keeps no pixels"), 1);
}

TEST(RenderModule, AnAnimatorPosesItsStickFigure) {
    World world;
    world.CreateObject("Main Camera").AddComponent<Camera>();
    auto& man = world.CreateObject("Stickman");
    Animator* animator = nullptr;
    {
        // The batch stays open to the end of this block, so the controller is set before it
        // closes. The animator pointer is declared outside because the checks below need it.
        World::CreationBatch batch(world);
        man.AddComponent<StickFigure>();
        animator = man.AddComponent<Animator>();
        animator->controller = "anim/Stickman";
    }
    // Highest hand above the feet, in metres, as drawn.
    auto handHeight = [&] {
        DrawList list;
        world.Module<RenderModule>().Gather(list, Camera::main(world));
        // The figure is recognised by its batch of exactly five capsules; another figure of the
        // same look in this world would break the match.
        for (const auto& b : list.batches())
            if (b.primitive == PrimitiveType::Capsule && b.instances.size() == 5) {
                // Instances 1 and 2 are the arms; their centres rise with the hands.
                return std::max(b.instances[1].model[3].y, b.instances[2].model[3].y);
            }
        return -1.0f;
    };
    world.Tick(1 / 60.f);
    ASSERT_TRUE(animator->IsInState("Idle"));
    const float idle = handHeight();
    // Trigger and state have different names: "Dancing1" is fired, and "Dance" is the state to be
    // reached within 0.2 s.
    animator->SetTrigger("Dancing1");
    world.Run(0.2f);
    ASSERT_TRUE(animator->IsInState("Dance"));
    EXPECT_GT(handHeight(), idle + 0.3f);  // dancing, the arms go up over the head
}

TEST(RenderModule, APuppetIsDrawnWhereItsBodyIs) {
    World world;
    world.CreateObject("Main Camera").AddComponent<Camera>();
    auto& ground = world.CreateObject("Ground");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0 and the heights below can be
    // read straight from y.
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>()->size = {20, 1, 20};
    auto& man = world.CreateObject("Stickman");
    Puppet* puppet = nullptr;
    {
        World::CreationBatch batch(world);
        puppet = man.AddComponent<Puppet>();
        man.AddComponent<StickFigure>();
    }
    // Takes the first sphere in the list as the head. That works because the ground has only a
    // collider and draws nothing.
    auto head = [&] {
        DrawList list;
        world.Module<RenderModule>().Gather(list, Camera::main(world));
        for (const auto& b : list.batches())
            if (b.primitive == PrimitiveType::Sphere && !b.instances.empty())
                return Vector3(b.instances[0].model[3]);
        // Without a sphere the result is far below the ground, which the standing check rejects.
        return Vector3(-100);
    };
    world.Run(0.5f);
    ASSERT_TRUE(puppet->isStanding());
    EXPECT_GT(head().y, 0.9f);
    // Knocked over, the figure lies on the ground with its body.
    puppet->Hit(10, {0, 0, 3}, puppet->torso()->position() + Vector3(0, 0.4f, 0));
    // The push along z was applied 0.4 above the torso's position, so it tips the body over. In
    // 0.8 s the head must drop from above 0.9 to below 0.6.
    world.Run(0.8f);
    ASSERT_FALSE(puppet->isStanding());
    EXPECT_LT(head().y, 0.6f);
}

namespace {

// Keeps what each frame handed to it, as a window or an off-screen picture would receive it.
class KeepingBackend : public RenderBackend {
public:
    const char* name() const override { return "keeping"; }
    int width() const override { return 540; }
    int height() const override { return 960; }
    FrameStats Render(const DrawList& list, const FrameView& view) override {
        shapes = 0;
        // Counts instances, not batches, and starts from zero each frame, so the value describes
        // the last frame alone.
        for (const auto& b : list.batches()) shapes += static_cast<int>(b.instances.size());
        lastView = view;
        return {};
    }
    bool ReadPixels(std::vector<std::uint8_t>&) override { return false; }
    // Stays at -1 until Render is first called, which tells "never drawn" from a frame with no
    // shapes.
    int shapes = -1;
    FrameView lastView;
};

}  // namespace

TEST(RenderModule, ARendererAttachedAfterTheSceneDrawsWhatTheViewHolds) {
    // The game loads its scene before it makes a renderer: what was enabled earlier still shows,
    // lit as the view says.
    World world;
    world.CreateObject("Main Camera").AddComponent<Camera>();
    world.CreateObject("Box").AddComponent<MeshRenderer>();
    world.CreateObject("Hidden").AddComponent<MeshRenderer>()->SetEnabled(false);
    world.Tick(1 / 60.f);
    // Both values are out of range on purpose: a direction of length 3 must reach the backend as a
    // unit vector, and an ambient of 2 must arrive as 1.
    world.Module<ViewModule>().lightDirection = {0, -3, 0};
    world.Module<ViewModule>().ambient = 2;

    // The test keeps its own shared pointer, so it can read the recorded frame after handing the
    // backend over.
    auto backend = std::make_shared<KeepingBackend>();
    world.Module<RenderModule>().AttachBackend(backend);
    world.Tick(1 / 60.f);
    EXPECT_EQ(backend->shapes, 1);
    EXPECT_NEAR(backend->lastView.lightDirection.y, -1, 1e-6);
    EXPECT_EQ(backend->lastView.ambient, 1);
}

// Faces of two teams mixed in a crowd, each a world label with its team's picture and a number:
// the overlay's runs stay one per picture and one for the texts, however many there are.
TEST(RenderModule, WorldLabelsOfACrowdShareARunPerPicture) {
    auto runs = [](int labels) {
        Scene scene;
        // No backend is attached here, so the test sets the screen size itself.
        scene.world.screen = {540, 960};
        Camera* cam = Camera::main(scene.world);
        cam->transform().SetPosition({0, 5, -10});
        cam->transform().LookAt({0, 0, 0});
        for (int i = 0; i < labels; ++i) {
            auto& canvas = scene.world.CreateObject("Face");
            // Teams interleaved in depth, as two crowds mixed in a fight are.
            canvas.transform().SetPosition({float(i % 5) - 2, 1, float(i) * 0.3f});
            // At this scale the 50 by 50 rectangles below measure half a world unit.
            canvas.transform().SetLocalScale(Vector3(0.01f));
            canvas.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
            auto& face = scene.world.CreateObject("Picture", &canvas.transform());
            face.AddComponent<RectTransform>()->sizeDelta = {50, 50};
            // Even and odd labels alternate in depth, so drawing strictly by depth would change
            // picture at each label.
            face.AddComponent<Image>()->sprite = i % 2 ? "faces/happy.png" : "faces/sad.png";
            auto& number = scene.world.CreateObject("Number", &canvas.transform());
            number.AddComponent<RectTransform>()->sizeDelta = {50, 50};
            number.AddComponent<Text>()->text = std::to_string(i);
        }
        scene.world.Tick(1 / 60.f);
        return scene.Gathered().screenBatches().size();
    };
    // Two labels already use both pictures: two picture runs and one text run make 3. Forty labels
    // must not add any.
    EXPECT_EQ(runs(2), 3u);
    EXPECT_EQ(runs(40), 3u);
}
