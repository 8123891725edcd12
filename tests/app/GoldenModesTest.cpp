// The game's two other modes, autoplayed from a fixed seed to their result, must end in exactly
// the state recorded here: every object's placement and active flag and the frame count. When a
// change of behaviour is meant, read the new value from the message and update it on purpose.
#include "controllers/DeckArena.h"
#include "controllers/DeckPilot.h"
#include "formation/RunnerPilot.h"
#include "game/RunnerFrame.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace platform;

namespace {

std::uint64_t Fingerprint(const World& world) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    std::function<void(const Transform&)> walk = [&](const Transform& t) {
        const SceneObject& o = t.sceneObject();
        mix(o.name.data(), o.name.size());
        const bool active = o.activeSelf();
        mix(&active, sizeof active);
        const Vector3 p = t.position(), s = t.localScale();
        const Quaternion q = t.rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        mix(&s, sizeof s);
        for (const Transform* c : t.children()) walk(*c);
    };
    for (const Transform* r : world.roots()) walk(*r);
    mix(&world.time.frameCount, sizeof world.time.frameCount);
    return h;
}

struct Golden {
    const char* scene;
    std::uint64_t hash;
};

class GoldenMode : public testing::TestWithParam<Golden> {};

// Plays the scene's mode with its pilots until its result has shown for 1.5 s (at most 120 s).
bool PlayToTheResult(World& world) {
    const bool runner = RunnerPilot::EngageAll(world) > 0;
    if (!runner) {
        Tovrin::DeckPilot::EngageAll(world);
        if (auto* arena = Tovrin::DeckArena::Find(world)) arena->StartRound();
    }
    double doneAt = -1;
    for (int frame = 0; frame < 60 * 120; ++frame) {
        world.Tick(1.0f / 60.0f);
        const auto* frameOfRunner = world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
        const auto* arena = Tovrin::DeckArena::Find(world);
        const bool done = runner ? frameOfRunner && frameOfRunner->decided() : arena && arena->finished();
        if (done && doneAt < 0) doneAt = world.time.time;
        if (doneAt >= 0 && world.time.time > doneAt + 1.5) return true;
    }
    return false;
}

}  // namespace

TEST_P(GoldenMode, EndsInTheRecordedState) {
    Resources::SetRoot(CROWD_ASSETS_DIR);
    ASSERT_TRUE(LoadGlobalProjectSettings());
    const Golden& g = GetParam();
    World world(ProjectSettings::Global());
    world.random.SetSeed(1);
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene(g.scene));
    ASSERT_TRUE(PlayToTheResult(world)) << g.scene << ": no result in 120 s";
    const std::uint64_t hash = Fingerprint(world);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, g.hash) << g.scene << " now ends in " << hex << " after " << world.time.frameCount
                            << " frames";
}

INSTANTIATE_TEST_SUITE_P(OtherModes, GoldenMode,
                         testing::Values(Golden{"runner1", 0xa6b5350214702015ull},
                                         Golden{"deck_arena", 0x4e6a1fd34756b4c1ull}),
                         [](const testing::TestParamInfo<Golden>& info) {
                             return std::string(info.param.scene);
                         });
