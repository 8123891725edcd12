#include "platform/bt/AudioEmitter.h"
#include "platform/bt/Movement.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr int kStickman = 9;
constexpr std::uint32_t kStickmen = 1u << kStickman;

class SenseTest : public ::testing::Test {
protected:
    SceneObject& Target(const char* name, Vector3 at, int layer = kStickman) {
        auto& o = world.CreateObject(name);
        o.layer = layer;
        o.transform().SetPosition(at);
        o.AddComponent<SphereCollider>()->radius = 0.4f;
        return o;
    }
    SceneObject& Viewer() {
        auto& o = world.CreateObject("Rival");
        o.layer = kStickman;  // its own collider is on the searched layer too, and must not count
        o.AddComponent<SphereCollider>()->radius = 0.5f;
        return o;
    }
    World world;
};

}  // namespace

TEST_F(SenseTest, SightPicksTheSmallestAngleAndNotWhatIsHidden) {
    SceneObject& viewer = Viewer();
    Target("Wide", {3, 0, 10});                        // 16.7 degrees
    SceneObject& ahead = Target("Ahead", {0, 0, 10});  // 0 degrees, behind the wall
    Target("Aside", {8, 0, 6});                        // 53 degrees: outside a 60 degree cone
    Target("Behind", {0, 0, -4});
    Target("Far", {0.2f, 0, 40});  // beyond the view distance
    Target("Hidden", {0.5f, 0, 9}).SetActive(false);
    Target("OtherLayer", {-1.0f, 0, 9}, 0);  // 6 degrees, but not a stickman
    auto& wall = world.CreateObject("Wall");
    wall.transform().SetPosition({0, 0, 5});
    wall.AddComponent<BoxCollider>()->size = {2, 3, 0.5f};
    world.Run(0.1f);  // queries see colliders once a physics step has run

    const auto seen = [&] {
        return movement::WithinSight(viewer.transform(), {0, 0.5f, 0}, 60, 30, kStickmen);
    };
    ASSERT_NE(seen(), nullptr);
    EXPECT_EQ(seen()->name, "Wide");

    world.Destroy(wall);
    world.Run(0.1f);
    EXPECT_EQ(seen(), &ahead);

    // Turned away, it sees only what is in front of it then.
    viewer.transform().SetEulerAngles({0, 180, 0});
    EXPECT_EQ(seen()->name, "Behind");
    EXPECT_EQ(movement::WithinSight(viewer.transform(), {0, 0.5f, 0}, 60, 3, kStickmen), nullptr);
}

TEST_F(SenseTest, HearingPicksTheLoudestAboveTheThreshold) {
    SceneObject& listener = Viewer();
    const auto emitter = [&](const char* name, Vector3 at, float volume, bool playing,
                             int layer = kStickman) {
        auto* e = Target(name, at, layer).AddComponent<AudioEmitter>();
        e->volume = volume;
        e->isPlaying = playing;
        e->maxDistance = 20;
        return e;
    };
    emitter("Quiet", {0, 0, 2}, 0.02f, true);  // close but below the threshold
    emitter("Near", {0, 0, 6}, 0.5f, true);    // 0.35 at the ear
    emitter("Loud", {0, 0, -10}, 1.0f, true);  // 0.5, behind: hearing needs no line of sight
    emitter("Silent", {1, 0, 1}, 1.0f, false);
    emitter("Elsewhere", {-1, 0, 1}, 1.0f, true, 0);
    emitter("OutOfRange", {0, 0, 19}, 1.0f, true);
    const auto heard = [&](float radius) {
        return movement::WithinHearingRange(listener.transform(), {0, 0, 0}, radius, 0.03f, kStickmen);
    };
    ASSERT_NE(heard(15), nullptr);
    EXPECT_EQ(heard(15)->name, "Loud");
    EXPECT_EQ(heard(8)->name, "Near");
    EXPECT_EQ(heard(1), nullptr);
}
