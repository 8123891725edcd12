/*
 * Reads the miniature scenes, templates and assets into a world and compares the result with known
 * values, then feeds the loaders faulty text and compares the error lines. DataTest sets the asset
 * root and the global project settings before each test and resets them afterwards, so no test
 * depends on what an earlier one loaded. The tests in the middle copy object trees, from a
 * template file or from a live object, and rest on one rule: a reference inside the copied tree
 * leads to the copy, one that points outside keeps its target. The refusal tests add that a failed
 * load leaves the world as it was.
 */
#include "DataTest.h"

#include "platform/data/Clone.h"
#include "platform/data/SceneLoader.h"

using namespace platform;

// One scene covers the field kinds together: plain values, enums, references, lists, structs and
// assets. The assertions on pointers come before their use, so a missing object ends the test
// instead of crashing it.
TEST_F(DataTest, SceneCarriesEveryKindOfFieldIntoTheWorld) {
    World world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("small"));
    SceneObject* leader = world.Find("Leader");
    ASSERT_NE(leader, nullptr);
    SceneObject* box = world.Find("Box");
    ASSERT_NE(box, nullptr);
    Transform* hand = leader->transform().Find("Hand");
    ASSERT_NE(hand, nullptr);

    EXPECT_EQ(leader->tag, "Player");
    EXPECT_EQ(leader->layer, 7);
    EXPECT_EQ(box->layer, 6);
    EXPECT_EQ(leader->transform().localPosition(), Vector3(1, 2, 3));
    // Compared with a tolerance because the angle is worked out from a stored rotation, while the
    // position beside it is kept as given and can be compared exactly.
    EXPECT_NEAR(leader->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(leader->transform().localScale(), Vector3(2, 2, 2));
    EXPECT_FALSE(hand->sceneObject().activeSelf());
    EXPECT_EQ(hand->localPosition(), Vector3(0, 1, 0));

    auto* g = leader->GetComponent<Gauge>();
    auto* other = box->GetComponent<Gauge>();
    ASSERT_TRUE(g && other);
    EXPECT_TRUE(g->isOn);
    EXPECT_EQ(g->count, -7);
    // The values are chosen to expose a field read through too narrow a type: 300 does not fit in
    // 8 bits, and 9000000000 does not fit in 32.
    EXPECT_EQ(g->small, 300);
    EXPECT_EQ(g->big, 9000000000LL);
    EXPECT_FLOAT_EQ(g->speed, 2.5f);
    EXPECT_DOUBLE_EQ(g->precise, 0.125);
    EXPECT_EQ(g->label, "逃跑");
    EXPECT_EQ(g->aim, Vector2(0.5f, -1));
    EXPECT_EQ(g->offset, Vector3(4, 5, 6));
    EXPECT_NEAR(g->turn.w, 1, 1e-6);
    EXPECT_NEAR(g->tint.r, 1, 1e-6);
    // 128/255 is about 0.502 and has no exact float form, hence the tolerance. The parts of shade
    // below, such as 0.25 and 0.75, are exact in binary and may be compared with ==.
    EXPECT_NEAR(g->tint.g, 128 / 255.0, 1e-6);
    EXPECT_NEAR(g->tint.a, 128 / 255.0, 1e-6);
    EXPECT_EQ(g->shade, Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(g->grade, Grade::Lengendary);
    EXPECT_EQ(g->fallback, Grade::Rare);

    // The references form loops: g and other are each other's partner, and self leads back to g.
    // No reading order has every target ready in advance, so references have to be resolved once
    // the objects and components exist.
    EXPECT_EQ(g->target.Get(), &hand->sceneObject());
    EXPECT_EQ(g->anchor.Get(), hand);
    EXPECT_EQ(g->partner.Get(), other);
    EXPECT_EQ(g->self.Get(), g);
    EXPECT_EQ(other->partner.Get(), g);
    ASSERT_EQ(g->items.size(), 3u);
    EXPECT_EQ(g->items[0].Get(), &hand->sceneObject());
    EXPECT_EQ(g->items[1].Get(), box);
    // A null in a list keeps its place, so the size is 3 and the entries before it keep their
    // indices.
    EXPECT_FALSE(g->items[2]);
    ASSERT_EQ(g->slots.size(), 2u);
    EXPECT_EQ(g->slots[0].grade, Grade::Rare);
    EXPECT_EQ(g->slots[0].value, 4);
    EXPECT_EQ(g->slots[0].holder.Get(), box);
    EXPECT_EQ(g->slots[1].grade, Grade::Common);
    EXPECT_EQ(g->slots[1].value, 9);
    // A list in the file replaces the default list.
    EXPECT_EQ(g->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(other->numbers, (std::vector<int>{42}));

    ASSERT_TRUE(g->picture);
    EXPECT_EQ(g->picture->width, 2);
    EXPECT_EQ(g->picture->height, 3);
    // Four bytes per pixel: 2 x 3 x 4 = 24.
    EXPECT_EQ(g->picture->Pixels().size(), 2u * 3u * 4u);
    EXPECT_EQ(g->picture->Pixels()[0], 255);
    ASSERT_TRUE(g->prefeb);
    EXPECT_EQ(g->prefeb->RootName(), "Crate");
    ASSERT_TRUE(g->palette);
    EXPECT_EQ(g->palette->colours.size(), 3u);
    EXPECT_EQ(g->palette->colours[2], Color(0, 0, 1, 0.5f));
    // Pointers are compared here, not contents: the picture named by both the scene and the
    // palette must be one loaded object, and the same holds for the crate on the next line.
    EXPECT_EQ(g->palette->pictures[0], g->picture);  // one picture, shared
    EXPECT_EQ(g->palette->crate, g->prefeb);

    // With "$type" every plain key is a field, "type" included.
    auto* needle = box->GetComponent<Needle>();
    ASSERT_NE(needle, nullptr);
    EXPECT_EQ(needle->type, Grade::Rare);
    EXPECT_EQ(needle->gauge.Get(), other);

    // Untouched fields keep the defaults of a new component; "enabled": false is kept.
    EXPECT_EQ(other->label, "none");
    EXPECT_FALSE(other->enabled());
    EXPECT_TRUE(g->enabled());
    // The creation moments ran after every field of the scene was set.
    EXPECT_EQ(g->partnerCountAtCreate, 3);
}

// Makes two copies of one template, one below a parent and one at the top level, and checks that
// each is complete in itself.
TEST_F(DataTest, TemplateClonesPointIntoThemselves) {
    World world;
    auto crate = Resources::Load<ObjectTemplate>("templates/Crate");
    ASSERT_TRUE(crate);
    SceneObject& shelf = world.CreateObject("Shelf");
    shelf.transform().SetPosition({10, 0, 0});

    SceneObject* a = world.Instantiate(*crate, &shelf.transform());
    SceneObject* b = world.Instantiate(*crate);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->transform().parent(), &shelf.transform());
    // The template's own position counts as local to the parent: the shelf at (10, 0, 0) plus the
    // crate's (0, 0, 5) gives (10, 0, 5).
    EXPECT_EQ(a->transform().position(), Vector3(10, 0, 5));
    EXPECT_EQ(b->transform().parent(), nullptr);
    EXPECT_EQ(b->tag, "Crate");

    for (SceneObject* copy : {a, b}) {
        auto* outer = copy->GetComponent<Gauge>();
        SceneObject* lid = &copy->transform().Find("Lid")->sceneObject();
        auto* inner = lid->GetComponent<Gauge>();
        ASSERT_TRUE(outer && inner);
        // The same rule is checked in each place a reference can sit: a plain field, a component
        // field in both directions, list entries, and a field of a struct inside a list. A copier
        // that skipped one of them would leave a pointer into something other than this copy.
        EXPECT_EQ(outer->target.Get(), lid);
        EXPECT_EQ(outer->partner.Get(), inner);
        EXPECT_EQ(inner->partner.Get(), outer);
        EXPECT_EQ(outer->items[0].Get(), lid);
        EXPECT_EQ(outer->items[1].Get(), copy);
        EXPECT_EQ(outer->slots[0].holder.Get(), lid);
        EXPECT_EQ(outer->partnerCountAtCreate, 11);
    }
    // Guards against both copies sharing one inner object, which the checks within a single copy
    // might not make obvious.
    EXPECT_NE(a->GetComponent<Gauge>()->partner.Get(), b->GetComponent<Gauge>()->partner.Get());
}

// Copies an object that is already in the world, with state changed at run time, where the test
// above starts from a file.
TEST_F(DataTest, CloneOfALiveObjectRemapsInnerReferencesAndKeepsOuterOnes) {
    World world;
    SceneObject& outside = world.CreateObject("Outside");
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root.transform());
    // The child is made inactive, and its component disabled further down, to show that both
    // switches are copied and that components on inactive objects are reached.
    child.SetActive(false);
    root.layer = 6;
    root.transform().SetLocalPosition({1, 0, 0});
    auto* g = root.AddComponent<Gauge>();
    auto* c = child.AddComponent<Gauge>();
    // partner, anchor and the slot's holder point into the tree that will be copied, while target
    // points outside it. These are the two cases the clone has to tell apart.
    g->partner = c;
    g->target = outside;
    g->anchor = child.transform();
    g->slots = {{Grade::Rare, 5, Ref<SceneObject>(child)}};
    g->label = "copied";
    c->partner = g;
    c->SetEnabled(false);

    SceneObject* copy = Clone(root);
    ASSERT_NE(copy, nullptr);
    SceneObject* copyChild = &copy->transform().Find("Child")->sceneObject();
    auto* cg = copy->GetComponent<Gauge>();
    auto* cc = copyChild->GetComponent<Gauge>();
    ASSERT_TRUE(cg && cc);
    // Ensures that a new component was made; the value checks below would pass just as well if the
    // copy handed back the source's own.
    EXPECT_NE(cg, g);
    EXPECT_EQ(cg->label, "copied");
    EXPECT_EQ(copy->layer, 6);
    EXPECT_EQ(copy->transform().localPosition(), Vector3(1, 0, 0));
    EXPECT_FALSE(copyChild->activeSelf());
    EXPECT_FALSE(cc->enabled());
    EXPECT_EQ(cg->partner.Get(), cc);
    EXPECT_EQ(cc->partner.Get(), cg);
    EXPECT_EQ(cg->anchor.Get(), &copyChild->transform());
    EXPECT_EQ(cg->slots[0].holder.Get(), copyChild);
    EXPECT_EQ(cg->target.Get(), &outside);  // outside the copied tree: kept

    // A live object serves as a template too.
    LiveTemplate live(root);
    // The position passed in takes the place of the source's (1, 0, 0) and is not added to it, so
    // the copy stands at exactly (0, 0, 9).
    SceneObject* again = world.Instantiate(live, {0, 0, 9}, math::Identity());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->transform().position(), Vector3(0, 0, 9));
    // The partner must sit on a child of the new copy; had the reference been left alone, its
    // parent would be the source root.
    EXPECT_EQ(again->GetComponent<Gauge>()->partner->sceneObject().transform().parent(), &again->transform());
}

// ---- refused files --------------------------------------------------------------------------

TEST_F(DataTest, RefusedFilesNameFilePathAndExpectationAndLeaveTheWorldUnchanged) {
    // The message leaves out the file name, which the comparison below puts in front.
    struct Case {
        const char* json;
        const char* message;
    };
    // This is just the name used in messages; the text itself is handed to LoadSceneText by each
    // case.
    const char* file = "assets/scenes/race1.json";
    // Indices in the pointers count from 0 and include empty objects, so the fourth object is
    // /objects/3. Numbers are taken just outside their limits, such as layer 32 for 0..31 and
    // 40000 for a 16-bit field ending at 32767. The key style of a component follows its type key:
    // "$type" goes with "$id" and "$enabled", plain "type" with "id" and "enabled", and a mixture
    // is refused.
    const Case cases[] = {
        {R"({"objects": [)", "/: expected JSON text, got a syntax error at line 1, column 14"},
        {R"({"objects": [{"position": [1e44444, 0, 0]}]})",
         "/: expected JSON text, got a number too large to read"},
        {R"([1, 2])", "/: expected an object, got a list"},
        {R"({"objects": {}})", "/objects: expected a list of objects, got an object"},
        {R"({"object": []})", "/object: expected only \"objects\" and \"mode\", got \"object\""},
        {R"({"mode": 3, "objects": []})", "/mode: expected the name of a game mode, got 3"},
        {R"({"objects": [{}, {}, {}, {"components": [{"type": "Needle", "queueIndex": "one"}]}]})",
         "/objects/3/components/0/queueIndex: expected an integer, got \"one\""},
        {R"({"objects": [{"components": [{"type": "Nedle"}]}]})",
         "/objects/0/components/0/type: expected a component type, got \"Nedle\""},
        {R"({"objects": [{"components": [{"queueIndex": 1}]}]})",
         "/objects/0/components/0: expected a \"type\" naming the component type"},
        {R"({"objects": [{"components": [{"type": "Needle", "queueIndx": 1}]}]})",
         "/objects/0/components/0/queueIndx: expected a field of Needle, got \"queueIndx\""},
        {R"({"objects": [{"components": [{"$type": "Needle", "$idd": "n"}]}]})",
         "/objects/0/components/0/$idd: expected $type, $id, $enabled or a field, got \"$idd\""},
        {R"({"objects": [{"components": [{"type": "Needle", "$id": "n"}]}]})",
         "/objects/0/components/0/$id: expected type, id, enabled or a field, got \"$id\""},
        {R"({"objects": [{"nmae": "A"}]})",
         "/objects/0/nmae: expected one of name, id, tag, layer, active, position, rotation, scale, "
         "components, "
         "children, got \"nmae\""},
        {R"({"objects": [{"components": [{"type": "Needle", "queueIndex": 1.5}]}]})",
         "/objects/0/components/0/queueIndex: expected an integer, got 1.5"},
        {R"({"objects": [{"components": [{"type": "Gauge", "small": 40000}]}]})",
         "/objects/0/components/0/small: expected an integer in -32768..32767, got 40000"},
        {R"({"objects": [{"components": [{"type": "Gauge", "speed": "fast"}]}]})",
         "/objects/0/components/0/speed: expected a number, got \"fast\""},
        {R"({"objects": [{"components": [{"type": "Gauge", "isOn": 1}]}]})",
         "/objects/0/components/0/isOn: expected true or false, got 1"},
        {R"({"objects": [{"components": [{"type": "Gauge", "offset": [1, 2]}]}]})",
         "/objects/0/components/0/offset: expected a 3D vector [x, y, z], got a list"},
        {R"({"objects": [{"components": [{"type": "Gauge", "tint": "red"}]}]})",
         "/objects/0/components/0/tint: expected a colour [r, g, b] or [r, g, b, a] in 0..1, or \"#rrggbb\", "
         "got \"red\""},
        {R"({"objects": [{"components": [{"type": "Gauge", "turn": [0, 0, 0, 0]}]}]})",
         "/objects/0/components/0/turn: expected a quaternion of non-zero length, got a list"},
        {R"({"objects": [{"components": [{"type": "Gauge", "grade": "Epic"}]}]})",
         "/objects/0/components/0/grade: expected Grade Common, Rare or Lengendary (by name or number), got "
         "\"Epic\""},
        {R"({"objects": [{"components": [{"type": "Gauge", "numbers": 3}]}]})",
         "/objects/0/components/0/numbers: expected a list, got 3"},
        {R"({"objects": [{"components": [{"type": "Gauge", "numbers": [1, "2"]}]}]})",
         "/objects/0/components/0/numbers/1: expected an integer, got \"2\""},
        {R"({"objects": [{"components": [{"type": "Gauge", "slots": [{"vlaue": 1}]}]}]})",
         "/objects/0/components/0/slots/0/vlaue: expected a field of Slot, got \"vlaue\""},
        {R"({"objects": [{"components": [{"type": "Gauge", "target": "#nobody"}]}]})",
         "/objects/0/components/0/target: expected an object or component of this file, got \"#nobody\""},
        {R"({"objects": [{"name": "A"}, {"components": [{"type": "Gauge", "items": ["A/B"]}]}]})",
         "/objects/1/components/0/items/0: expected an object or component of this file, got \"A/B\""},
        {R"({"objects": [{"name": "A"}, {"components": [{"type": "Needle", "gauge": "A"}]}]})",
         "/objects/1/components/0/gauge: expected a reference to a Gauge, got \"A\" (it has no Gauge)"},
        {R"({"objects": [{"components": [{"type": "Gauge", "target": 5}]}]})",
         "/objects/0/components/0/target: expected a reference to a SceneObject (\"#id\" or a path of object "
         "names, or null), got 5"},
        {R"({"objects": [{"components": [{"type": "Gauge", "prefeb": "templates/Nope"}]}]})",
         "/objects/0/components/0/prefeb: expected the resource path of an ObjectTemplate (or null), got "
         "\"templates/Nope\" (no such file)"},
        {R"({"objects": [{"components": [{"type": "Gauge", "prefeb": "Data/Palette"}]}]})",
         "/objects/0/components/0/prefeb: expected the resource path of an ObjectTemplate (or null), got "
         "\"Data/Palette\" (a Palette)"},
        {R"({"objects": [{"components": [{"type": "Gauge", "picture": "../project.json"}]}]})",
         "/objects/0/components/0/picture: expected the resource path of a Texture (or null), got "
         "\"../project.json\" (the path leaves the assets folder)"},
        {R"({"objects": [{"tag": "Boss"}]})", "/objects/0/tag: expected a tag of the project, got \"Boss\""},
        {R"({"objects": [{"layer": "Water"}]})",
         "/objects/0/layer: expected a layer name of the project or a number 0..31, got \"Water\""},
        {R"({"objects": [{"layer": 32}]})",
         "/objects/0/layer: expected a layer name of the project or a number 0..31, got 32"},
        {R"({"objects": [{"id": "a"}, {"id": "a"}]})",
         "/objects/1/id: expected an id not used before in this file, got \"a\""},
        {R"({"objects": [{"children": [{"children": 7}]}]})",
         "/objects/0/children/0/children: expected a list, got 7"},
    };

    World world;
    auto& loader = world.Module<SceneLoader>();
    // A good scene is loaded first, because an empty world could not show whether a refused load
    // removes or replaces what is there.
    ASSERT_TRUE(loader.LoadScene("second"));
    const std::size_t objects = world.objectCount();
    // Held as a copy, so later changes to the world's own list can't alter what it is compared
    // with.
    const auto scenes = world.LoadedScenes();
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(loader.LoadSceneText(c.json, file)) << c.json;
        // Stops at the first case with a wrong number of errors, since the next line needs an
        // entry to read.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.json;
        EXPECT_EQ(log.Lines()[0].text, std::string(file) + ": " + c.message);
        // An equal object count means that objects read before the fault were not left behind; in
        // the case with a misspelt "Needle" index, for example, three valid ones come ahead of it.
        EXPECT_EQ(world.objectCount(), objects) << c.json;
        EXPECT_EQ(world.LoadedScenes(), scenes) << c.json;
        EXPECT_NE(world.Find("LevelParameter"), nullptr) << c.json;
    }
}

// Follows a fault across files: the refused template is named with its own path and pointer, and
// the scene that wanted it is refused as well.
TEST_F(DataTest, RefusedTemplateOrAssetIsNotLoadedAndItsReferrerSaysSo) {
    // A nested refused file logs its own message; the file that refers to it logs one too.
    World world;
    LogCapture log;
    EXPECT_FALSE(world.Module<SceneLoader>().LoadSceneText(
        R"({"objects": [{"components": [{"type": "Gauge", "prefeb": "templates/Broken"}]}]})", "s.json"));
    // The order is fixed too: the inner file is read while the field that names it is being
    // filled, so its line comes before the line of the scene.
    ASSERT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(log.Lines()[0].text,
              "assets/templates/Broken.json: /root/components/0/count: expected an integer, got true");
    EXPECT_EQ(
        log.Lines()[1].text,
        "s.json: /objects/0/components/0/prefeb: expected the resource path of an ObjectTemplate (or null), "
        "got \"templates/Broken\" (the file was refused)");
    EXPECT_EQ(world.objectCount(), 0u);
    // Asking for the template directly gives null as well, so the refusal does not depend on who
    // asks.
    EXPECT_EQ(Resources::Load("templates/Broken"), nullptr);

    // An asset whose fields lead back to itself is refused instead of read forever.
    log.Clear();
    // The asset's next field names the asset itself. The load must notice that this path is
    // already being read; following it would start the same load again without end.
    EXPECT_EQ(Resources::Load("Data/Loop"), nullptr);
    EXPECT_TRUE(
        log.Contains("assets/Data/Loop.json: /next: expected the resource path of a Palette (or null), got "
                     "\"Data/Loop\" (it refers back to itself)"));
}
