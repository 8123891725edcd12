#pragma once
// A scratch assets folder for one test: the game's project settings copied in and loaded, empty
// folders for scenes, trees, animator controllers and templates, and Resources pointed at it.
// Afterwards Resources points at the game's assets again and the folder is gone.
//
//   class LiveReloadTest : public ScratchAssets {};
//   TEST_F(LiveReloadTest, ...) { Write("scenes/level.json", "..."); ... root ... }

#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class ScratchAssets : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // One folder per test and process: ctest runs them side by side, and so may two builds.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("crowd_scratch_") + test->test_suite_name() + "_" + test->name() + "_" +
                std::to_string(getpid())) /
               "assets";
        fs::remove_all(root);
        for (const char* dir : {"scenes", "trees", "anim", "templates"}) fs::create_directories(root / dir);
        fs::copy_file(fs::path(CROWD_ASSETS_DIR) / "project.json", root / "project.json");
        platform::Resources::SetRoot(root.string());
        ASSERT_TRUE(platform::LoadGlobalProjectSettings());
    }
    void TearDown() override {
        platform::Resources::SetRoot(CROWD_ASSETS_DIR);
        platform::ProjectSettings::SetGlobal(platform::ProjectSettings());
        std::filesystem::remove_all(root.parent_path());
    }
    /// Writes `text` to `path` under the scratch folder.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(root / path) << text; }

    /// The scratch assets folder.
    std::filesystem::path root;
};
