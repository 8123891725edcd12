// The game's program with its developer tools: --profile, --overlay and --debug-views.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "tests/app/GameProcess.h"

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace gameprocess;

namespace {

// Returns the picture as three bytes per pixel, row by row, and sets w and h. The pixels are
// copied so that the loader's buffer can be freed here and the caller owns a plain vector; an
// empty one means the file could not be read.
std::vector<unsigned char> ReadRgb(const std::filesystem::path& file, int& w, int& h) {
    int channels = 0;
    unsigned char* p = stbi_load(file.string().c_str(), &w, &h, &channels, 3);
    if (!p) return {};
    std::vector<unsigned char> out(p, p + w * h * 3);
    stbi_image_free(p);
    return out;
}

}  // namespace

TEST(DevToolsRun, ProfilePutsTheStepFiguresInTheSummary) {
    const auto profiled = Scratch("profiled.json"), plain = Scratch("plain.json");
    const Result r =
        RunGame("--headless --scene race1 --autoplay --seconds 2 --profile --summary " + profiled.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto s = ReadJson(profiled);
    ASSERT_TRUE(s.contains("profile")) << s.dump(1);
    const auto& p = s["profile"];
    // Equal counts show that the profile covers the whole run, with no frame left out.
    EXPECT_EQ(p["frames"], s["frames"]);
    EXPECT_GT(p["frameMeanMs"].get<double>(), 0);
    // The slashes spell out the nesting of the steps, but each name is one flat key: contains()
    // with a string looks it up literally and not as a path.
    for (const char* step : {"input", "physics", "physics/physics step", "physics/physics step/PhysicsWorld",
                             "physics/physics step/PhysicsWorld/Bullet", "frame", "late frame"}) {
        ASSERT_TRUE(p["steps"].contains(step)) << step << "\n" << p["steps"].dump(1);
        // A mean can never exceed its maximum, so this holds on a machine of any speed, where
        // fixed times would not.
        EXPECT_GE(p["steps"][step]["maxMs"].get<double>(), p["steps"][step]["meanMs"].get<double>()) << step;
    }
    // Without the flag the summary has no profile, and the race is the same.
    ASSERT_EQ(RunGame("--headless --scene race1 --autoplay --seconds 2 --summary " + plain.string()).exitCode,
              0);
    const auto q = ReadJson(plain);
    EXPECT_FALSE(q.contains("profile"));
    // Equal races show that measuring the steps does not disturb the simulation.
    EXPECT_EQ(q["race"], s["race"]);
}

TEST(DevToolsRun, TheOverlayIsDrawnOnAHeadlessPictureOnlyWhenAskedAndChangesNothingElse) {
    const auto with = Scratch("with.png"), without = Scratch("without.png");
    const auto withSummary = Scratch("with.json"), withoutSummary = Scratch("without.json");
    const Result a =
        RunGame("--headless --scene demo --seconds 1 --overlay --debug-views colliders,grid --screenshot " +
                with.string() + " --summary " + withSummary.string());
    ASSERT_EQ(a.exitCode, 0) << a.output;
    const Result b = RunGame("--headless --scene demo --seconds 1 --screenshot " + without.string() +
                             " --summary " + withoutSummary.string());
    ASSERT_EQ(b.exitCode, 0) << b.output;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto p1 = ReadRgb(with, w1, h1), p2 = ReadRgb(without, w2, h2);
    ASSERT_FALSE(p1.empty());
    // The loop uses one index for both pictures, so their sizes must match first.
    ASSERT_EQ(p1.size(), p2.size());
    // The scene tree's panel covers the top-left corner.
    int differ = 0, total = 0;
    // Every third pixel of the corner is compared: 57 rows of 64 make 3648 samples, of which more
    // than 2736 must differ. `total` is counted in the inner loop's step.
    for (int y = 30; y < 200; y += 3)
        for (int x = 10; x < 200; x += 3, ++total) {
            // Three bytes per pixel: in a picture 540 wide, x = 10, y = 30 starts at (30 * 540 +
            // 10) * 3 = 48630.
            const std::size_t i = static_cast<std::size_t>(y * w1 + x) * 3;
            // The comparison adds 0 or 1, so a pixel counts once however many of its channels
            // differ.
            differ += p1[i] != p2[i] || p1[i + 1] != p2[i + 1] || p1[i + 2] != p2[i + 2];
        }
    EXPECT_GT(differ, total * 3 / 4) << differ << " of " << total << " pixels changed";
    EXPECT_EQ(ReadJson(withSummary)["demo"], ReadJson(withoutSummary)["demo"]);
}

TEST(DevToolsRun, DebugViewsAreTakenByNameAndAnUnknownOneIsRefused) {
    const Result ok =
        RunGame("--headless --scene demo --seconds 0.1 --debug-views colliders,navigation,grid,lines");
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    // The list starts with a valid name on purpose: one unknown entry is enough to refuse all of
    // it.
    const Result r = RunGame("--headless --scene demo --seconds 1 --debug-views colliders,sparkles");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("sparkles"), std::string::npos) << r.output;
}
