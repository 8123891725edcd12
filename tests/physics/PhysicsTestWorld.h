#pragma once
// Small worlds for the physics tests: a ground, boxes, balls and capsules made in code, and a
// recorder of the contact moments an object hears.

#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <string>
#include <vector>

namespace physics_test {

using namespace platform;

/// Writes "begin Other", "stay Other", "end Other", "hit Other" for each moment it hears.
struct ContactLog : Component {
    std::vector<std::string>* lines = nullptr;
    void OnTriggerBegin(Collider& other) override { Add("begin", other); }
    void OnTriggerStay(Collider& other) override { Add("stay", other); }
    void OnTriggerEnd(Collider& other) override { Add("end", other); }
    void OnCollisionBegin(const Collision& c) override {
        Add("hit", *c.collider);
        last = c;
    }
    void Add(const char* what, Collider& other) {
        if (lines) lines->push_back(sceneObject().name + " " + what + " " + other.sceneObject().name);
    }
    Collision last;
};

class PhysicsTestWorld {
public:
    PhysicsTestWorld();

    World world;
    std::vector<std::string> lines;

    PhysicsWorld& physics() { return world.Module<PhysicsWorld>(); }
    /// A static box whose top face is at y = 0.
    BoxCollider& Ground(float size = 40);
    BoxCollider& StaticBox(const std::string& name, const Vector3& center, const Vector3& size);
    RigidBody& DynamicBall(const std::string& name, const Vector3& position, float radius = 0.5f);
    RigidBody& DynamicBox(const std::string& name, const Vector3& position, const Vector3& size);
    RigidBody& Capsule(const std::string& name, const Vector3& position, float radius = 0.3f,
                       float height = 1.2f);
    /// A trigger volume (box) on an object of its own.
    BoxCollider& TriggerBox(const std::string& name, const Vector3& center, const Vector3& size);
    /// Records what `object` hears into `lines`.
    ContactLog& Log(SceneObject& object);
    /// Runs whole physics steps.
    void Steps(int n);
    /// Lines that start with `prefix`.
    std::vector<std::string> LinesOf(const std::string& prefix) const;
};

}  // namespace physics_test
