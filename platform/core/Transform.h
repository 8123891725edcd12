#pragma once
// Placement of a scene object in the world and its place in the hierarchy.

#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

class SceneObject;
class World;

namespace physics_detail {
struct ColliderState;
struct BodyState;
}  // namespace physics_detail

class Transform {
public:
    explicit Transform(SceneObject& owner);
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *owner_; }
    /// Refs to a transform live as long as its scene object.
    const std::shared_ptr<LifeToken>& lifeToken() const;
    std::string DebugName() const;

    // World placement.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    /// World Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    /// World scale, ignoring skew from rotated parents.
    Vector3 lossyScale() const;

    // Placement relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);

    // Directions in world space (unit length).
    Vector3 right() const;
    Vector3 up() const;
    Vector3 forward() const;
    /// Turns the object so that its forward is `direction`.
    void SetForward(const Vector3& direction);
    /// Turns the object so that its forward points at `worldPoint`.
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = math::Up());
    /// Moves by `delta`, in world axes or in the object's own axes.
    void Translate(const Vector3& delta, bool inWorldSpace = false);
    /// Turns by Euler angles in degrees, about the object's own axes or the world's.
    void Rotate(const Vector3& degrees, bool inWorldSpace = false);

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    /// Rotates a direction (no scale).
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;
    /// Rotates and scales a vector (no translation).
    Vector3 TransformVector(const Vector3& local) const;
    const Matrix4& localToWorldMatrix() const;
    const Matrix4& worldToLocalMatrix() const;

    // Hierarchy.
    Transform* parent() const { return parent_; }
    Transform& root();
    /// Moves this object under `newParent` (nullptr: a root). With `keepWorldPlacement` the
    /// object stays where it is in the world; otherwise its local values are kept.
    void SetParent(Transform* newParent, bool keepWorldPlacement = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    /// Child by name, or a path of names separated by '/'; nullptr when none.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

    /// Changes whenever the world placement of this object changes (for modules that mirror it):
    /// the latest change stamp on the way up to the root, so moving a parent costs nothing per child.
    std::uint64_t version() const { return LatestOnTheWayUp(&Transform::stamp_); }
    /// Changes whenever the world scale of this object may have changed (its own or a parent's
    /// scale, or a new parent); moves and turns leave it alone.
    std::uint64_t scaleVersion() const { return LatestOnTheWayUp(&Transform::scaleStamp_); }

    /// What the physics module simulates on this object: the heads of its records' lists (the
    /// module's own; nothing else reads them).
    struct PhysicsRecords {
        physics_detail::ColliderState* colliders = nullptr;
        physics_detail::BodyState* bodies = nullptr;
    };
    PhysicsRecords& physicsRecords() { return physics_; }
    const PhysicsRecords& physicsRecords() const { return physics_; }
    /// Moves `out` the transforms moved since the last call (each once; what is under a moved
    /// transform moved with it, unlisted) and empties the world's list of them.
    static void TakeMoved(World& world, std::vector<Transform*>& out);

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void MarkScaleChanged();
    /// This transform and every descendant not yet dirty (their stamps stay: versions look up).
    void MarkSubtreeDirty();
    std::uint64_t LatestOnTheWayUp(std::uint64_t Transform::*stamp) const {
        std::uint64_t v = this->*stamp;
        for (const Transform* p = parent_; p; p = p->parent_) v = v > p->*stamp ? v : p->*stamp;
        return v;
    }
    void Update() const;
    std::vector<Transform*>& Siblings() const;

    // What walks up the hierarchy each step (parent, change stamps, dirty flag) shares the first
    // cache line; the world matrix and its inverse, read less often, come last.
    SceneObject* owner_;
    Transform* parent_ = nullptr;
    // Stamps from the world's counter, so within a world a stamp never repeats.
    std::uint64_t stamp_;
    std::uint64_t scaleStamp_;
    mutable bool dirty_ = true;
    mutable bool inverseStale_ = true;
    std::int32_t movedSlot_ = -1;  // in the world's list of moved transforms, or -1
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    std::vector<Transform*> children_;
    PhysicsRecords physics_;

    mutable Vector3 worldPosition_{0};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 worldScale_{1};
    mutable Matrix4 world_{1};
    mutable Matrix4 inverse_{1};
};

}  // namespace platform
