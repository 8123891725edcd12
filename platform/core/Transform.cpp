/*
 * Stores each object's placement relative to its parent and works out the world placement only
 * when it is read. Setters write local values and call MarkDirty, which takes a new change stamp,
 * lists the transform as moved and flags its subtree; getters call Update, which brings the
 * parents up to date first. World setters convert their argument through the parent and then store
 * local values. The code relies on one rule: everything under a dirty transform is dirty too, so a
 * clean flag vouches for the whole chain above it.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace platform {

const std::shared_ptr<LifeToken>& Transform::lifeToken() const { return owner_->lifeToken(); }
std::string Transform::DebugName() const { return owner_->DebugName(); }

// Both stamps start equal. A new transform is dirty but not in the moved list; it gets there with
// its first change.
Transform::Transform(SceneObject& owner)
    : owner_(&owner), stamp_(owner.world().NextTransformStamp()), scaleStamp_(stamp_) {}

Transform::~Transform() {
    if (movedSlot_ < 0) return;
    auto& list = owner_->world().MovedList();
    // The last entry fills the gap, so removal costs the same however long the list is. If this
    // transform is itself the last entry, it is copied onto itself and then popped.
    list[movedSlot_] = list.back();
    list[movedSlot_]->movedSlot_ = movedSlot_;
    list.pop_back();
}

void Transform::MarkDirty() {
    World& w = owner_->world();
    stamp_ = w.NextTransformStamp();
    // Listed once until the physics module takes the list, so what it keeps in step with
    // transforms costs what moved, not what exists.
    if (movedSlot_ < 0) {
        auto& list = w.MovedList();
        movedSlot_ = static_cast<std::int32_t>(list.size());
        list.push_back(this);
    }
    // If the flag is already set, the descendants are flagged too and the walk can be skipped. The
    // stamp above is still renewed, because version() must change even when nobody has read the
    // placement in between.
    if (!dirty_) MarkSubtreeDirty();
}

void Transform::TakeMoved(World& world, std::vector<Transform*>& out) {
    auto& list = world.MovedList();
    // Slots are reset before the list is handed over, so the next change to any of these
    // transforms lists it again. The swap then trades buffers with the caller, and whatever out
    // held before is dropped.
    for (Transform* t : list) t->movedSlot_ = -1;
    out.swap(list);
    list.clear();
}

void Transform::MarkSubtreeDirty() {
    dirty_ = true;
    // Children of a dirty transform are dirty already, so the walk stops there.
    for (Transform* c : children_)
        if (!c->dirty_) c->MarkSubtreeDirty();
}

void Transform::MarkScaleChanged() {
    MarkDirty();
    // Shares the stamp MarkDirty has just taken, so a scale change shows in both version() and
    // scaleVersion().
    scaleStamp_ = stamp_;
}

namespace {
// a * b for matrices whose last row is (0, 0, 0, 1), as every placement's is.
Matrix4 AffineProduct(const Matrix4& a, const Matrix4& b) {
    const glm::mat3 r(a);
    const Vector3 t(a[3]);
    return Matrix4(Vector4(r * Vector3(b[0]), 0), Vector4(r * Vector3(b[1]), 0),
                   Vector4(r * Vector3(b[2]), 0), Vector4(r * Vector3(b[3]) + t, 1));
}
}  // namespace

void Transform::Update() const {
    if (!dirty_) return;
    // Scale is applied first, then the turn, then the offset: each rotated axis is multiplied by
    // its own scale factor, and the last column is the local position.
    const glm::mat3 turn = glm::mat3_cast(localRotation_);
    const Matrix4 local(Vector4(turn[0] * localScale_.x, 0), Vector4(turn[1] * localScale_.y, 0),
                        Vector4(turn[2] * localScale_.z, 0), Vector4(localPosition_, 1));
    if (parent_) {
        // The parent must be current before its cached values are read. This recurses upwards
        // until it meets a clean transform or a root.
        parent_->Update();
        world_ = AffineProduct(parent_->world_, local);
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = glm::normalize(localRotation_);
        worldScale_ = localScale_;
    }
    worldPosition_ = Vector3(world_[3]);
    // The inverse is only marked stale here; worldToLocalMatrix computes it if someone asks.
    inverseStale_ = true;
    dirty_ = false;
}

Vector3 Transform::position() const {
    Update();
    return worldPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    if (parent_) {
        // With an unrotated parent at x = 10 and scale 2, a world x of 14 becomes a local x of (14
        // - 10) / 2 = 2.
        SetLocalPosition(Vector3(parent_->worldToLocalMatrix() * Vector4(p, 1)));
    } else {
        SetLocalPosition(p);
    }
}

Quaternion Transform::rotation() const {
    Update();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    if (parent_) {
        // World rotation is parent times local, so the local one is the parent's inverse times the
        // wanted rotation.
        SetLocalRotation(glm::normalize(glm::inverse(parent_->rotation()) * q));
    } else {
        SetLocalRotation(q);
    }
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // One change, not two: a crowd places every stickman's parts like this each step.
    if (parent_) {
        // The parent is only read here, so the order of these two assignments does not matter;
        // neither value takes effect for readers until MarkDirty.
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
        localPosition_ = Vector3(parent_->worldToLocalMatrix() * Vector4(p, 1));
    } else {
        localRotation_ = glm::normalize(q);
        localPosition_ = p;
    }
    MarkDirty();
}

Vector3 Transform::eulerAngles() const { return math::EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(math::Euler(d)); }

Vector3 Transform::lossyScale() const {
    Update();
    return worldScale_;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}

Vector3 Transform::localEulerAngles() const { return math::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vector3& d) { SetLocalRotation(math::Euler(d)); }

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkScaleChanged();
}

Vector3 Transform::right() const { return rotation() * math::Right(); }
Vector3 Transform::up() const { return rotation() * math::Up(); }
Vector3 Transform::forward() const { return rotation() * math::Forward(); }

void Transform::SetForward(const Vector3& direction) { SetRotation(math::LookRotation(direction)); }

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 d = worldPoint - position();
    // Points closer than about 1e-6 units give no usable direction, so the rotation is left as it
    // is.
    if (math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, worldUp));
}

void Transform::Translate(const Vector3& delta, bool inWorldSpace) {
    // The object's own axes are turned but not scaled, so delta is a distance in world units
    // either way.
    SetPosition(position() + (inWorldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vector3& degrees, bool inWorldSpace) {
    const Quaternion q = math::Euler(degrees);
    if (inWorldSpace) {
        // Multiplying on the left turns about the world's axes; on the right, as below, about the
        // object's own.
        SetRotation(q * rotation());
    } else {
        SetLocalRotation(localRotation_ * q);
    }
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1));
}
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 1));
}
Vector3 Transform::TransformDirection(const Vector3& local) const { return rotation() * local; }
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return glm::inverse(rotation()) * world;
}
Vector3 Transform::TransformVector(const Vector3& local) const {
    // A w of 0 cancels the translation column, where TransformPoint's 1 keeps it.
    return Vector3(localToWorldMatrix() * Vector4(local, 0));
}

const Matrix4& Transform::localToWorldMatrix() const {
    Update();
    return world_;
}
const Matrix4& Transform::worldToLocalMatrix() const {
    // Kept until the placement changes: a stickman's parts are placed through one parent each step.
    Update();
    if (inverseStale_) {
        // affineInverse relies on the last row being (0, 0, 0, 1), which Update guarantees.
        inverse_ = glm::affineInverse(world_);
        inverseStale_ = false;
    }
    return inverse_;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

std::vector<Transform*>& Transform::Siblings() const {
    // The answer depends on parent_, so code that changes the parent must call this once before
    // and once after.
    return parent_ ? parent_->children_ : owner_->world().RootList();
}

void Transform::SetParent(Transform* newParent, bool keepWorldPlacement) {
    if (newParent == parent_) return;
    // Refuse cycles: a parent cannot move under its own child.
    for (Transform* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("{}: SetParent refused: {} is inside it", DebugName(), newParent->DebugName());
            return;
        }
    }
    // World values are read while the old parent is still attached; after the switch they would be
    // worked out from the new one.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    auto& oldList = Siblings();
    oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
    parent_ = newParent;
    Siblings().push_back(this);

    if (keepWorldPlacement) {
        if (parent_) {
            // A world scale of 6 under a parent scaled by 2 gives a local scale of 3. An axis the
            // parent flattens to 0 gets 0, which avoids dividing by zero.
            const Vector3 ps = parent_->lossyScale();
            localScale_ = Vector3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                  ps.z != 0 ? worldScale.z / ps.z : 0);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            localPosition_ = Vector3(parent_->worldToLocalMatrix() * Vector4(worldPos, 1));
        } else {
            localScale_ = worldScale;
            localRotation_ = worldRot;
            localPosition_ = worldPos;
        }
    }
    dirty_ = false;  // force the walk below to reach every child
    // Runs even when the world placement is kept, since the chain of stamps above this transform
    // is now a different one.
    MarkScaleChanged();
    // Comes last, so whatever reacts to the new active state finds the hierarchy and placement
    // already settled.
    owner_->OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[index];
}

int Transform::GetSiblingIndex() const {
    const auto& list = Siblings();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = Siblings();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The clamp follows the removal: with three siblings two remain, so SetAsLastSibling's huge
    // index becomes 2, the end. Order does not affect placement, so nothing is marked dirty.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// Goes down one name per pass: "Car0/Volume" finds the child Car0, then Volume under it. The first
// child with a matching name is taken, with no return to a later namesake if the rest of the path
// fails. An empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            if (c->owner_->name == name) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& other) const {
    // The walk starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace platform
