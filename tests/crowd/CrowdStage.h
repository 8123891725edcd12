#pragma once
// A small race level built from the game's own templates: a ground with its navigation mesh,
// a leader per team with its car, stickmen and goods placed where a test wants them.

#include "crowd/CollectorArea.h"
#include "crowd/Goods.h"
#include "crowd/Grab.h"
#include "crowd/NavMeshPuppet.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickManController.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

#include <gtest/gtest.h>

#include <string>

inline const platform::ProjectSettings& GameProject() {
    static platform::ProjectSettings settings = [] {
        platform::ProjectSettings s;
        EXPECT_TRUE(platform::LoadProjectSettings(std::string(CROWD_ASSETS_DIR) + "/project.json", s));
        platform::ProjectSettings::SetGlobal(s);
        return s;
    }();
    return settings;
}

inline std::shared_ptr<platform::ObjectTemplate> Template(const std::string& path) {
    auto t = platform::Resources::Load<platform::ObjectTemplate>(path);
    EXPECT_NE(t, nullptr) << path;
    return t;
}

struct CrowdStage {
    platform::World world{GameProject()};

    explicit CrowdStage(bool withMesh = true) {
        using namespace platform;
        World::CreationBatch batch(world);
        SceneObject& ground = world.CreateObject("Ground");
        ground.layer = world.project.NameToLayer("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>()->size = {60, 1, 60};
        if (withMesh) world.CreateObject("NavMesh").AddComponent<NavMesh>();
    }

    platform::SceneObject& Spawn(const std::string& path, const platform::Vector3& at) {
        platform::SceneObject* o = world.Instantiate(*Template(path), at, platform::math::Identity());
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }

    /// A stickman of `team` standing at `at`, its navigation target an object placed there too.
    StickManController& Stickman(int team, const platform::Vector3& at) {
        platform::SceneObject& root = Spawn("templates/Stickman" + std::to_string(team), at);
        auto* stickman = root.GetComponentInChildren<StickManController>();
        EXPECT_NE(stickman, nullptr);
        return *stickman;
    }

    /// A free good of `value` at `at`, resting on the ground.
    platform::SceneObject& Good(const platform::Vector3& at, int value = 20) {
        platform::SceneObject& good = Spawn("templates/Goods_Common", at);
        good.GetComponent<Goods>()->value = value;
        return good;
    }

    CollectorArea& Car(int team, const platform::Vector3& at) {
        return *Spawn("templates/Car" + std::to_string(team), at).GetComponent<CollectorArea>();
    }

    /// A leader of `team` (tag "Player", a body on the "Leader" layer) with its car.
    PlayerSignController& Leader(int team, const platform::Vector3& at, CollectorArea* car) {
        using namespace platform;
        World::CreationBatch batch(world);
        SceneObject& o = world.CreateObject("Leader" + std::to_string(team));
        o.tag = "Player";
        o.layer = world.project.NameToLayer("Leader");
        o.transform().SetPosition(at);
        auto* body = o.AddComponent<RigidBody>();
        body->useGravity = false;
        body->constraints = FreezeAxes::Rotation | FreezeAxes::PositionY;
        auto* shape = o.AddComponent<CapsuleCollider>();
        shape->radius = 0.3f;
        shape->height = 1.6f;
        shape->center = {0, 0.8f, 0};
        auto* leader = o.AddComponent<PlayerSignController>();
        leader->queueIndex = team;
        leader->prefeb = Template("templates/Stickman" + std::to_string(team));
        leader->createEfk = Template("templates/SpawnPuff");
        leader->reswqnPoint = Ref<Transform>(o.transform());
        if (car) leader->car = Ref<Transform>(car->transform());
        return *leader;
    }

    void Run(float seconds) { world.Run(seconds, 1.0f / 60.0f); }
    /// Runs until `done` holds or `seconds` have passed; whether it held.
    template <class F>
    bool RunUntil(F done, float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) {
            if (done()) return true;
            world.Tick(1.0f / 60.0f);
        }
        return done();
    }
};

/// The hands of a stickman, left then right.
inline Grab& Hand(StickManController& s, int i) { return *s.grabLimbs.at(i); }
