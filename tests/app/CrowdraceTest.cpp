// Runs the built game the way scripts/run and CI do, and looks at what it leaves behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "tests/app/GameProcess.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace gameprocess;

// The game runs as a child process to its end, and the test then judges it by its exit code, its
// output and the two files it was asked to write.
TEST(Crowdrace, HeadlessRunWritesARealScreenshotAndSummary) {
    const auto shot = Scratch("shot.png");
    const auto summary = Scratch("summary.json");
    const Result r = RunGame("--headless --scene demo --seconds 1 --screenshot " + shot.string() +
                             " --summary " + summary.string());
    // An ASSERT, because the checks below read files that a failed run may not have written; the
    // game's own output is printed as the reason.
    ASSERT_EQ(r.exitCode, 0) << r.output;

    int w = 0, h = 0, channels = 0;
    // The last argument makes stb convert to RGB, so each pixel takes three bytes below whatever
    // the PNG holds; `channels` still receives the file's own count.
    unsigned char* pixels = stbi_load(shot.string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no PNG at " << shot;
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    std::set<int> colours;
    // About one pixel in a hundred is enough: 518400 / 97 gives 5345 samples. A row of 540 is not
    // a multiple of 97 (the remainder is 55), so the samples shift sideways from row to row
    // instead of testing the same few columns. Each colour is packed into one int, red highest.
    for (int i = 0; i < w * h; i += 97)
        colours.insert(pixels[i * 3] << 16 | pixels[i * 3 + 1] << 8 | pixels[i * 3 + 2]);
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 10u) << "the picture is (nearly) one flat colour";

    std::ifstream in(summary);
    // With `false` as the third argument a parse error throws nothing but gives a discarded value,
    // which the next line turns into a readable failure.
    const auto s = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(s.is_discarded()) << "summary is not JSON";
    EXPECT_EQ(s["scene"], "demo");
    // The headless clock moves in fixed steps of 1/60 s, so one second is exactly 60 frames,
    // however long the machine takes over them. The seconds get a small tolerance because they are
    // compared as floating point.
    EXPECT_EQ(s["frames"], 60);
    EXPECT_NEAR(s["seconds"].get<double>(), 1.0, 1e-3);
    EXPECT_EQ(s["errors"], 0) << r.output;
    EXPECT_EQ(s["screenshot"]["written"], true);
    EXPECT_GT(s["render"]["drawCalls"].get<int>(), 0);
    EXPECT_GT(s["demo"]["crateTurns"].get<int>(), 0);
}

// Two processes get the same seed and length and must agree on the whole `demo` block. The other
// blocks are not compared with each other.
TEST(Crowdrace, SameSeedSameRun) {
    const auto a = Scratch("a.json"), b = Scratch("b.json");
    ASSERT_EQ(RunGame("--headless --scene demo --seconds 2 --seed 7 --summary " + a.string()).exitCode, 0);
    ASSERT_EQ(RunGame("--headless --scene demo --seconds 2 --seed 7 --summary " + b.string()).exitCode, 0);
    std::ifstream ia(a), ib(b);
    // Parsed without the no-throw flag: broken JSON throws here, and gtest reports the exception
    // as this test's failure.
    const auto ja = nlohmann::json::parse(ia), jb = nlohmann::json::parse(ib);
    EXPECT_EQ(ja["demo"], jb["demo"]);
    EXPECT_EQ(ja["frames"], 120);
    // The demo's platform pieces did their work: boxes dropped from up to 9 m lie low, the
    // courier walked off its start.
    EXPECT_LT(ja["demo"]["droppedBoxes"]["highest"].get<double>(), 2.5);
    EXPECT_GT(ja["demo"]["courier"]["position"][2].get<double>(), 1.0);
}

// A headless race can end right after a sound cue, for a picture of that moment.
TEST(Crowdrace, UntilCueEndsTheRunAMomentAfterTheCueFirstPlays) {
    const auto summary = Scratch("cue.json");
    // No --seconds is given, so it is the cue that has to end the run. --autoplay matters: without
    // it nobody presses Start in a headless race.
    const Result r =
        RunGame("--headless --scene race1 --autoplay --until-cue start --summary " + summary.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(summary);
    const auto s = nlohmann::json::parse(in);
    // The race starts at the first frames; the run ends 0.15 s later, long before its result.
    EXPECT_GT(s["seconds"].get<double>(), 0.15);
    EXPECT_LT(s["seconds"].get<double>(), 0.5);
    EXPECT_EQ(s["race"]["winner"], "undecided");
}

// --press presses an on-screen button before the last frame: the pause button freezes the race
// (no game time passes while its screen settles); a button that is not on the screen is a failure
// that says so.
TEST(Crowdrace, PressPressesAButtonOnTheScreenBeforeTheLastFrame) {
    const auto summary = Scratch("press.json");
    // The summary's seconds are game time. One second is 60 frames, and the bound of 1.05 leaves
    // room for two more; if the clock kept going while the pause screen settles, a third extra
    // frame would already reach it.
    const Result paused = RunGame(
        "--headless --scene race1 --autoplay --seconds 1 --press PauseButton --summary " + summary.string());
    ASSERT_EQ(paused.exitCode, 0) << paused.output;
    std::ifstream in(summary);
    const auto s = nlohmann::json::parse(in);
    EXPECT_LT(s["seconds"].get<double>(), 1.05) << "the pause stopped the race's clock";
    // The exit code is 1 and not the 2 of a usage error: the option itself is well formed, and
    // whether the button exists shows only with the scene on the screen.
    const Result missing = RunGame("--headless --scene race1 --autoplay --seconds 0.5 --press StartButton");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("--press StartButton: no button of that name on the screen"),
              std::string::npos)
        << missing.output;
}

// Each row is a command line to refuse and a piece of text its message has to contain, so a
// refusal that blames the wrong option or value fails as well.
TEST(Crowdrace, UsageErrorsExitWithTwoAndNameWhatIsWrong) {
    struct Case {
        const char* args;
        const char* mentions;
    };
    // The less obvious rows: `nan` and `inf` are text that the standard number parsers accept, so
    // they need a refusal of their own. 18446744073709551616 is 2^64, one more than a 64-bit seed
    // can hold, and 7x starts with a valid number. /tmp exists but is a folder, not a file to
    // write. For a path two missing folders deep, the message names the file's direct parent.
    const Case cases[] = {
        {"--headless --frobnicate", "frobnicate"},
        {"--headless --seconds abc", "seconds"},
        {"--headless --seconds -1", "seconds"},
        {"--headless --seconds nan", "seconds"},
        {"--headless --seconds inf", "seconds"},
        {"--headless --seed many", "seed"},
        {"--headless --seed -5", "-5"},
        {"--headless --seed 18446744073709551616", "18446744073709551616"},
        {"--headless --seed 7x", "7x"},
        {"--headless --scene nowhere", "nowhere"},
        {"--headless --screenshot", "screenshot"},
        {"--headless --screenshot /nonexistent-folder/shot.png", "/nonexistent-folder"},
        {"--headless --summary /nonexistent-folder/deeper/s.json", "/nonexistent-folder/deeper"},
        {"--headless --summary /tmp", "folder"},
        {"--headless --until-cue hum", "hum"},
        {"--headless --until-cue ../scenes/race1", "race1"},
        {"--headless --screenshot /tmp/shot.bmp", ".png, .jpg or .jpeg"},
        {"--headless --screenshot /tmp/shot", ".png, .jpg or .jpeg"},
    };
    for (const Case& c : cases) {
        const Result r = RunGame(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
    }
    // Checked after the whole table, so it covers both the screenshot row and the summary row that
    // point into this folder.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder")) << "a missing output folder was created";
}

TEST(Crowdrace, HelpStatesTheExitCodesAndTheLargestSeedIsTaken) {
    const Result help = RunGame("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Exit codes"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("2 a usage error"), std::string::npos) << help.output;
    // 2^64 - 1, the neighbour of the value refused in the usage table: together the two pin the
    // upper end of the seed's range. The run is kept to 0.05 s, three frames, since only the
    // acceptance matters.
    const Result top = RunGame("--headless --scene demo --seconds 0.05 --seed 18446744073709551615");
    EXPECT_EQ(top.exitCode, 0) << top.output;
}

TEST(Crowdrace, RuntimeFailuresExitWithOne) {
    // The folder exists but nothing can be written there.
    const Result unwritable = RunGame("--headless --scene demo --seconds 0.05 --summary /proc/summary.json");
    // A missing output folder is a usage error with code 2; here the folder is there and the write
    // itself fails, which counts as a failure of the run, code 1.
    EXPECT_EQ(unwritable.exitCode, 1) << unwritable.output;
    EXPECT_NE(unwritable.output.find("/proc/summary.json"), std::string::npos) << unwritable.output;
    // A cue that never plays in the run is said and fails it: the picture was not of that moment.
    const Result silent = RunGame("--headless --scene race1 --seconds 1 --until-cue win");
    // `win` is a cue the game knows, or the code would be 2 as for `hum` in the usage table. It
    // stays silent because nobody starts this race within its one second.
    EXPECT_EQ(silent.exitCode, 1) << silent.output;
    EXPECT_NE(silent.output.find("--until-cue win: the cue never played"), std::string::npos)
        << silent.output;
}

// The README's example: the first punch of race1 (seed 2).
TEST(Crowdrace, UntilCueOfTheReadmeHearsItsPunch) {
    // No --seconds here: the run is expected to end with the punch itself, so a changed race in
    // which no punch is heard fails both checks below.
    const Result r = RunGame("--headless --scene race1 --seed 2 --autoplay --until-cue punch");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("never played"), std::string::npos) << r.output;
}

// A JPEG name gets JPEG data, a PNG name PNG data; an object to inspect that is not there is said.
TEST(Crowdrace, ScreenshotsAreWrittenAsTheirNamesSayAndAMissingInspectedObjectIsReported) {
    // The upper-case ending is deliberate: the format has to be chosen without regard to case.
    const auto jpeg = Scratch("shot.JPG");
    // An object missing for --inspect is reported but leaves the exit code at 0, unlike a missing
    // button for --press, which fails the run.
    const Result r =
        RunGame("--headless --scene race1 --seconds 0.2 --inspect Nobody --screenshot " + jpeg.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("--inspect: no object named 'Nobody'"), std::string::npos) << r.output;
    std::ifstream in(jpeg, std::ios::binary);
    // FF D8 FF opens every JPEG file. The bytes are read directly because stb recognises a format
    // by content and not by name: stbi_load below would load PNG data under this name without
    // complaint.
    unsigned char magic[3] = {};
    in.read(reinterpret_cast<char*>(magic), 3);
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_EQ(magic[2], 0xFF);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(jpeg.string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    std::set<int> colours;
    for (int i = 0; i < w * h; i += 7)
        colours.insert(pixels[3 * i] << 16 | pixels[3 * i + 1] << 8 | pixels[3 * i + 2]);
    stbi_image_free(pixels);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    EXPECT_GT(colours.size(), 50u) << "the menu's render looks flat";
}

// Each shipped scene's summary carries the block of its own mode and no other.
TEST(Crowdrace, EachShippedScenesSummaryHasItsModesBlockAlone) {
    // The scenes come from the project file, so one added to `buildScenes` is tested here without
    // touching the test.
    const auto project = ReadJson(CROWD_ASSETS_DIR "/project.json");
    ASSERT_FALSE(project.is_discarded());
    for (const auto& name : project["buildScenes"]) {
        const std::string scene = name.get<std::string>();
        const auto file = ReadJson(std::string(CROWD_ASSETS_DIR "/scenes/") + scene + ".json");
        ASSERT_TRUE(file.contains("mode")) << scene;
        // What the summary should hold is read from the scene's own file, not from a table kept in
        // the test.
        const std::string mode = file["mode"].get<std::string>();
        const auto summary = Scratch(scene + ".json");
        const Result r =
            RunGame("--headless --autoplay --seconds 2 --scene " + scene + " --summary " + summary.string());
        ASSERT_EQ(r.exitCode, 0) << scene << "\n" << r.output;
        const auto s = ReadJson(summary);
        // The block names are the mode names, so presence has to equal the match: in a `runner`
        // scene, `runner` must be there while `race` and `arena` must not.
        for (const char* block : {"race", "runner", "arena"})
            EXPECT_EQ(s.contains(block), mode == block) << scene << ": " << block << " in " << s.dump();
        EXPECT_EQ(s[mode]["result"], "undecided") << scene << ": two seconds decide nothing";
    }
}

// A scene whose mode has nothing to decide with: one error line, the result "undecided" with the
// reason in the mode's block, and exit code 1, at once rather than at the end of a long run.
TEST(Crowdrace, AModeThatCannotComeToAResultSaysWhyAndExitsWithOne) {
    const auto assets = ScratchDir() / "undecidable";
    std::filesystem::create_directories(assets / "scenes");
    // A repeated run finds the folder of the previous one; without overwrite_existing, copy_file
    // would throw on the file already there.
    std::filesystem::copy_file(CROWD_ASSETS_DIR "/project.json", assets / "project.json",
                               std::filesystem::copy_options::overwrite_existing);
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the game starts and reads it.
    std::ofstream(assets / "scenes" / "empty_arena.json") << R"({"mode": "arena", "objects": []})";
    const auto summary = Scratch("undecidable.json");
    // No --seconds, so nothing but the mode's own verdict can end the run this early; the frame
    // count below holds it to that.
    const Result r = RunGame("--headless --autoplay --assets " + assets.string() +
                             " --scene empty_arena --summary " + summary.string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the arena cannot come to a result: its DeckArena is gone"), std::string::npos)
        << r.output;
    const auto s = ReadJson(summary);
    EXPECT_LT(s["frames"].get<int>(), 5) << "it stops at once";
    EXPECT_EQ(s["arena"]["result"], "undecided");
    EXPECT_NE(s["arena"]["reason"].get<std::string>().find("DeckArena is gone"), std::string::npos);
}

TEST(Crowdrace, WithoutADisplayTheWindowedGameSaysSoAndStopsAtOnce) {
    // No --seconds: a game that fell back to an invisible window would run until the timeout.
    const Result r = RunGame(
        "", "", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 timeout 20");
    // The third argument above holds words for the `env` command: the -u options remove the
    // variables through which a display or a video driver could be found. `timeout` exits with 124
    // when it has to stop a program, so a game that hangs cannot pass for one that gave up with 1.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST(Crowdrace, AHeadlessRaceWithoutAutoplaySaysNobodyPressesStartAndKeepsItsSeconds) {
    const auto summary = Scratch("menu.json");
    const Result r = RunGame("--headless --scene race1 --summary " + summary.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("nobody will press Start"), std::string::npos) << r.output;
    std::ifstream in(summary);
    const auto s = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(s.is_discarded());
    // 300 frames at 60 a second are 5 s; the race's limit of 300 s would be 18000 frames.
    EXPECT_EQ(s["frames"], 300) << "the default 5 s, not the race's 300 s limit";
}

TEST(Crowdrace, ADebugScreenshotRunIsLeakCheckedAndExitsCleanly) {
    // Leak checking on (in sanitized builds): the GL driver's own start-up memory is not ours.
    const auto shot = Scratch("leakcheck.png");
    const Result r = RunGame("--headless --scene demo --seconds 0.05 --screenshot " + shot.string(), "",
                             "ASAN_OPTIONS=detect_leaks=1");
    // LeakSanitizer ends a leaking process with a non-zero code and puts its name in the report,
    // so the exit code and the text are both checked. A build without sanitizers ignores
    // ASAN_OPTIONS.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("LeakSanitizer"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(Crowdrace, PlaysTheSameRaceFromAnyWorkingFolder) {
    // The assets are found from where the executable is, never from the working folder.
    const auto elsewhere = ScratchDir() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const auto fromRoot = Scratch("from_root.json"), fromElsewhere = Scratch("from_elsewhere.json");
    // No --scene: both runs play the default scene, so finding that default must not depend on the
    // working folder either.
    const std::string race = "--headless --autoplay --seconds 30 --summary ";
    // The second argument is put in front of the command in the shell, so the `cd` applies to that
    // one run and not to the test process.
    const Result a = RunGame(race + fromRoot.string(), "cd " CROWD_SOURCE_DIR " &&");
    const Result b = RunGame(race + fromElsewhere.string(), "cd " + elsewhere.string() + " &&");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    const auto ja = ReadJson(fromRoot), jb = ReadJson(fromElsewhere);
    ASSERT_FALSE(ja.is_discarded() || jb.is_discarded());
    EXPECT_EQ(jb["errors"], 0) << b.output;
    EXPECT_EQ(jb["warnings"], 0) << b.output;
    EXPECT_EQ(ja["race"], jb["race"]);
    // The rival's tree ran: its crowd left the line and brought goods to its car.
    EXPECT_GT(jb["race"]["rivalTotal"].get<int>(), 0);
}

TEST(Crowdrace, AnInstalledCopyPlaysWithTheAssetsInstalledBesideIt) {
    namespace fs = std::filesystem;
    const fs::path prefix = ScratchDir() / "installed";
    // An installation left by a failed run would still hold installed_only.json, and the copy_file
    // below throws when its target exists.
    fs::remove_all(prefix);
    // Installs from the build folder this test belongs to, which therefore has to be built
    // completely first.
    const Result install =
        RunProgram(std::string(CROWD_CMAKE) + " --install " CROWD_BINARY_DIR " --prefix " + prefix.string());
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const fs::path game = prefix / "bin" / "crowdrace";
    const fs::path assets = prefix / "share" / "crowdrace" / "assets";
    ASSERT_TRUE(fs::is_regular_file(game));
    ASSERT_TRUE(fs::is_regular_file(assets / "project.json"));
    // A scene only the installed assets hold: found, so the copy reads its own assets.
    fs::copy_file(assets / "scenes" / "race1.json", assets / "scenes" / "installed_only.json");
    const auto summary = Scratch("installed.json");
    // Started from `/` with the installed program in place of the built one, so neither the
    // working folder nor the build's own executable can lead it to the assets.
    const Result r =
        RunGame("--headless --autoplay --seconds 3 --scene installed_only --summary " + summary.string(),
                "cd / &&", "ASAN_OPTIONS=detect_leaks=0", game.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto s = ReadJson(summary);
    ASSERT_FALSE(s.is_discarded()) << r.output;
    EXPECT_EQ(s["scene"], "installed_only");
    EXPECT_EQ(s["errors"], 0) << r.output;
    EXPECT_EQ(s["frames"], 180);
    // Reached only when no ASSERT above has failed; otherwise the installed tree stays behind to
    // be looked at.
    fs::remove_all(prefix);
}

// The folder can come from the --assets flag or from the CROWDRACE_ASSETS variable. Both are tried
// from `/`, and a bad folder has to be blamed on whichever of the two gave it.
TEST(Crowdrace, TheAssetsFolderCanBeGivenAndABadOneIsRefused) {
    const auto summary = Scratch("given_assets.json");
    const std::string assets = CROWD_ASSETS_DIR;
    const Result flag =
        RunGame("--headless --seconds 1 --assets " + assets + " --summary " + summary.string(), "cd / &&");
    EXPECT_EQ(flag.exitCode, 0) << flag.output;
    const Result env = RunGame("--headless --seconds 1", "cd / && CROWDRACE_ASSETS=" + assets);
    EXPECT_EQ(env.exitCode, 0) << env.output;

    struct Case {
        const char* prefix;
        const char* args;
        const char* mentions;
    };
    const Case cases[] = {
        {"", "--headless --assets /nonexistent", "--assets: expected an assets folder with a project.json"},
        {"CROWDRACE_ASSETS=/tmp", "--headless", "CROWDRACE_ASSETS: expected an assets folder"},
    };
    for (const Case& c : cases) {
        const Result r = RunGame(c.args, c.prefix);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(Crowdrace, OpensItsWindowWhereThereIsADisplay) {
    // A virtual display stands in for a desktop; the run plays one second in real time, and a
    // sanitized build checks it for leaks as it exits.
    ASSERT_EQ(std::system("command -v xvfb-run > /dev/null"), 0)
        << "xvfb-run is needed (scripts/install-deps)";
    const auto shot = Scratch("window.png");
    const auto summary = Scratch("window.json");
    // `-a` lets xvfb-run pick a free display number, so parallel runs do not collide. The virtual
    // screen is 1280 high, enough for the 960 of the picture. The output is thrown away, which
    // leaves the exit status and the two files as evidence.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=1 xvfb-run -a -s '-screen 0 1024x1280x24' " CROWDRACE_BINARY
        " --seconds 1 --screenshot " +
        shot.string() + " --summary " + summary.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(summary);
    const auto s = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(s.is_discarded());
    EXPECT_EQ(s["mode"], "window");
    EXPECT_EQ(s["render"]["backend"], "window");
    // Real time, unlike the headless runs: how many frames fit into the second depends on the
    // machine, so the bound is far below 60.
    EXPECT_GT(s["render"]["framesDrawn"].get<int>(), 5);
    int w = 0, h = 0, channels = 0;
    // stbi_info reads the size from the header without decoding the pixels, so there is no buffer
    // to free.
    ASSERT_TRUE(stbi_info(shot.string().c_str(), &w, &h, &channels));
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
}

// The short soak: twenty races in one process through Start and "Next level", leak-checked at
// exit in sanitized builds. (bench/soak plays a thousand and prints the memory curve.)
TEST(Crowdrace, TwentyRacesInARowThroughNextLevelEachReachTheirResult) {
    const auto summary = Scratch("soak.json");
    const Result r =
        RunGame("--headless --races 20 --summary " + summary.string(), "", "ASAN_OPTIONS=detect_leaks=1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("LeakSanitizer"), std::string::npos) << r.output;
    std::ifstream in(summary);
    const auto s = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(s.is_discarded());
    // Has to hold before the loop below indexes all twenty entries.
    ASSERT_EQ(s["races"].size(), 20u);
    EXPECT_EQ(s["errors"], 0) << r.output;
    const char* cycle[] = {"race1", "race2", "race3"};
    for (std::size_t i = 0; i < 20; ++i) {
        // The levels wrap around after the third: entry 2 is race3, entry 3 is race1 again, and
        // the last one, 19, is race2 (19 % 3 = 1).
        EXPECT_EQ(s["races"][i]["level"], cycle[i % 3]) << i;
        EXPECT_TRUE(s["races"][i]["decided"].get<bool>()) << i;
    }
}

TEST(Crowdrace, RacesInARowAreAHeadlessRunOfTheirOwn) {
    // In order: --races without --headless, a count of zero, and --races combined with a length or
    // a screenshot, which belong to a single run.
    for (const char* args : {"--races 2", "--headless --races 0", "--headless --races 2 --seconds 3",
                             "--headless --races 2 --screenshot /tmp/x.png"}) {
        const Result r = RunGame(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("races"), std::string::npos) << args << "\n" << r.output;
    }
}

TEST(Crowdrace, TheRunnerPlaysItselfFromTheFirstLipstickToTheFullGrid) {
    const auto shot = Scratch("runner.png");
    const auto summary = Scratch("runner.json");
    const Result r = RunGame("--headless --scene runner1 --autoplay --screenshot " + shot.string() +
                             " --summary " + summary.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(summary);
    const nlohmann::json s = nlohmann::json::parse(in);
    ASSERT_TRUE(s.contains("runner")) << s.dump();
    const auto& runner = s["runner"];
    EXPECT_EQ(runner["placedInGrid"], 40);
    EXPECT_EQ(runner["result"], "win");
    // At least and not exactly 40: the grid takes 40, but lips and obstacles can cost some on the
    // way, so a winning run may have to collect more. Those losses have no fixed number and are
    // only required not to be negative.
    EXPECT_GE(runner["collected"].get<int>(), 40);
    EXPECT_GE(runner["lostToLips"].get<int>(), 0);
    EXPECT_GE(runner["lostToObstacles"].get<int>(), 0);
    EXPECT_EQ(s["errors"], 0) << r.output;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    std::set<int> colours;
    for (int i = 0; i < w * h; i += 7)
        colours.insert(pixels[3 * i] << 16 | pixels[3 * i + 1] << 8 | pixels[3 * i + 2]);
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 50u) << "the grid's render looks flat";
}

TEST(Crowdrace, DeckArenaAutoplayPlaysAWholeRoundWithEveryCarrier) {
    const auto shot = Scratch("arena.png");
    const auto summary = Scratch("arena.json");
    const Result r = RunGame("--headless --scene deck_arena --autoplay --summary " + summary.string() +
                             " --screenshot " + shot.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(summary);
    const auto s = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(s.is_discarded()) << "summary is not JSON";
    EXPECT_EQ(s["errors"], 0) << r.output;
    EXPECT_GE(s["seconds"].get<double>(), 60.0) << "the round runs to its end";
    const auto& arena = s["arena"];
    ASSERT_TRUE(arena["finished"].get<bool>()) << r.output;
    ASSERT_EQ(arena["carriers"].size(), 3u);
    // Starting at -1 lets a carrier that delivered nothing still become the first leader, so three
    // zeros come out as a tie and not as an empty name.
    int exchanges = 0, best = -1;
    std::string leader;
    bool tie = false;
    for (const auto& c : arena["carriers"]) {
        EXPECT_GT(c["collected"].get<int>(), 0) << c["name"] << " never collected: " << r.output;
        // Summed over all carriers: a single delivery or hand-over by one of them satisfies the
        // check after the loop.
        exchanges += c["deliveries"].get<int>() + c["handOvers"].get<int>();
        const int delivered = c["delivered"].get<int>();
        // A new best clears an earlier tie. With 5, 5, 7 the second carrier sets `tie` and the
        // third resets it and leads; with 3, 5, 5 the second leads and the third makes it a draw.
        if (delivered > best) best = delivered, leader = c["name"], tie = false;
        else if (delivered == best) tie = true;
    }
    EXPECT_GT(exchanges, 0) << "no delivery and no hand-over in a whole round";
    // The winner is worked out again from the carriers' own counts, so the game's verdict is
    // checked against its figures and no particular winner is assumed.
    EXPECT_EQ(arena["winner"], tie ? "draw" : leader);
    EXPECT_EQ(s["screenshot"]["written"], true);
}
