#include "crowd/StickPilot.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace platform;

namespace {

// A hash of every object's name and world placement, in hierarchy order.
std::uint64_t Fingerprint(const World& world) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    std::function<void(const Transform&)> walk = [&](const Transform& t) {
        const std::string& name = t.sceneObject().name;
        mix(name.data(), name.size());
        const Vector3 p = t.position();
        const Quaternion q = t.rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        for (const Transform* c : t.children()) walk(*c);
    };
    for (const Transform* r : world.roots()) walk(*r);
    return h;
}

std::uint64_t PlayRace(std::uint64_t seed) {
    GameTestWorld w;
    World& world = w.world;
    world.random.SetSeed(seed);
    EXPECT_TRUE(world.Module<SceneLoader>().LoadScene("race1"));
    StickPilot::EngageAll(world);
    Tovrin::Game::GameUIController::Instance()->StartGame();
    world.Run(8.0f, 1.0f / 60.0f);
    return Fingerprint(world);
}

}  // namespace

// A seed and a list of frame times replay a race exactly: the same seed twice gives the same
// placement of every object, bodies, agents and tweens included.
TEST(Determinism, TheSameSeedReplaysARaceExactly) {
    const std::uint64_t a = PlayRace(5);
    const std::uint64_t b = PlayRace(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, PlayRace(6)) << "the seed reaches the race";
}
