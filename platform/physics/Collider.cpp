/*
 * Describes colliders as plain shapes, first in their object's own space and then in the world,
 * and ties their life to the physics world. Each kind's LocalShape cleans up its fields, and
 * ToWorldShape applies position, rotation and scale and works out the bounds. Enabling a collider
 * adds it to PhysicsWorld, disabling removes it, and destroying makes the world forget it.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace platform {

SceneObject& Collision::sceneObject() const {
    if (!collider) throw MissingReference("Collider");
    return collider->sceneObject();
}

Transform& Collision::transform() const { return sceneObject().transform(); }

RigidBody* Collider::attachedRigidbody() const {
    // The stored answer holds only while no new resolve is due; until then the parents are
    // searched for the nearest active body.
    if (state_ && !state_->needsResolve) return state_->attached.Get();
    for (const Transform* t = &transform(); t; t = t->parent())
        for (RigidBody* b : t->sceneObject().GetComponents<RigidBody>())
            if (b->isActiveAndEnabled()) return b;
    return nullptr;
}

ColliderShape Collider::worldShape() const {
    const Transform& t = transform();
    return ToWorldShape(LocalShape(), t.position(), t.rotation(), t.lossyScale());
}

void Collider::OnEnabled() {
    // Checked at the first enabling only, so switching a collider on and off doesn't repeat the
    // warnings.
    if (!shapeChecked_) {
        shapeChecked_ = true;
        ReportBadShape();
    }
    world().Module<PhysicsWorld>().AddCollider(*this);
}

// Level data may give a negative size or radius, or an object scaled to nothing: the shape then
// uses the size's magnitude (a box) or nothing (a radius, a length), and says so once.
void Collider::ReportBadShape() const {
    // The raw fields are read, because LocalShape has already turned negative values into usable
    // ones. For a capsule x is the radius and y the height.
    const Vector4 p = ShapeParameters();
    switch (LocalShape().kind) {
        case ColliderShape::Kind::Box:
            if (p.x < 0 || p.y < 0 || p.z < 0)
                ReportOutOfRange(*this, "size",
                                 fmt::format("({}, {}, {}) has a negative side; the box uses its magnitude",
                                             p.x, p.y, p.z));
            break;
        case ColliderShape::Kind::Capsule:
            if (p.y < 0)
                ReportOutOfRange(*this, "height",
                                 fmt::format("is {}, below 0; the capsule is a sphere", p.y));
            [[fallthrough]];
        case ColliderShape::Kind::Sphere:
            if (p.x < 0)
                ReportOutOfRange(*this, "radius", fmt::format("is {}, below 0; the shape has none", p.x));
            break;
    }
    const Vector3 scale = transform().lossyScale();
    // Written as a negation so that a NaN scale is reported as well.
    if (!(scale.x > 0 && scale.y > 0 && scale.z > 0))
        Log::Warning("{}: the object's scale ({}, {}, {}) has an axis of 0 or below; the shape is {}",
                     DebugName(), scale.x, scale.y, scale.z,
                     scale.x == 0 || scale.y == 0 || scale.z == 0 ? "flat along it" : "mirrored along it");
}

void Collider::OnDisabled() {
    // Looked up with FindModule, as there is nothing to remove when the world has no physics
    // module.
    if (auto* p = world().FindModule<PhysicsWorld>()) p->RemoveCollider(*this);
}

void Collider::OnDestroyed() {
    if (auto* p = world().FindModule<PhysicsWorld>()) p->ForgetCollider(*this);
}

ColliderShape BoxCollider::LocalShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.halfExtents = glm::abs(size) * 0.5f;
    return s;
}

ColliderShape SphereCollider::LocalShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = std::max(0.0f, radius);
    return s;
}

ColliderShape CapsuleCollider::LocalShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = std::max(0.0f, radius);
    // Half the full height, caps included; ToWorldShape takes the radius off to find the segment.
    s.halfHeight = std::max(0.0f, height) * 0.5f;
    s.axis = static_cast<int>(direction);
    return s;
}

ColliderShape ToWorldShape(const ColliderShape& local, const Vector3& position, const Quaternion& rotation,
                           const Vector3& scale) {
    // Sizes use the magnitude of the scale, the centre its sign: under a scale of -2, a centre at
    // x = 1 goes to -2 while a half extent of 0.5 becomes 1.
    const Vector3 s = glm::abs(scale);
    ColliderShape w = local;
    w.center = position + rotation * (local.center * scale);
    w.rotation = rotation;
    switch (local.kind) {
        case ColliderShape::Kind::Box: {
            w.halfExtents = local.halfExtents * s;
            const glm::mat3 r = glm::mat3_cast(rotation);
            Vector3 extent(0);
            // Each world axis adds up what the box's three sides reach along it. Half extents of 1
            // turned 45 degrees about y reach 0.707 + 0.707, about 1.41, along x.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) extent[i] += std::abs(r[j][i]) * w.halfExtents[j];
            w.boundsMin = w.center - extent;
            w.boundsMax = w.center + extent;
            // A box has no segment, so both ends rest at its centre.
            w.segmentA = w.segmentB = w.center;
            return w;
        }
        case ColliderShape::Kind::Sphere:
            w.radius = local.radius * std::max({s.x, s.y, s.z});
            w.segmentA = w.segmentB = w.center;
            break;
        case ColliderShape::Kind::Capsule: {
            const int a = std::clamp(local.axis, 0, 2);
            w.radius = local.radius * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
            // The segment joins the cap centres: half height 1 and radius 0.5 leave 0.5 to each
            // side. When the radius is the larger, both ends meet and the shape is a sphere.
            const float half = std::max(0.0f, local.halfHeight * s[a] - w.radius);
            Vector3 axis(0);
            axis[a] = 1;
            axis = rotation * axis;
            w.segmentA = w.center - axis * half;
            w.segmentB = w.center + axis * half;
            w.halfHeight = local.halfHeight * s[a];
            break;
        }
    }
    // Spheres and capsules are a segment thickened by the radius, so padding its ends gives exact
    // bounds. Boxes have returned above.
    w.boundsMin = glm::min(w.segmentA, w.segmentB) - Vector3(w.radius);
    w.boundsMax = glm::max(w.segmentA, w.segmentB) + Vector3(w.radius);
    return w;
}

PLATFORM_COMPONENT(Collider) {
    type.Field("isTrigger", &Collider::isTrigger);
    type.Field("center", &Collider::center);
}

PLATFORM_COMPONENT(BoxCollider) {
    type.Base<Collider>();
    type.Field("size", &BoxCollider::size);
}

PLATFORM_COMPONENT(SphereCollider) {
    type.Base<Collider>();
    type.Field("radius", &SphereCollider::radius);
}

PLATFORM_COMPONENT(CapsuleCollider) {
    type.Base<Collider>();
    type.Field("radius", &CapsuleCollider::radius);
    type.Field("height", &CapsuleCollider::height);
    type.Field("direction", &CapsuleCollider::direction);
}

}  // namespace platform
