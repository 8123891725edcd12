/*
 * Checks how a resource path turns into a shared asset: different spellings lead to one object,
 * paths outside the root are refused, and a typed load rejects other types. The root and the
 * loaded assets are global state, so a test that changes the root must leave nothing behind for
 * the next one.
 */
#include "DataTest.h"

#include "game/data/TextureSet.h"

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

TEST_F(DataTest, AResourceLoadedTwiceIsOneObject) {
    auto a = Resources::Load("Data/Palette");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resourcePath, "Data/Palette");
    // Spellings of one path share the one asset.
    EXPECT_EQ(Resources::Load("Data/Palette"), a);
    EXPECT_EQ(Resources::Load("./Data//Palette.json"), a);
    EXPECT_EQ(Resources::Load<Palette>("Data\\Palette"), a);
    auto dot = Resources::Load<Texture>("textures/dot.png");
    // A picture loaded as part of the palette and the same picture requested by its own path are
    // one object.
    EXPECT_EQ(static_cast<Palette&>(*a).pictures[1], dot);

    // Clear forgets; the holders keep what they have and the next load reads anew.
    Resources::Clear();
    // The old palette is still held by a, so its address cannot be reused and a different pointer
    // proves a new read.
    EXPECT_NE(Resources::Load("Data/Palette"), a);
}

TEST_F(DataTest, PathsThatLeaveTheAssetsFolderAreRefused) {
    const std::string outside = (fs::temp_directory_path() / "crowd_data_outside.json").string();
    // The file exists and holds a valid type, so a refusal is due to its location. The temporary
    // stream closes at the end of this statement, before anything reads the file.
    std::ofstream(outside) << R"({"type": "Palette"})";
    const fs::path root = fs::temp_directory_path() / "crowd_data_root";
    // Leftovers of an interrupted run would make creating the link throw.
    fs::remove_all(root);
    fs::create_directories(root / "Data");
    fs::create_symlink(outside, root / "Data" / "Sneaky.json");
    Resources::SetRoot(root.string());

    struct Case {
        const char* path;
        const char* message;
    };
    // Paths refused by their text are quoted as requested, while those that pass that check are
    // named by the file they lead to.
    const Case cases[] = {
        {"../crowd_data_outside", "resource \"../crowd_data_outside\": the path leaves the assets folder"},
        {"Data/../../crowd_data_outside",
         "resource \"Data/../../crowd_data_outside\": the path leaves the assets folder"},
        {"Data/../Data/Sneaky", "resource \"Data/../Data/Sneaky\": the path leaves the assets folder"},
        {"/etc/hostname", "resource \"/etc/hostname\": the path leaves the assets folder"},
        {"Data/Sneaky", "crowd_data_root/Data/Sneaky.json: the path leaves the assets folder"},
        {"Data/Missing", "crowd_data_root/Data/Missing.json: no such file"},
        {"", "resource \"\": expected a resource path, got an empty text"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Resources::Load(c.path), nullptr) << c.path;
        ASSERT_EQ(log.Lines().size(), 1u) << c.path;
        EXPECT_EQ(log.Lines()[0].text, c.message);
    }
    fs::remove_all(root);
    // Removing the root deletes the link but not its target, so the target needs its own removal.
    fs::remove(outside);
}

TEST_F(DataTest, TypedLoadOfAnotherTypeGivesNothing) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<TextureSet>("Data/Palette"), nullptr);
    EXPECT_TRUE(log.Contains("Data/Palette: expected TextureSet, got Palette"));
    // A failed typed load must not spoil the asset for a caller who asks for the right type.
    EXPECT_TRUE(Resources::Load<Palette>("Data/Palette"));
}

TEST(GameData, StartUpTextureSetsLoadWithTheirPictures) {
    Resources::SetRoot(CROWD_ASSETS_DIR);
    for (const char* path : {"Data/FemaleConf2", "Data/LipsConfig"}) {
        auto set = Resources::Load<TextureSet>(path);
        ASSERT_TRUE(set) << path;
        // An empty list would let the loop below pass without checking a picture.
        ASSERT_FALSE(set->texList.empty());
        for (const auto& t : set->texList) {
            ASSERT_TRUE(t);
            EXPECT_GT(t->width, 0);
            EXPECT_EQ(t->Pixels().size(), static_cast<std::size_t>(t->width * t->height * 4));
        }
    }
    // No fixture cleans up here, so the test drops the game's assets itself.
    Resources::Clear();
}
