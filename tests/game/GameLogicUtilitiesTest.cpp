/*
 * Exercises GameLogicController's helpers one at a time: segment intersection, vector rotation,
 * time-scale fading, timed effects and the routine that takes in the formation at the end of a
 * run. The simple helpers are called directly on a controller in a small world, and their results
 * are read from return values, the clock, the scene and the captured log. The routine runs as a
 * coroutine on a RunnerStage without a walker, with time advanced to chosen moments between its
 * steps. The last test fills the controller's fields from JSON instead.
 */
#include "game/GameLogicController.h"
#include "kit/EasyLock.h"
#include "platform/data/Clone.h"
#include "platform/data/SceneLoader.h"
#include "tests/formation/RunnerStage.h"

#include <cmath>

using namespace platform;
using Tovrin::Game::GameLogicController;

namespace {
struct Logic : GameTestWorld {
    GameLogicController* logic = &*world.CreateObject("GameLogic").AddComponent<GameLogicController>();
};
}  // namespace

TEST(GameLogicUtilities, GetIntersectionOfSegments) {
    // `result` is 1 where the crossing lies on both segments, -1 where only the extended lines
    // meet, and 0 where they are parallel or a segment is a single point. With 0 the out parameter
    // keeps its old value, which `writes` records. `line` is the one log line expected; null means
    // an empty log.
    struct Case {
        Vector2 a, b, c, d;
        int result;
        bool writes;
        Vector2 at;
        const char* line;
    };
    const Vector2 untouched(-99, -99);
    // In the second case the lines meet at (2, 2), beyond the first segment's end at (1, 1): the
    // result is -1, yet the point is still written.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, true, {1, 1}, nullptr},
        {{0, 0}, {1, 1}, {0, 4}, {4, 0}, -1, true, {2, 2}, nullptr},
        {{0, 0}, {4, 0}, {1, -1}, {1, 1}, 1, true, {1, 0}, nullptr},
        {{0, 0}, {2, 0}, {2, 0}, {2, 3}, 1, true, {2, 0}, nullptr},  // touching at an end
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0, false, {}, nullptr},     // parallel
        {{1, 1}, {1, 1}, {1, 1}, {1, 1}, 0, false, {}, "ABCD是同一个点！"},
        {{1, 1}, {1, 1}, {3, 1}, {3, 1}, 0, false, {}, "AB是一个点，CD是一个点，且AC不同！"},
        {{1, 1}, {1, 1}, {0, 0}, {2, 2}, 0, false, {}, "A、B是一个点，且在CD线段上！"},
        {{1, 2}, {1, 2}, {0, 0}, {2, 2}, 0, false, {}, "A、B是一个点，且不在CD线段上！"},
        {{0, 0}, {2, 2}, {1, 1}, {1, 1}, 0, false, {}, "C、D是一个点，且在AB线段上！"},
        {{0, 0}, {2, 2}, {1, 0}, {1, 0}, 0, false, {}, "C、D是一个点，且不在AB线段上！"},
    };
    for (const Case& c : cases) {
        Logic l;
        Vector2 at = untouched;
        EXPECT_EQ(l.logic->GetIntersection(c.a, c.b, c.c, c.d, at), c.result);
        if (c.writes) {
            EXPECT_NEAR(at.x, c.at.x, 1e-5f);
            EXPECT_NEAR(at.y, c.at.y, 1e-5f);
        } else {
            EXPECT_EQ(at, untouched);
        }
        if (c.line) {
            EXPECT_TRUE(l.log.Contains(c.line)) << c.line;
            EXPECT_EQ(l.log.Lines().size(), 1u) << c.line;
        } else {
            EXPECT_TRUE(l.log.Lines().empty());
        }
    }
}

TEST(GameLogicUtilities, RotateVector2ByAngleRoundsSinesAndCosinesToWholeNumbers) {
    struct Case {
        float angle;
        Vector2 in, out;
    };
    // Positive angles turn clockwise: x' = x cos + y sin, y' = y cos - x sin. At 45 degrees both
    // factors, 0.707, round to 1, so (2, 1) becomes (2 + 1, 1 - 2) = (3, -1), which also changes
    // its length. At 30 the cosine rounds to 1 and the sine, 0.5, to 0, so the vector stays as it
    // was.
    const Case cases[] = {{90, {1, 0}, {0, -1}}, {180, {2, 3}, {-2, -3}}, {-90, {1, 0}, {0, 1}},
                          {45, {2, 1}, {3, -1}}, {30, {1, 0}, {1, 0}},    {0, {4, 5}, {4, 5}}};
    Logic l;
    for (const Case& c : cases) {
        const Vector2 r = l.logic->RotateVector2ByAngle(c.angle, c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-6f) << c.angle;
        EXPECT_NEAR(r.y, c.out.y, 1e-6f) << c.angle;
    }
}

TEST(GameLogicUtilities, FadeTimeScale) {
    {
        Logic l;
        // With a duration of 0 the expected scale is 0, not the 0.5 passed in, and no fade is left
        // running.
        l.logic->FadeTimeScale(0.5f, 0);
        EXPECT_EQ(l.world.time.timeScale, 0);
        EXPECT_FALSE(l.logic->isTimeFading());
    }
    {
        Logic l;
        // A negative value and a negative duration are each refused with a warning, leaving the
        // scale alone and starting no fade.
        l.logic->FadeTimeScale(-1, 2);
        l.logic->FadeTimeScale(1, -2);
        EXPECT_EQ(l.log.Count(LogLevel::Warning, "duration || value = > FadeTimeScale，参数小于0，无法生效"),
                  2);
        EXPECT_EQ(l.world.time.timeScale, 1);
        EXPECT_FALSE(l.logic->isTimeFading());
    }
    {
        // Toward 0.5 over 1 s of scaled time: the step shrinks as the game slows.
        Logic l;
        // The test advances the fade itself, calling TimeScaleFade after each tick. The first 0.1
        // s is a tenth of the way from 1 to 0.5, hence 0.95.
        l.logic->FadeTimeScale(0.5f, 1);
        l.world.Tick(0.1f);
        l.logic->TimeScaleFade();
        EXPECT_NEAR(l.world.time.timeScale, 0.95f, 1e-5f);
        for (int i = 0; i < 100; ++i) {
            l.world.Tick(0.1f);
            l.logic->TimeScaleFade();
        }
        EXPECT_NEAR(l.world.time.timeScale, 0.5f, 1e-5f);
        EXPECT_FALSE(l.logic->isTimeFading());
        // A second fade takes its own time instead of jumping to its end.
        l.logic->FadeTimeScale(1, 1);
        l.world.Tick(0.2f);  // 0.1 s of scaled time at half speed
        l.logic->TimeScaleFade();
        EXPECT_NEAR(l.world.time.timeScale, 0.55f, 1e-5f);
    }
}

TEST(GameLogicUtilities, ActiveEffectSpawnsACopyThatGoesAfterItsDelay) {
    Logic l;
    SceneObject& source = l.world.CreateObject("Sparkle");
    source.SetActive(false);
    auto effect = std::make_shared<LiveTemplate>(source);
    SceneObject& anchor = l.world.CreateObject("Anchor");
    anchor.transform().SetPosition({5, 0, 0});
    // Given a transform, the copy becomes its child, offset from it: (5, 0, 0) + (0, 1, 0). Given
    // a position, the copy is a root object at (0, 0, 3) + (1, 0, 0).
    l.logic->ActiveEffect(anchor.transform(), effect, 0.5f, {0, 1, 0}, {2, 2, 2});
    l.logic->ActiveEffect(Vector3(0, 0, 3), effect, 1.0f, {1, 0, 0}, {3, 3, 3});
    ASSERT_EQ(anchor.transform().childCount(), 1);
    Ref<SceneObject> child(anchor.transform().GetChild(0)->sceneObject());
    EXPECT_EQ(child->transform().position(), Vector3(5, 1, 0));
    EXPECT_EQ(child->transform().localScale(), Vector3(2));
    SceneObject* loose = nullptr;
    // The copy keeps the source's name, so the source itself has to be ruled out by address.
    for (Transform* root : l.world.roots())
        if (root->sceneObject().name == "Sparkle" && &root->sceneObject() != &source)
            loose = &root->sceneObject();
    ASSERT_NE(loose, nullptr);
    Ref<SceneObject> looseRef(loose);
    EXPECT_EQ(loose->transform().position(), Vector3(1, 0, 3));
    // At 0.6 s the 0.5 s copy is gone and the 1 s copy remains; at 1.1 s both are gone. A Ref
    // tests false once its object is destroyed, which a plain pointer could not show.
    l.world.Run(0.6f);
    EXPECT_FALSE(child);
    EXPECT_TRUE(looseRef);
    l.world.Run(0.5f);
    EXPECT_FALSE(looseRef);
    l.logic->ActiveEffect(anchor.transform(), nullptr, 1, {}, {1, 1, 1});
    l.logic->ActiveEffect(Vector3(0), nullptr, 1, {}, {1, 1, 1});
    EXPECT_EQ(l.log.Count(LogLevel::Error, "特效材质丢失！！请查看属性窗口"), 2);
}

namespace {
// A stage whose formation stands still, with a controller whose wins are counted. More than one
// win would show in `wins`, since it is a count and not a flag.
struct EndOfRun : RunnerStage {
    GameLogicController* logic = nullptr;
    int wins = 0;
    static Options Still() {
        Options o;
        o.withWalker = false;
        return o;
    }
    EndOfRun() : RunnerStage(Still()) {
        logic = world.CreateObject("GameLogic").AddComponent<GameLogicController>();
        logic->OnGameSuccess.Subscribe(&wins, [this] { ++wins; });
    }
    void Start() {
        logic->StartRoutine(logic->LipstickUsed(Ref<Tovrin::Group::GroupManager>(group)), "LipstickUsed");
    }
};
}  // namespace

TEST(GameLogicUtilities, LipstickUsedTakesTheFormationRowByRowThenDeclaresTheWin) {
    EndOfRun e;
    e.FillTo(16);  // two full rows
    e.Frames(30);
    Transform& first = *e.firstRow->GetChild(e.firstRow->childCount() - 1);  // the row empties from its end
    e.Start();
    EXPECT_TRUE(e.group->isInvisible);
    // No time has passed since Start: the routine runs at once up to its first wait, and a row is
    // counted out whole when its turn begins.
    EXPECT_EQ(e.group->total, 8);
    // The whole 240 degrees about z, not the shorter way back round to the same place.
    e.ExpectPaths({{"turn", [&] { return GameTestWorld::Degrees(first.eulerAngles().z, -10); }, 0, 240, 0,
                    0.3f, Ease::OutQuad, 0, 0.05f}},
                  0.35f);
    // Row 0: eight lipsticks 0.1 s apart (0.8 s), then 0.75 s; row 1 the same; then the win.
    e.world.Run(1.5f - 0.35f);
    // Row 1 begins at 0.8 + 0.75 = 1.55 s, between the checks at 1.5 and 1.6 s. Two rows take 3.1
    // s, which is when the win is checked.
    EXPECT_EQ(e.group->total, 8);
    e.world.Run(0.1f);
    EXPECT_EQ(e.group->total, 0);
    EXPECT_EQ(e.wins, 0);
    e.world.Run(1.5f);
    EXPECT_EQ(e.wins, 1);
    // The lipsticks handed in become children of the controller, so all 16 can be counted there.
    int owned = e.logic->transform().childCount();
    EXPECT_EQ(owned, 16);
    float z = e.logic->transform().GetChild(0)->eulerAngles().z;
    EXPECT_NEAR(z, 240, 0.5f);
}

TEST(GameLogicUtilities, LipstickUsedEndsOnAnEmptyOrDriftedFormation) {
    {
        EndOfRun e;
        e.Frames();
        e.group->RemoveRow(0);
        e.Start();
        // With no row to take, the routine reaches the win within Start, before any frame runs.
        EXPECT_EQ(e.wins, 1);
    }
    {
        EndOfRun e;
        e.Frames();
        // The total can now no longer reach 0 by counting out rows, so the routine has to end when
        // the rows run out.
        e.group->total += 3;  // lipsticks lost without being counted out
        e.Start();
        e.world.Run(2);
        EXPECT_EQ(e.wins, 1);
    }
}

// The controller outlives the level: lipsticks destroyed while it is still handing them in (a
// level unloaded under it) are passed over, and the run still ends.
TEST(GameLogicUtilities, LipstickUsedPassesOverLipsticksDestroyedUnderIt) {
    EndOfRun e;
    e.FillTo(8);
    e.Frames(30);
    // Collected before the start, because the row loses children as they are handed in.
    std::vector<Transform*> row;
    for (int i = 0; i < e.firstRow->childCount(); ++i) row.push_back(e.firstRow->GetChild(i));
    e.Start();
    e.world.Run(0.15f);  // two handed in, six waiting
    // Those handed in already have the controller as parent and are spared; the other six vanish
    // while the routine still has them to go through.
    for (Transform* t : row)
        if (t->parent() != &e.logic->transform()) e.world.DestroyNow(t->sceneObject());
    e.world.Run(2);
    EXPECT_EQ(e.wins, 1);
    EXPECT_EQ(e.world.caughtErrors(), 0);
}

TEST(GameLogicController, TheRunnerFieldsAreSettableFromLevelData) {
    GameTestWorld w;
    World& world = w.world;
    // "#" refers to an id given elsewhere in the data: an object's "id", as in "#p0" and "#rows",
    // or a component's "$id", as in "#lock" and "#group".
    ASSERT_TRUE(world.Module<SceneLoader>().LoadSceneText(R"({"objects": [
        {"name": "Rows", "id": "rows", "components": [{"$type": "GroupManager", "$id": "group"}]},
        {"name": "P0", "id": "p0"},
        {"name": "CameraRig", "components": [{"$type": "EasyLock", "$id": "lock"}]},
        {"name": "GameLogic", "components": [{"$type": "GameLogicController",
            "holdTimer": 0.25, "isHolding": true, "path": ["#p0"], "pathPoint": [[1, 2], [3, 4]], "total": 7,
            "offset": [1, 2, 3], "mouseOrigin": [0, 1, 0], "mouseDirect": [0, 0, 1], "mouseCache": [2, 0, 0],
            "directCache": [0, 3, 0], "cameraLock": "#lock", "startDirector": "#p0", "endDirector": "#rows",
            "groupMgr": "#group"}]}]})",
                                                          "fields.json"));
    auto* logic = world.FindObjectOfType<GameLogicController>();
    ASSERT_NE(logic, nullptr);
    EXPECT_FLOAT_EQ(logic->holdTimer, 0.25f);
    EXPECT_TRUE(logic->isHolding);
    ASSERT_EQ(logic->path.size(), 1u);
    EXPECT_EQ(logic->path[0]->sceneObject().name, "P0");
    EXPECT_EQ(logic->pathPoint, (std::vector<Vector2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(logic->total, 7);
    EXPECT_EQ(logic->offset, Vector3(1, 2, 3));
    EXPECT_EQ(logic->directCache, Vector3(0, 3, 0));
    ASSERT_TRUE(logic->cameraLock);
    EXPECT_EQ(logic->cameraLock->sceneObject().name, "CameraRig");
    EXPECT_EQ(logic->endDirector->name, "Rows");
    EXPECT_EQ(logic->groupMgr->sceneObject().name, "Rows");
}
