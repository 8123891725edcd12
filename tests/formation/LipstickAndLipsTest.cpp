/*
 * Checks what becomes of a lipstick when it is created, joins a formation, meets an obstacle or
 * touches the lips. Most tests switch the walker off and push the runner forward with Carry, so
 * that contacts come from the physics at a known pace. Where the order or moment of a contact
 * matters, the other object stands out of reach and OnTriggerBegin is called by hand. The outcome
 * is read from the formation's total, the lipstick's tag and layer, and the counters of the lips,
 * while movements are compared with expected paths over time.
 */
#include "RunnerStage.h"

#include "formation/ColoredMaterial.h"
#include "formation/Lips.h"
#include "game/data/TextureSet.h"
#include "platform/data/SceneLoader.h"
#include "platform/view/MeshRenderer.h"

#include <filesystem>
#include <fstream>
#include <set>

using namespace platform;

namespace {
// Without the walker nothing but the test moves the runner, so distances and speeds are exactly
// those it sets.
RunnerStage::Options NoWalker() {
    RunnerStage::Options o;
    o.withWalker = false;
    return o;
}

/// Carries the formation forward by `metres` at 6 m/s.
void Carry(RunnerStage& s, float metres) {
    // Moves 0.1 m and then runs a frame, so the boxes on the way are met and not jumped over. A
    // distance that is no multiple of 0.1 is exceeded by part of a step.
    for (float done = 0; done < metres; done += 0.1f) {
        s.runner->transform().SetPosition(s.runner->transform().position() + Vector3(0, 0, 0.1f));
        s.Frames();
    }
}

// The tag doubles as the name. The box is a trigger, so it reports contacts without pushing the
// lipsticks away.
SceneObject& Block(RunnerStage& s, const std::string& tag, const Vector3& at, const Vector3& size) {
    World::CreationBatch batch(s.world);
    SceneObject& o = s.world.CreateObject(tag);
    o.tag = tag;
    o.transform().SetPosition(at);
    auto* box = o.AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    return o;
}
}  // namespace

TEST(Lipstick, RandomColoursNeverTakeTheFirstOrTheLastOfSix) {
    RunnerStage s(NoWalker());
    auto colours = Resources::Load<ColoredMaterial>("Data/lipstickConfig");
    ASSERT_NE(colours, nullptr);
    ASSERT_GE(colours->colorList.size(), 6u);
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) {
        // Created at z 50, far from the formation, so that none of the 200 is taken in.
        auto* lip = s.Free({0, 0, 50}).GetComponent<Lipstick>();
        drawn.insert(lip->colorIndex);
        EXPECT_EQ(lip->stickColor, colours->colorList[static_cast<std::size_t>(lip->colorIndex)]);
    }
    // Index 0 and index 5 must never come up. If the four others are equally likely, the chance
    // that 200 draws miss one of them is negligible.
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4}));
}

TEST(Lipstick, ALipstickOfTheFormationTakesInAFreeOneAtTheBack) {
    RunnerStage s(NoWalker());
    SceneObject& free = s.Free({0, 0, 1.5f});
    Carry(s, 2);
    EXPECT_EQ(s.group->total, 2);
    // Joining has to change the parent, tag, layer and groupMgr together; a newcomer with only
    // some of them would be half a member.
    EXPECT_EQ(free.transform().parent(), s.firstRow);
    EXPECT_EQ(free.tag, "LipstickGroup");
    EXPECT_EQ(free.layer, s.world.project.NameToLayer("QueueItem"));
    EXPECT_EQ(free.GetComponent<Lipstick>()->groupMgr.Get(), s.group);
}

TEST(Lipstick, TakesTheFormationAmongItsParentsWhateverItsDataSays) {
    GameTestWorld w;
    World& world = w.world;
    // Both lipsticks name the formation of Other in their data. Held sits below Mine and must end
    // up with that one, while Loose has no formation above it and must end up with none, so the
    // loaded reference loses in both cases.
    ASSERT_TRUE(world.Module<SceneLoader>().LoadSceneText(R"({"objects": [
        {"name": "Other", "components": [{"$type": "GroupManager", "$id": "other"}]},
        {"name": "Mine", "components": [{"$type": "GroupManager"}], "children": [
            {"name": "Held", "components": [{"$type": "Lipstick", "groupMgr": "#other"}]}]},
        {"name": "Loose", "components": [{"$type": "Lipstick", "groupMgr": "#other"}]}]})",
                                                          "lipsticks.json"));
    world.Tick(GameTestWorld::kFrame);
    auto* held = world.Find("Mine/Held")->GetComponent<Lipstick>();
    auto* loose = world.Find("Loose")->GetComponent<Lipstick>();
    EXPECT_EQ(held->groupMgr.Get(), world.Find("Mine")->GetComponent<Tovrin::Group::GroupManager>());
    EXPECT_FALSE(loose->groupMgr) << "no formation among its parents";
}

TEST(Lipstick, AnObstacleKnocksLipsticksOffUnlessTheFormationIsUntouchable) {
    for (bool invisible : {false, true}) {
        RunnerStage s(NoWalker());
        s.FillTo(3);
        // The lipsticks need time to reach their places in the row; before that the narrow block
        // could hit a different one, or more than one.
        s.Frames(30);
        s.group->isInvisible = invisible;
        Block(s, "Special", {0, 0.3f, 2}, {0.3f, 0.6f, 0.3f});  // in the way of the middle lipstick only
        Carry(s, 3);
        EXPECT_EQ(s.group->total, invisible ? 3 : 2) << "invisible " << invisible;
        EXPECT_EQ(s.group->knockedCount, invisible ? 0 : 1);
    }
}

TEST(Lipstick, AnObstacleTipsItOverAndDropsItToTheGround) {
    RunnerStage s(NoWalker());
    s.FillTo(2);
    s.Frames(30);
    Transform& item = *s.firstRow->GetChild(1);
    // A tilt that is not 0 shows that the fall adds to the angle the lipstick already has.
    item.SetLocalEulerAngles({0, 0, 20});
    // At z 40 it is out of reach, so the only contact is the one handed over below.
    SceneObject& obstacle = Block(s, "Special", {0, 0.3f, 40}, {0.3f, 0.6f, 0.3f});
    const float y = item.position().y;
    item.sceneObject().GetComponent<Lipstick>()->OnTriggerBegin(*obstacle.GetComponent<Collider>());
    EXPECT_EQ(item.sceneObject().layer, s.world.project.NameToLayer("Anim"));
    EXPECT_EQ(s.group->total, 1);
    // The tip goes from 20 to 20 + 90 = 110 degrees while the height drops to 0.25. Both start at
    // once and take 0.5 s, so 0.7 s also covers the rest position.
    s.ExpectPaths({{"tip", [&] { return GameTestWorld::Degrees(item.localEulerAngles().z, 0); }, 20, 110, 0,
                    0.5f, Ease::OutQuad, 0, 0.05f},
                   {"height", [&] { return item.position().y; }, y, 0.25f, 0, 0.5f}},
                  0.7f);
}

TEST(Lipstick, LeansWhileItsRowMovesAlongTheDepth) {
    struct Case {
        float perFrame;
        float lean;
    };
    // At 60 frames a second 0.1 m a frame is 6 m/s and leans by 15 degrees, with the sign of the
    // movement; 0.01 m a frame is 0.6 m/s and leaves the lipstick upright.
    for (const Case& c : {Case{0.1f, 15}, Case{-0.1f, -15}, Case{0.01f, 0}}) {
        RunnerStage s(NoWalker());
        s.Frames(2);
        // The lean is on the model, the child of the lipstick, and not on the lipstick's own
        // transform.
        Transform& model = *s.firstRow->GetChild(0)->GetChild(0);
        for (int i = 0; i < 12; ++i) {
            s.runner->transform().SetPosition(s.runner->transform().position() + Vector3(0, 0, c.perFrame));
            s.Frames();
        }
        float x = model.localEulerAngles().x;
        // Brings the angle into the range -180 to 180: a lean of -15 may be read as 345.
        if (x > 180) x -= 360;
        EXPECT_NEAR(x, c.lean, 0.5f) << c.perFrame << " m a frame";
    }
}

namespace {
Lips& MakeLips(RunnerStage& s, const Vector3& at, int total) {
    World::CreationBatch batch(s.world);
    SceneObject& o = s.world.CreateObject("Lips");
    o.transform().SetPosition(at);
    auto* box = o.AddComponent<BoxCollider>();
    box->isTrigger = true;
    // Wide enough for a whole first row to touch in one step, which the test of the later contacts
    // relies on.
    box->size = {4, 1, 0.4f};
    o.AddComponent<MeshRenderer>();
    SceneObject& gloss = s.world.CreateObject("Gloss", &o.transform());
    gloss.AddComponent<MeshRenderer>();
    auto* lips = o.AddComponent<Lips>();
    lips->total = total;
    return *lips;
}
}  // namespace

TEST(Lips, EveryContactCountsAndTheClosedBoxStopsTheLaterOnes) {
    RunnerStage s(NoWalker());
    s.FillTo(13);  // rows of 8 and 5
    s.Frames(30);
    Lips& lips = MakeLips(s, {0, 0.5f, 2}, 3);
    Carry(s, 3);
    // The whole first row touches in one step, past the count of 3; the second row finds the
    // box switched off.
    EXPECT_EQ(lips.current, 8);
    EXPECT_EQ(lips.taken(), 8);
    // 13 - 8 = 5, the second row untouched.
    EXPECT_EQ(s.group->total, 5);
    EXPECT_FALSE(lips.box->enabled());
    // A little over a second at 60 frames a second, by which time the gloss must have faded out.
    s.Frames(70);
    EXPECT_NEAR(lips.gloss->material().alpha(), 0, 1e-4f);
}

TEST(Lips, EachLipstickTakenShowsItsOwnColourIsSweptAsideAndLaidDown) {
    RunnerStage s(NoWalker());
    s.FillTo(3);
    s.Frames(30);
    // Placed at z 20, out of reach, so that the contacts can be made by hand, one at a time and in
    // a known order.
    Lips& lips = MakeLips(s, {0, 0.5f, 20}, 2);
    s.Frames();
    auto textures = Resources::Load<TextureSet>("Data/LipsConfig");
    ASSERT_NE(textures, nullptr);
    ASSERT_GE(textures->texList.size(), 4u);
    const auto& shown = lips.GetComponent<MeshRenderer>()->material();
    std::vector<Transform*> items;
    // Collected before the first contact, because a lipstick that is taken leaves the formation
    // and the child indexes would no longer fit.
    for (int i = 0; i < 3; ++i) items.push_back(s.firstRow->GetChild(i));
    // Out of order on purpose: a texture picked by the number of contacts instead of by colorIndex
    // would not match.
    const int colours[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        SceneObject& item = items[static_cast<std::size_t>(i)]->sceneObject();
        item.GetComponent<Lipstick>()->colorIndex = colours[i];
        // The total is 2, so the second contact closes the lips and the third meets a box that is
        // already off.
        if (i < 2) {
            lips.OnTriggerBegin(*item.GetComponent<Collider>());
        } else {
            // A contact the engine still hands over after the lips closed counts as well.
            EXPECT_FALSE(lips.box->enabled());
            lips.OnTriggerBegin(*item.GetComponent<Collider>());
        }
        EXPECT_EQ(shown.mainTexture(), textures->texList[static_cast<std::size_t>(colours[i])]) << i;
        EXPECT_EQ(item.layer, s.world.project.NameToLayer("Anim")) << i;
        EXPECT_EQ(item.tag, "Untagged") << i;
    }
    EXPECT_EQ(lips.current, 3);
    EXPECT_EQ(s.group->total, 0);
    // The last one: 3 m against its right axis in 0.5 s, then laid on its side while it drops.
    Transform& last = *items[2];
    // Read before any frame has run since the contact, so this is where the movement starts.
    const Vector3 at = last.position();
    const Vector3 aside = at - last.right() * 3.0f;
    // Two stages one after the other: x and z from 0 to 0.5 s, then height and roll from 0.5 to 1
    // s. The run of 1.2 s goes past the end of both.
    s.ExpectPaths({{"x", [&] { return last.position().x; }, at.x, aside.x, 0, 0.5f},
                   {"z", [&] { return last.position().z; }, at.z, aside.z, 0, 0.5f},
                   {"height", [&] { return last.position().y; }, at.y, 0.25f, 0.5f, 0.5f},
                   {"roll", [&] { return GameTestWorld::Degrees(last.eulerAngles().z, -10); }, 0, 90, 0.5f,
                    0.5f, Ease::OutQuad, 0, 0.05f}},
                  1.2f);
}

TEST(Lips, AnUntouchableFormationKeepsItsLipsticksButTheLipsCountThem) {
    RunnerStage s(NoWalker());
    s.FillTo(2);
    s.Frames(30);
    s.group->isInvisible = true;
    Lips& lips = MakeLips(s, {0, 0.5f, 2}, 1);
    Carry(s, 3);
    // Here the two counters part: current counts contacts, taken counts lipsticks that really left
    // the formation. Two contacts exceed the total of 1, yet the box stays on because none was
    // taken.
    EXPECT_EQ(lips.current, 2);
    EXPECT_EQ(lips.taken(), 0);
    EXPECT_EQ(s.group->total, 2);
    EXPECT_TRUE(lips.box->enabled());
    EXPECT_EQ(s.firstRow->GetChild(0)->sceneObject().tag, "Untagged");
}

TEST(Lips, AColourWithoutATextureIsLoggedAndLeavesTheLipsAsTheyAre) {
    RunnerStage s(NoWalker());
    s.Frames(2);
    s.firstRow->GetChild(0)->sceneObject().GetComponent<Lipstick>()->colorIndex = 17;
    Lips& lips = MakeLips(s, {0, 0.5f, 2}, 1);
    Carry(s, 3);
    // The lipstick is taken even though its colour has no texture; only the change of look is
    // skipped, and the renderer keeps the empty texture it was made with.
    EXPECT_EQ(lips.taken(), 1);
    EXPECT_TRUE(s.log.Contains("none for colorIndex 17"));
    EXPECT_EQ(lips.GetComponent<MeshRenderer>()->material().mainTexture(), nullptr);
}

TEST(Lipstick, AColourListTooShortForADrawIsLoggedAndTheSetColourKept) {
    // The root is shared by all tests of the process, so it is kept here and put back at the end.
    const std::string root = Resources::Root();
    const auto dir = std::filesystem::temp_directory_path() / "formation_colours";
    std::filesystem::create_directories(dir / "Data");
    // The stream is a temporary: the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(dir / "Data" / "lipstickConfig.json")
        << R"({"type": "ColoredMaterial", "colorList": ["#ff0000", "#00ff00"]})";
    {
        GameTestWorld w;  // the project loaded from the game's assets, then the short list read
        Resources::SetRoot(dir.string());
        Resources::Clear();
        World& world = w.world;
        const LogCapture& log = w.log;
        SceneObject& o = world.CreateObject("Lipstick");
        world.CreateObject("Model", &o.transform());
        auto* lip = o.AddComponent<Lipstick>();
        // Leaving out the first and the last of n colours leaves n - 2 to draw from: none for the
        // two in this list, one for three. Index and colour therefore stay at 0 and white.
        EXPECT_EQ(lip->colorIndex, 0);
        EXPECT_EQ(lip->stickColor, Color::White());
        EXPECT_TRUE(log.Contains("a random colour needs at least 3"));
    }
    Resources::SetRoot(root);
    Resources::Clear();
}
