#pragma once
// The one world the game's tests build on: the game's project settings (tags, layers, collision
// matrix, build order) loaded from the assets folder once per test program, a world made with
// them, helpers that place a floor, boxes, the game's own templates and a leader with its crowd,
// fixed-step running, scripted pointer and stick input, and a recorder of events and log lines.
//
//   struct PadStage : GameTestWorld {
//       PadStage() { Floor(); leader = &Leader(0, {0, 0, 0}, nullptr); Run(0.05f); AddFollowers(*leader, 3);
//       }
//   };
//
// Everything here is header-only: it is compiled into each test program, beside GoogleTest.

#include "crowd/CollectorArea.h"
#include "crowd/Goods.h"
#include "crowd/Grab.h"
#include "crowd/NavMeshPuppet.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/ui/OnScreenStick.h"
#include "platform/ui/RectTransform.h"

#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

class GameTestWorld {
public:
    /// The game's project settings (assets/project.json), loaded once per test program; they are
    /// also the settings every world made afterwards starts with.
    static const platform::ProjectSettings& Project() {
        static const bool loaded = [] {
            platform::Resources::SetRoot(CROWD_ASSETS_DIR);
            const bool ok = platform::LoadGlobalProjectSettings();
            EXPECT_TRUE(ok) << "cannot load " << CROWD_ASSETS_DIR << "/project.json";
            return ok;
        }();
        (void)loaded;
        return platform::ProjectSettings::Global();
    }

    /// Every log line written while the world lives (declared before it: it hears the world's
    /// start and its end).
    platform::LogCapture log;
    /// Names pushed by Record, and whatever a test pushes itself, in order (outlives the world,
    /// whose last moments may still raise events).
    std::vector<std::string> events;
    platform::World world{Project()};

    GameTestWorld() = default;
    GameTestWorld(const GameTestWorld&) = delete;
    GameTestWorld& operator=(const GameTestWorld&) = delete;
    virtual ~GameTestWorld() = default;

    // ---- running ----------------------------------------------------------------------------

    static constexpr float kFrame = 1.0f / 60.0f;
    /// One frame of `seconds`.
    void Step(float seconds = kFrame) { world.Tick(seconds); }
    /// Frames of `step` seconds until `seconds` of game time have passed.
    void Run(float seconds, float step = kFrame) { world.Run(seconds, step); }
    /// Runs frames until `done` holds or `seconds` have passed; whether it held.
    template <class F>
    bool RunUntil(F done, float seconds) {
        for (float t = 0; t < seconds; t += kFrame) {
            if (done()) return true;
            world.Tick(kFrame);
        }
        return done();
    }

    // ---- recording --------------------------------------------------------------------------

    /// Pushes `name` to `events` at each raise of `event`.
    void Record(platform::Event<>& event, std::string name) {
        event.Subscribe(this, [this, name] { events.push_back(name); });
    }
    /// Recorded events that start with `prefix`.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    // ---- tween paths ------------------------------------------------------------------------

    /// One value a tween drives: it leaves `from` `delay` seconds after the watch starts and
    /// reaches `to` `seconds` later along `ease`; `hop` adds a jump arc of that height on top
    /// (4 · hop · u · (1 − u) for the linear progress u), as a jump does to the height.
    struct TweenPath {
        std::string what;
        std::function<float()> read;
        float from = 0, to = 0;
        float delay = 0, seconds = 0;
        platform::Ease ease = platform::Ease::OutQuad;
        float hop = 0;
        float tolerance = 2e-3f;
    };
    /// Runs frames for `seconds` and checks every path at every frame, its time counted from the
    /// world's clock now: call it right after the call that made the tweens (between frames) or
    /// right after the frame that made them. One failure is reported per path.
    void ExpectPaths(const std::vector<TweenPath>& paths, float seconds) {
        const double start = world.time.time;
        std::vector<bool> failed(paths.size(), false);
        while (world.time.time - start < static_cast<double>(seconds) - 1e-6) {
            world.Tick(kFrame);
            const float t = static_cast<float>(world.time.time - start);
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const TweenPath& p = paths[i];
                if (failed[i]) continue;
                const float u = p.seconds > 0 ? std::clamp((t - p.delay) / p.seconds, 0.0f, 1.0f) : 1.0f;
                const float want =
                    p.from + (p.to - p.from) * platform::EaseValue(p.ease, u) + p.hop * 4 * u * (1 - u);
                const float got = p.read();
                if (std::abs(got - want) > p.tolerance) {
                    failed[i] = true;
                    ADD_FAILURE() << p.what << " at " << t << " s: " << got << ", expected " << want;
                }
            }
        }
    }
    /// An angle in degrees brought into [lo, lo + 360).
    static float Degrees(float angle, float lo = -180) {
        float a = std::fmod(angle - lo, 360.0f);
        if (a < 0) a += 360;
        return a + lo;
    }

    // ---- scripted input (screen pixels, y up), applied at the next frame ----------------------

    void Pointer(platform::PointerPhase phase, platform::Vector2 at) {
        world.Module<platform::Input>().ScriptPointer(phase, at, world.time.unscaledTime);
    }
    /// The finger on the on-screen stick, `offset` pixels from its ring's centre as laid out by
    /// the last frame (press with Down at {0, 0}, steer with Move, lift with Up).
    void StickPointer(platform::OnScreenStick& stick, platform::PointerPhase phase,
                      platform::Vector2 offset) {
        platform::RectTransform* ring = stick.background.Get();
        if (!ring) ring = stick.GetComponent<platform::RectTransform>();
        EXPECT_NE(ring, nullptr) << stick.DebugName() << " has no rectangle to press";
        const platform::Vector2 centre = ring ? ring->screenRect().center() : platform::Vector2(0, 0);
        Pointer(phase, centre + offset);
    }

    // ---- placing things -----------------------------------------------------------------------

    /// A solid ground on the "Ground" layer whose top is at y = 0, and a navigation mesh baked
    /// from the level when `withMesh`.
    platform::SceneObject& Floor(bool withMesh = true, platform::Vector3 size = {60, 1, 60}) {
        using namespace platform;
        World::CreationBatch batch(world);
        SceneObject& ground = world.CreateObject("Ground");
        ground.layer = world.project.NameToLayer("Ground");
        ground.transform().SetPosition({0, -size.y / 2, 0});
        ground.AddComponent<BoxCollider>()->size = size;
        if (withMesh) world.CreateObject("NavMesh").AddComponent<NavMesh>();
        return ground;
    }
    /// A box of `size` centred at `at`; a trigger volume when `trigger`.
    platform::BoxCollider& Box(const std::string& name, platform::Vector3 at, platform::Vector3 size,
                               bool trigger = false) {
        platform::SceneObject& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        auto* box = o.AddComponent<platform::BoxCollider>();
        box->isTrigger = trigger;
        box->size = size;
        return *box;
    }

    static std::shared_ptr<platform::ObjectTemplate> Template(const std::string& path) {
        auto t = platform::Resources::Load<platform::ObjectTemplate>(path);
        EXPECT_NE(t, nullptr) << path;
        return t;
    }
    /// An instance of the template at `path` placed at `at`.
    platform::SceneObject& Spawn(const std::string& path, const platform::Vector3& at) {
        platform::SceneObject* o = world.Instantiate(*Template(path), at, platform::math::Identity());
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }

    /// A stickman of `team` standing at `at`.
    StickManController& Stickman(int team, const platform::Vector3& at) {
        platform::SceneObject& root = Spawn("templates/Stickman" + std::to_string(team), at);
        auto* stickman = root.GetComponentInChildren<StickManController>();
        EXPECT_NE(stickman, nullptr);
        return *stickman;
    }
    /// A free good of `value` at `at`.
    platform::SceneObject& Good(const platform::Vector3& at, int value = 20) {
        platform::SceneObject& good = Spawn("templates/Goods_Common", at);
        good.GetComponent<Goods>()->value = value;
        return good;
    }
    CollectorArea& Car(int team, const platform::Vector3& at) {
        return *Spawn("templates/Car" + std::to_string(team), at).GetComponent<CollectorArea>();
    }

    /// A leader of `team` (tag "Player", a body on the "Leader" layer) with its car.
    PlayerSignController& Leader(int team, const platform::Vector3& at, CollectorArea* car) {
        using namespace platform;
        World::CreationBatch batch(world);
        SceneObject& o = world.CreateObject("Leader" + std::to_string(team));
        o.tag = "Player";
        o.layer = world.project.NameToLayer("Leader");
        o.transform().SetPosition(at);
        auto* body = o.AddComponent<RigidBody>();
        body->useGravity = false;
        body->constraints = FreezeAxes::Rotation | FreezeAxes::PositionY;
        auto* shape = o.AddComponent<CapsuleCollider>();
        shape->radius = 0.3f;
        shape->height = 1.6f;
        shape->center = {0, 0.8f, 0};
        auto* leader = o.AddComponent<PlayerSignController>();
        leader->queueIndex = team;
        leader->prefeb = Template("templates/Stickman" + std::to_string(team));
        leader->createEfk = Template("templates/SpawnPuff");
        leader->reswqnPoint = Ref<Transform>(o.transform());
        if (car) leader->car = Ref<Transform>(car->transform());
        return *leader;
    }
    /// Grows a started leader's crowd by `n`, each follower spawned the way the game spawns one.
    static void AddFollowers(PlayerSignController& leader, int n) {
        for (int i = 0; i < n; ++i) leader.AddOneFollower();
    }
};

/// The hands of a stickman, left then right.
inline Grab& Hand(StickManController& s, int i) { return *s.grabLimbs.at(i); }
