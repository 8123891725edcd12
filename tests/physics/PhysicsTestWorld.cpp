/*
 * Builds scenes for the physics tests in code, with one object per call holding a collider and,
 * for moving things, a rigid body. The helpers return references to components inside the world,
 * so a test adjusts mass, gravity or layer before stepping. Contact logs share one list, which
 * keeps lines from different objects in the order they were heard.
 */
#include "PhysicsTestWorld.h"

#include "platform/core/SceneObject.h"

namespace physics_test {

PhysicsTestWorld::PhysicsTestWorld() : world(ProjectSettings()) {}

BoxCollider& PhysicsTestWorld::Ground(float size) {
    // The centre sits half the fixed height of 1 below zero: -0.5 + 0.5 = 0, whatever the size.
    return StaticBox("Ground", Vector3(0, -0.5f, 0), Vector3(size, 1, size));
}

BoxCollider& PhysicsTestWorld::StaticBox(const std::string& name, const Vector3& center,
                                         const Vector3& size) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(center);
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    return *box;
}

RigidBody& PhysicsTestWorld::DynamicBall(const std::string& name, const Vector3& position, float radius) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>()->radius = radius;
    return *o.AddComponent<RigidBody>();
}

RigidBody& PhysicsTestWorld::DynamicBox(const std::string& name, const Vector3& position,
                                        const Vector3& size) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>()->size = size;
    return *o.AddComponent<RigidBody>();
}

RigidBody& PhysicsTestWorld::Capsule(const std::string& name, const Vector3& position, float radius,
                                     float height) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    auto* c = o.AddComponent<CapsuleCollider>();
    c->radius = radius;
    c->height = height;
    return *o.AddComponent<RigidBody>();
}

BoxCollider& PhysicsTestWorld::TriggerBox(const std::string& name, const Vector3& center,
                                          const Vector3& size) {
    BoxCollider& b = StaticBox(name, center, size);
    b.isTrigger = true;
    return b;
}

ContactLog& PhysicsTestWorld::Log(SceneObject& object) {
    auto* log = object.AddComponent<ContactLog>();
    // The log keeps a pointer to this fixture's own list, so the fixture must stay at its address
    // while the world steps.
    log->lines = &lines;
    return *log;
}

void PhysicsTestWorld::Steps(int n) {
    for (int i = 0; i < n; ++i) world.Tick(world.time.fixedDeltaTime);
}

std::vector<std::string> PhysicsTestWorld::LinesOf(const std::string& prefix) const {
    std::vector<std::string> out;
    // A match counts only at position 0, so "Car" also selects lines from "CarVolume".
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace physics_test
