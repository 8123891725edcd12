/*
 * Loads a small scene from JSON text and runs it for half a second, then checks that the puppet
 * and the animator work from data alone. The loader has to resolve the puppet's target reference
 * and the animator's controller path, and the puppet then takes its place from that target.
 */
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

#include <gtest/gtest.h>

using namespace platform;

// A stickman as level data writes it: the puppet's settings, its target by reference and the
// animator's controller by resource path.
TEST(StickmanScene, PuppetAndAnimatorComeUpFromLevelData) {
    // Set before loading, since the controller is named by a path under this root.
    Resources::SetRoot(CROWD_ASSETS_DIR);
    ProjectSettings project;
    project.layers[9] = "Stickman";
    project.layers[11] = "Hand";
    World world(project);
    const char* scene = R"({ "objects": [
        { "name": "Ground", "position": [0, -0.5, 0], "components": [ {"type": "BoxCollider", "size": [20, 1, 20]} ] },
        { "name": "Target", "id": "target", "position": [2, 0, 1],
          "components": [ {"type": "Animator", "controller": "anim/Stickman"} ] },
        { "name": "Stickman", "components": [
            {"type": "Puppet", "target": "#target", "height": 1.0, "handOffset": [0.3, 0.1, 0.1], "solverIterations": 8} ] }
      ] })";
    // Opened before the load so that complaints from parsing and creation count too.
    LogCapture log;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadSceneText(scene, "scenes/stickman.json"));
    world.Run(0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    Puppet* puppet = world.FindObjectOfType<Puppet>();
    ASSERT_NE(puppet, nullptr);
    ASSERT_NE(puppet->torso(), nullptr);
    const Vector3 torso = puppet->torso()->position();
    // The Stickman object has no position of its own; x = 2 and z = 1 come from the target.
    EXPECT_NEAR(torso.x, 2.0f, 0.1f);
    EXPECT_NEAR(torso.y, 0.5f, 0.1f);
    EXPECT_NEAR(torso.z, 1.0f, 0.1f);
    EXPECT_EQ(puppet->torso()->solverIterations, 8);

    Animator* animator = world.FindObjectOfType<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetCurrentState().name, "Idle");
}
