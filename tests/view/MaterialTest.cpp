/*
 * Exercises how materials are shared between renderers, what unset properties read as, and how a
 * material is built from a JSON asset. Renderers hold a shared pointer, so an edit through it
 * shows on each of them, while material() gives one renderer a private copy to change. The loading
 * test writes its own asset tree in the temporary directory and points the resource root there
 * while it loads.
 */
#include "platform/view/Material.h"

#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Texture.h"
#include "platform/view/MeshRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace platform;

TEST(Material, RenderersShareAMaterialUntilOneAsksForItsOwn) {
    World world;
    auto red = std::make_shared<Material>(Color::Red());
    red->name = "Red";
    red->SetFloat("_Size", 2);
    auto goods = std::make_shared<Texture>();
    red->SetTexture(Material::kBaseMap, goods);
    auto* a = world.CreateObject("a").AddComponent<MeshRenderer>();
    auto* b = world.CreateObject("b").AddComponent<MeshRenderer>();
    a->sharedMaterial = red;
    b->sharedMaterial = red;

    red->SetAlpha(0.5f);  // a change to the shared material shows on both
    EXPECT_FLOAT_EQ(b->sharedMaterial->alpha(), 0.5f);

    // Asking for the renderer's own material makes the copy here, so the edits below must leave
    // red and b alone.
    Material& own = a->material();
    own.color = Color::Blue();
    own.SetFloat("_Size", 3);
    // The alpha is 0.5 because SetAlpha changed the shared material before the copy was made; the
    // blue went only to the copy.
    EXPECT_EQ(red->color, Color(1, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(red->GetFloat("_Size"), 2);
    EXPECT_EQ(b->sharedMaterial, red);
    // The copy keeps what the original had.
    EXPECT_EQ(own.mainTexture(), goods);
    EXPECT_EQ(own.name, "Red (Instance)");
    // Asking again gives the same copy, not a copy of the copy.
    EXPECT_EQ(&a->material(), &own);

    // A new shared material assigned later is copied again before it is changed.
    auto green = std::make_shared<Material>(Color::Green());
    a->sharedMaterial = green;
    a->material().SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(green->alpha(), 1);
}

TEST(Material, UnsetPropertiesReadAsDefaults) {
    Material m;
    EXPECT_FLOAT_EQ(m.GetFloat("_Size", 1.5f), 1.5f);
    // Reading with a fallback of 1.5 must not store it as a property.
    EXPECT_FALSE(m.HasFloat("_Size"));
    EXPECT_EQ(m.GetTexture(Material::kBaseMap), nullptr);
    EXPECT_EQ(m.GetTextureOffset(Material::kBaseMap), Vector2(0));
    EXPECT_EQ(m.GetTextureScale(Material::kBaseMap), Vector2(1));
    // An offset can be set for a slot that has no texture yet.
    m.SetTextureOffset(Material::kBaseMap, {0.5f, 0});
    EXPECT_EQ(m.GetTextureOffset(Material::kBaseMap), Vector2(0.5f, 0));
    // A renderer with no material asks for its own and gets a plain white one.
    World world;
    auto* r = world.CreateObject("r").AddComponent<MeshRenderer>();
    EXPECT_EQ(r->material().color, Color::White());
}

TEST(Material, LoadsFromAnAssetFile) {
    const auto root = std::filesystem::temp_directory_path() / "crowd_material_assets";
    std::filesystem::create_directories(root / "materials");
    std::filesystem::create_directories(root / "textures");
    // A real image is needed because the test checks the loaded width; overwriting lets the test
    // run again over files left by an earlier run.
    std::filesystem::copy_file(std::string(CROWD_ASSETS_DIR) + "/textures/lips/lips0.png",
                               root / "textures/goods.png",
                               std::filesystem::copy_options::overwrite_existing);
    // The temporary stream closes at the end of this statement, so the JSON is fully on disk
    // before it is loaded.
    std::ofstream(root / "materials/Goods.json") << R"({
        "type": "Material", "name": "Goods", "color": [0.9, 0.2, 0.6, 0.5],
        "textures": [ { "name": "_BaseMap", "texture": "textures/goods.png", "offset": [0.5, 0] } ],
        "floats": [ { "name": "_Size", "value": 2 } ] })";
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot(root.string());
    auto m = Resources::Load<Material>("materials/Goods");
    // The root is shared by the whole process, so it is put back before the first ASSERT, which
    // would leave the test early on failure.
    Resources::SetRoot(oldRoot);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->color, Color(0.9f, 0.2f, 0.6f, 0.5f));
    EXPECT_FLOAT_EQ(m->GetFloat("_Size"), 2);
    ASSERT_TRUE(m->mainTexture());
    EXPECT_GT(m->mainTexture()->width, 0);
    EXPECT_EQ(m->GetTextureOffset(Material::kBaseMap), Vector2(0.5f, 0));
}
