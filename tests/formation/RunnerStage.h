/*
 * Builds the whole scene in one constructor and gives tests a few calls to drive it. Objects,
 * components and their settings are put together inside a single creation batch, which closes when
 * the constructor ends. After that a test may still change fields, then lets time pass with
 * Frames. FillTo only adds, so it does nothing when the formation already holds enough, and it
 * counts the lipstick placed by the constructor.
 */
#pragma once
// A small runner on the game's test world, built from the game's own templates: a camera, the drag detector,
// a walker that carries a formation (its first row holding one lipstick) along a straight path of points.

#include "formation/GroupManager.h"
#include "formation/Lipstick.h"
#include "formation/PathWalkController.h"
#include "formation/Spine.h"
#include "formation/input/DragController.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/view/Camera.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The pointers refer to objects that live in the stage's world, so they must not be used once the
// stage is gone.
struct RunnerStage : GameTestWorld {
    platform::Camera* camera = nullptr;
    Tovrin::InputSys::DragController* drag = nullptr;
    platform::SceneObject* runner = nullptr;
    platform::Transform* rows = nullptr;
    platform::Transform* firstRow = nullptr;
    Tovrin::Group::GroupManager* group = nullptr;
    // Stays null when the options leave the walker out; the path points are created either way.
    Tovrin::Path::PathWalkController* walker = nullptr;
    std::vector<platform::SceneObject*> points;

    struct Options {
        std::vector<float> pointZ{0, 100};
        // Step i applies from point i on to the next, so the list needs a closing End for the last
        // point.
        std::vector<Tovrin::Path::MoveType> steps{Tovrin::Path::MoveType::Forward,
                                                  Tovrin::Path::MoveType::End};
        float rowSpace = 0.75f;
        float itemWidth = 0.5f;
        bool withWalker = true;
    };

    // Delegating keeps Options{} out of a default argument, where some compilers reject a nested
    // type with member initialisers before the enclosing class is complete.
    RunnerStage() : RunnerStage(Options{}) {}

    explicit RunnerStage(const Options& o) {
        using namespace platform;
        // The width matters to the walker, which turns dragged pixels into metres with it.
        world.screen = {1080, 1920};
        World::CreationBatch batch(world);
        SceneObject& eye = world.CreateObject("Main Camera");
        eye.tag = "MainCamera";
        camera = eye.AddComponent<Camera>();
        camera->fieldOfView = 60;
        drag = world.CreateObject("InputSys").AddComponent<Tovrin::InputSys::DragController>();
        runner = &world.CreateObject("Runner");
        rows = &world.CreateObject("Rows", &runner->transform()).transform();
        // Row 0 is put together by hand, while the group has the row template for the rows it
        // opens later.
        SceneObject& row0 = world.CreateObject("Row0", rows);
        row0.tag = "Spine";
        row0.AddComponent<RigidBody>()->isKinematic = true;
        auto* box = row0.AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {0.125f, 0.8f, 0.4f};
        row0.AddComponent<Spine>();
        firstRow = &row0.transform();
        SceneObject* first = world.Instantiate(*Template("templates/Lipstick"), firstRow);
        // This lipstick does not join through the group, so it is given the tag and the layer of a
        // member here.
        first->tag = "LipstickGroup";
        first->layer = world.project.NameToLayer("QueueItem");
        for (std::size_t i = 0; i < o.pointZ.size(); ++i) {
            points.push_back(&world.CreateObject("P" + std::to_string(i)));
            points.back()->transform().SetPosition({0, 0, o.pointZ[i]});
        }
        group = runner->AddComponent<Tovrin::Group::GroupManager>();
        group->firstRow = firstRow;
        // The ninth lipstick is the first to open a second row.
        group->rowLength = 8;
        group->rowSpace = o.rowSpace;
        group->itemWidth = o.itemWidth;
        group->itemEuler = {0, 0, 0};
        group->itemScale = {1, 1, 1};
        group->rowPrefeb = Template("templates/Row");
        group->itemPrefeb = Template("templates/Lipstick");
        if (o.withWalker) {
            walker = runner->AddComponent<Tovrin::Path::PathWalkController>();
            for (auto* p : points) walker->pointList.emplace_back(&p->transform());
            walker->pathList = o.steps;
            walker->walker = &runner->transform();
            // The walker carries the runner along the path, while the handler, the first row,
            // slides sideways within it, so the two can move independently.
            walker->handler = firstRow;
            walker->isSneakWalker = false;
        }
    }

    platform::Input& input() { return world.Module<platform::Input>(); }
    /// `frames` frames of `dt` seconds.
    void Frames(int frames = 1, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) world.Tick(dt);
    }
    /// Adds lipsticks from the template until the formation holds `count`.
    void FillTo(int count) {
        while (group->total < count) group->AddItem();
    }
    /// A free lipstick standing at `at`.
    platform::SceneObject& Free(const platform::Vector3& at) {
        platform::SceneObject* o =
            world.Instantiate(*Template("templates/Lipstick"), at, platform::math::Identity());
        EXPECT_NE(o, nullptr);
        return *o;
    }
};
