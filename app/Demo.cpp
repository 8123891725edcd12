/*
 * Builds a small scene from primitives, stick figures and a few components, and reports what
 * happened in it as JSON. BuildDemo creates the objects and wires the references the components
 * need; the components then run by themselves, frame by frame or in a routine. The leader sets its
 * own transform, the followers read that transform to find their places, and the courier only
 * hands destinations to its navigation agent. DescribeDemo later finds the objects again by name
 * or type and reads their counters.
 */
#include "app/Demo.h"

#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderModule.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/StickFigure.h"
#include "platform/view/TrailRenderer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace crowdrace {

namespace {

// Runs round a circle on its own; while the finger is down it runs to the ground point under it.
struct DemoLeader : Component {
    float speed = 4;
    float radius = 3.5f;
    int steered = 0;  // frames the finger steered it
    // In radians. It stands still while the finger steers, so on release the circle goes on from
    // where it stopped.
    float angle = 0;

    void OnFrame() override {
        const float dt = world().time.deltaTime;
        Vector3 target;
        const Input& input = world().Module<Input>();
        const Camera* cam = Camera::main(world());
        bool haveTarget = false;
        if (input.GetPointerHeld() && cam) {
            const Vector2 p = input.pointerPosition();
            const Ray ray = cam->ScreenPointToRay({p.x, p.y, 0});
            // A level ray would meet the ground extremely far off and a rising one behind the
            // camera; in both cases the leader stays on its circle for this frame.
            if (ray.direction.y < -1e-3f) {
                // Solves origin.y + t * direction.y = 0: from a height of 13 with direction.y at
                // -0.5, t is 26.
                target = ray.GetPoint(-ray.origin.y / ray.direction.y);
                haveTarget = true;
                ++steered;
            }
        }
        if (!haveTarget) {
            // Speed over radius is the turning rate: 4 / 3.5 is about 1.14 radians a second, a lap
            // in about 5.5 s.
            angle += speed / radius * dt;
            target = {radius * std::cos(angle), 0, radius * std::sin(angle)};
        }
        const Vector3 here = transform().position();
        const Vector3 next = math::MoveTowards(here, target, speed * dt);
        // A step shorter than 0.0001 has no usable direction, as when the leader already stands on
        // the target, so the old heading stays.
        if (math::SqrMagnitude(next - here) > 1e-8f) transform().SetForward(next - here);
        transform().SetPosition(next);
    }
};

// Keeps its place in the crowd behind the leader, running while it catches up.
struct DemoFollower : Component {
    // Must be set before the first frame: OnFrame uses it without a check.
    Ref<Transform> leader;
    // Offset in the leader's own space, so the formation swings round as the leader turns.
    Vector3 slot{0};
    float speed = 4.5f;

    void OnFrame() override {
        const Vector3 here = transform().position();
        const Vector3 goal = leader->TransformPoint(slot);
        const float gap = math::Distance(here, goal);
        const Vector3 next = math::MoveTowards(here, goal, speed * world().time.deltaTime);
        // Only x and z count for the heading, which keeps the figure upright. With a gap of 0.1 it
        // still turns towards its place but already stands idle, as running needs more than 0.15.
        if (gap > 0.05f) transform().SetForward(Vector3(goal.x - here.x, 0, goal.z - here.z));
        transform().SetPosition(next);
        if (auto* figure = GetComponent<StickFigure>())
            figure->motion = gap > 0.15f ? StickMotion::Run : StickMotion::Idle;
    }
};

// A stickman walking errands across the level on the navigation mesh, to and fro.
struct DemoCourier : Component {
    Vector3 a{-4.5f, 0, -1}, b{0.5f, 0, 8.5f};
    int errands = 0;
    // BuildDemo places the courier at a, so the first errand leads to b. The NavAgent must already
    // be on the object.
    void OnStart() override { GetComponent<NavAgent>()->SetDestination(b); }
    void OnFrame() override {
        NavAgent* agent = GetComponent<NavAgent>();
        if (auto* figure = GetComponent<StickFigure>())
            figure->motion = math::Magnitude(agent->velocity()) > 0.3f ? StickMotion::Run : StickMotion::Idle;
        if (!agent->hasArrived()) return;
        ++errands;
        // The count has just been raised: after the first arrival it is 1 and the way leads back
        // to a, after the second it is 2 and leads to b.
        agent->SetDestination(errands % 2 ? a : b);
    }
};

// A crate that turns a quarter every half second.
struct DemoCrate : Component {
    // Steps of 30 degrees made so far; twelve make a full turn, in about 6 s.
    int turns = 0;
    Routine Spin() {
        for (;;) {
            co_await WaitSeconds(0.5f);
            transform().Rotate({0, 30, 0});
            ++turns;
        }
    }
    void OnStart() override { StartRoutine(Spin()); }
};

// Each call makes a new material; shapes share one only when the caller passes the same pointer
// on, as the crates do.
std::shared_ptr<Material> Paint(const char* name, const Color& c) {
    auto m = std::make_shared<Material>(c);
    m->name = name;
    return m;
}

MeshRenderer& Shape(World& world, const char* name, PrimitiveType p, const Vector3& at, const Vector3& scale,
                    std::shared_ptr<Material> material) {
    auto& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    o.transform().SetLocalScale(scale);
    auto* r = o.AddComponent<MeshRenderer>();
    r->primitive = p;
    r->sharedMaterial = std::move(material);
    return *r;
}

// The on-screen overlay: a title, the game clock and a bar that empties over a 20-second round.
struct DemoClock : Component {
    Ref<Text> clock;
    Ref<Image> bar;
    float roundSeconds = 20;
    void OnFrame() override {
        const float t = static_cast<float>(world().time.time);
        clock->text = fmt::format("{:.1f} s", t);
        // The remainder restarts the bar each round: at 5 s and again at 25 s it stands at 0.75,
        // and at 20 s it is full again.
        bar->fillAmount = 1 - std::fmod(t, roundSeconds) / roundSeconds;
    }
};

RectTransform& Element(World& world, const char* name, Transform& parent, Vector2 anchorMin,
                       Vector2 anchorMax, Vector2 position, Vector2 size) {
    auto& o = world.CreateObject(name, &parent);
    auto* r = o.AddComponent<RectTransform>();
    r->anchorMin = anchorMin, r->anchorMax = anchorMax;
    r->anchoredPosition = position, r->sizeDelta = size;
    return *r;
}

void BuildOverlay(World& world) {
    auto& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    auto& top = Element(world, "Top", canvas.transform(), {0, 1}, {1, 1}, {0, -95}, {0, 190});
    top.sceneObject().AddComponent<Image>()->color = {0, 0, 0, 0.45f};
    auto& title = Element(world, "Title", top.transform(), {0, 0.35f}, {1, 1}, {0, 0}, {0, 0});
    auto* titleText = title.sceneObject().AddComponent<Text>();
    titleText->text = "Crowd Race";
    titleText->fontSize = 90;
    auto& clock = Element(world, "Clock", top.transform(), {0, 0}, {1, 0.4f}, {0, 0}, {0, 0});
    auto* clockText = clock.sceneObject().AddComponent<Text>();
    clockText->fontSize = 50;
    clockText->color = {1, 0.9f, 0.4f, 1};
    auto& bar = Element(world, "Round", canvas.transform(), {0.1f, 0}, {0.9f, 0}, {0, 80}, {0, 40});
    auto* barImage = bar.sceneObject().AddComponent<Image>();
    barImage->color = {1, 0.85f, 0.2f, 0.9f};
    barImage->type = ImageType::Filled;
    // Wired last because it needs both the text and the image, which its OnFrame uses unchecked.
    auto* driver = canvas.AddComponent<DemoClock>();
    driver->clock = clockText;
    driver->bar = barImage;

    // A label over the car, hung in the level.
    auto& label = world.CreateObject("Car Label");
    label.transform().SetPosition({3.2f, 3.2f, 7.5f});
    // At this scale the 300 by 100 rectangle of the score measures 3 by 1 in level units.
    label.transform().SetLocalScale(Vector3(0.01f));
    label.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
    auto& score = world.CreateObject("Score", &label.transform());
    score.AddComponent<RectTransform>()->sizeDelta = {300, 100};
    auto* scoreText = score.AddComponent<Text>();
    scoreText->text = fmt::format("{}", 0);  // the car's total
    scoreText->fontSize = 90;
}

}  // namespace

void BuildDemo(World& world) {
    // Lives until the function returns, so it spans everything created here, the overlay included.
    World::CreationBatch batch(world);
    auto& cam = world.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({0, 13, -13});
    cam.transform().LookAt({0, 0, 1.5f});
    cam.AddComponent<Camera>()->fieldOfView = 55;

    Shape(world, "Ground", PrimitiveType::Plane, {0, 0, 0}, {2.4f, 1, 2.4f},
          Paint("Ground", {0.36f, 0.72f, 0.4f}))
        .castShadows = false;
    Shape(world, "Pad", PrimitiveType::Box, {-3, 0.05f, 6.5f}, {2.5f, 0.1f, 2.5f},
          Paint("Pad", {0.25f, 0.55f, 1, 0.7f}));
    // Centred at 0.6 with a height of 1.2, the box rests on y = 0 and its roof is at 1.2, where
    // the dancer stands. The navigation mesh below repeats this position and size, so change them
    // together.
    Shape(world, "Car", PrimitiveType::Box, {3.2f, 0.6f, 7}, {2.4f, 1.2f, 3.6f},
          Paint("Car", {0.95f, 0.8f, 0.2f}));
    auto crate = Paint("Crate", {0.7f, 0.45f, 0.25f});
    const Vector3 crates[] = {{-4, 0.5f, -3}, {-2, 0.5f, -5}, {3.5f, 0.5f, -4}, {4.5f, 0.5f, 0}};
    for (const Vector3& at : crates)
        Shape(world, "Crate", PrimitiveType::Box, at, Vector3(1), crate)
            .sceneObject()
            .AddComponent<DemoCrate>();
    // The ground is solid for what falls on it and walkable for the courier.
    auto& level = world.CreateObject("Level");
    // A slab 1 thick centred at -0.5 has its top at y = 0, the height at which the leader's
    // pointer ray is cut.
    level.transform().SetPosition({0, -0.5f, 0});
    level.AddComponent<BoxCollider>()->size = {24, 1, 24};
    auto* mesh = level.AddComponent<NavMesh>();
    mesh->Build({{glm::translate(Matrix4(1), Vector3(0, -0.5f, 0)), {24, 1, 24}, true},
                 {glm::translate(Matrix4(1), Vector3(3.2f, 0.6f, 7)), {2.4f, 1.2f, 3.6f}, false}});

    // Boxes dropped from the sky that tumble onto the ground and each other.
    auto dropped = Paint("Dropped", {0.85f, 0.85f, 0.9f});
    // Centres start at least 1.6 apart in height, more than the 1.39 diagonal of a 0.8 cube, so no
    // two boxes overlap at first however they are turned. The sideways shift of 0.35 is less than
    // their width, so each starts partly over the one below.
    for (int i = 0; i < 5; ++i) {
        auto& box = Shape(world, "Dropped", PrimitiveType::Box,
                          {-1.5f + 0.35f * float(i), 3.0f + 1.6f * float(i), 2.5f}, Vector3(0.8f), dropped);
        box.transform().SetEulerAngles({float(i) * 17, float(i) * 31, 0});
        box.sceneObject().AddComponent<BoxCollider>();
        box.sceneObject().AddComponent<RigidBody>()->mass = 2;
    }

    auto& courier = world.CreateObject("Courier");
    courier.transform().SetPosition({-4.5f, 0, -1});
    auto* courierFigure = courier.AddComponent<StickFigure>();
    courierFigure->color = {0.2f, 0.75f, 0.3f, 1};
    courierFigure->speed = 1.5f;
    auto* agent = courier.AddComponent<NavAgent>();
    agent->speed = 3;
    agent->radius = 0.35f;
    courier.AddComponent<DemoCourier>();

    auto good = Paint("Goods", {0.9f, 0.2f, 0.6f});
    // Each jump gets the good's own position as its target, so it ends where it began. The delays
    // run from 0 to 0.75 s.
    for (int i = 0; i < 6; ++i) {
        auto& g = Shape(world, "Good", PrimitiveType::Sphere, {-4.0f + 1.6f * float(i), 0.35f, 10},
                        Vector3(0.7f), good);
        // Goods hop in place, each a little after the one before.
        Tweens::Jump(g.transform(), g.transform().position(), 0.8f, 1, 0.7f)
            .SetLoops(-1)
            .SetDelay(0.15f * float(i));
    }

    auto& leader = world.CreateObject("Leader");
    leader.tag = "Player";
    auto* sign = leader.AddComponent<StickFigure>();
    sign->color = {0.95f, 0.25f, 0.2f, 1};
    sign->height = 1.6f;
    sign->motion = StickMotion::Run;
    leader.AddComponent<DemoLeader>();
    auto* trail = leader.AddComponent<TrailRenderer>();
    trail->time = 0.8f;
    trail->startWidth = 0.5f;
    trail->startColor = {1, 1, 1, 0.7f};

    for (int i = 0; i < 24; ++i) {
        auto& f = world.CreateObject(fmt::format("Stickman{}", i));
        const int row = i / 6, col = i % 6;
        // Rows of six, centred on the leader and behind it: i = 13 is row 2, column 1, which gives
        // x = -1.05 and z = -3.1.
        const Vector3 slot{(float(col) - 2.5f) * 0.7f, 0, -1.5f - float(row) * 0.8f};
        f.transform().SetPosition(slot + Vector3(0, 0, 5));
        auto* figure = f.AddComponent<StickFigure>();
        figure->phaseOffset = world.random.Range(0.0f, 1.0f);
        figure->speed = 1.6f;
        auto* follower = f.AddComponent<DemoFollower>();
        follower->leader = leader.transform();
        follower->slot = slot;
    }
    auto& dancer = world.CreateObject("Dancer");
    dancer.transform().SetPosition({3.2f, 1.2f, 7.5f});
    dancer.AddComponent<StickFigure>()->motion = StickMotion::Dance;

    BuildOverlay(world);
}

// Leader and courier appear only if found; the other figures are written even when they are zero.
void DescribeDemo(const World& world, nlohmann::json& out) {
    if (const SceneObject* leader = world.Find("Leader")) {
        const Vector3 p = leader->transform().position();
        out["leader"] = {{"position", {p.x, p.y, p.z}}};
        // Has to come after the assignment above, which replaces the whole "leader" value.
        if (const auto* l = leader->GetComponent<DemoLeader>()) out["leader"]["steeredFrames"] = l->steered;
    }
    out["followers"] = world.FindObjectsOfType<DemoFollower>().size();
    int turns = 0;
    for (const auto* c : world.FindObjectsOfType<DemoCrate>()) turns += c->turns;
    out["crateTurns"] = turns;
    // Where the dropped boxes came to rest (they fall from 3 m and more).
    float highest = 0;
    int dropped = 0;
    // This takes in every rigid body, so giving one to another object would change both figures.
    // As the search for the highest starts at 0, bodies below the ground line do not show in it.
    for (const auto* body : world.FindObjectsOfType<RigidBody>()) {
        highest = std::max(highest, body->transform().position().y);
        ++dropped;
    }
    out["droppedBoxes"] = {{"count", dropped}, {"highest", highest}};
    if (const auto* courier = world.FindObjectOfType<DemoCourier>()) {
        const Vector3 p = courier->transform().position();
        out["courier"] = {{"errands", courier->errands}, {"position", {p.x, p.y, p.z}}};
    }
}

}  // namespace crowdrace
