// Values of level data outside their range are survived with one log line naming the object, the
// component and the field, and the level goes on.
#include "crowd/PlayerSignController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(LevelValues, OutOfRangeValuesAreReportedOnceByObjectComponentAndField) {
    struct Case {
        const char* object;  // the scene's one object, JSON
        const char* line;    // what its one warning says
    };
    // TriggerArea has a field of its own called "type", here "divide", so its class is named under
    // "$type". The limits differ by field: totalSecond must be at least 1, while crowdLimit,
    // radius and height may be 0. A scale axis of 0 is reported as flat and a negative one as
    // mirrored.
    const Case cases[] = {
        {R"({"name": "Wall", "components": [{"type": "BoxCollider", "size": [2, -1, 3]}]})",
         "Wall: BoxCollider: size (2, -1, 3) has a negative side"},
        {R"({"name": "Ball", "components": [{"type": "SphereCollider", "radius": -0.5}]})",
         "Ball: SphereCollider: radius is -0.5, below 0"},
        {R"({"name": "Body", "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": -2}]})",
         "Body: CapsuleCollider: height is -2, below 0"},
        {R"({"name": "Flat", "scale": [1, 0, 1], "components": [{"type": "BoxCollider"}]})",
         "Flat: BoxCollider: the object's scale (1, 0, 1) has an axis of 0 or below; the shape is flat"},
        {R"({"name": "Mirror", "scale": [-1, 1, 1], "components": [{"type": "SphereCollider"}]})",
         "Mirror: SphereCollider: the object's scale (-1, 1, 1) has an axis of 0 or below; the shape is "
         "mirrored"},
        {R"({"name": "Clock", "components": [{"type": "Timer", "totalSecond": -5}]})",
         "Clock: Timer: totalSecond is -5, below 1"},
        {R"({"name": "Pad", "components": [{"$type": "TriggerArea", "type": "divide", "num": 0}]})",
         "Pad: TriggerArea: num is 0, below 1 for a divide pad"},
        {R"({"name": "Pad", "components": [{"$type": "TriggerArea", "coolDuration": -4}]})",
         "Pad: TriggerArea: coolDuration is -4, not a duration"},
        {R"({"name": "Leader", "components": [{"type": "PlayerSignController", "crowdLimit": -1}]})",
         "Leader: PlayerSignController: crowdLimit is -1, below 0"},
    };
    // Each case has its own world and log, so the counts below concern one object alone.
    for (const Case& c : cases) {
        GameTestWorld w;
        World& world = w.world;
        const LogCapture& log = w.log;
        const std::string scene = std::string(R"({"objects": [)") + c.object + "]}";
        ASSERT_TRUE(world.Module<SceneLoader>().LoadSceneText(scene, "values.json")) << c.object;
        // About six frames follow the load, so a check that reported on every frame would push the
        // count above 1.
        world.Run(0.1f, 1.0f / 60.0f);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.line), 1) << c.line;
        // Counts warnings and errors of whatever wording: the bad value may not set off a second
        // message, in loading or in the frames after it.
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 1) << c.object;
    }
}
