// Every file under assets/ loads cleanly: the project settings, each scene, and each template,
// data asset and picture through Resources. The game's own component and asset types are linked
// in, so a file naming a type that does not exist fails here.

#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>

using namespace platform;
namespace fs = std::filesystem;

namespace {
/// Data assets and templates say what they are in "type" (or "$type").
bool NamesItsType(const fs::path& file) {
    std::string text;
    if (!ReadTextFile(file.string(), text)) return false;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    return json.is_object() && ((json.contains("type") && json["type"].is_string()) ||
                                (json.contains("$type") && json["$type"].is_string()));
}
}  // namespace

TEST(GameAssets, EveryFileUnderAssetsLoadsCleanly) {
    const fs::path root(CROWD_ASSETS_DIR);
    Resources::SetRoot(root.string());
    ProjectSettings project;
    ASSERT_TRUE(LoadProjectSettings((root / "project.json").string(), project));
    ProjectSettings::SetGlobal(project);

    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && (e.path().extension() == ".json" || e.path().extension() == ".png"))
            files.push_back(e.path());
    std::sort(files.begin(), files.end());

    int loaded = 0;
    for (const fs::path& file : files) {
        const fs::path rel = file.lexically_relative(root);
        if (rel == "project.json") continue;
        LogCapture log;
        if (rel.begin()->string() == "scenes") {
            World world(project);
            EXPECT_TRUE(world.Module<SceneLoader>().LoadScene(rel.stem().string())) << rel;
        } else if (file.extension() == ".png" || NamesItsType(file)) {
            EXPECT_TRUE(Resources::Load(rel.generic_string())) << rel;
        } else {
            // Files of other modules' own formats (behaviour trees, animator controllers) carry no
            // asset type; their modules read and test them.
            std::cout << "not a data-layer file: " << rel.generic_string() << "\n";
            continue;
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << rel;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0) << rel;
        ++loaded;
    }
    EXPECT_GT(loaded, 0);
    // Every scene of the build order exists.
    for (const auto& name : project.buildScenes)
        EXPECT_TRUE(fs::exists(root / "scenes" / (name + ".json"))) << name;
    Resources::Clear();
}
