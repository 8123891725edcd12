#include "kit/EasyLock.h"

#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/view/Camera.h"

using namespace platform;
using Tovrin::Tool::EasyLock;

PLATFORM_COMPONENT(EasyLock) {
    type.Field("isLockFaceCamera", &EasyLock::isLockFaceCamera);
    type.Field("isLockX", &EasyLock::isLockX);
    type.Field("isLockY", &EasyLock::isLockY);
    type.Field("isLockZ", &EasyLock::isLockZ);
    type.Field("isLockEulerX", &EasyLock::isLockEulerX);
    type.Field("isLockEulerY", &EasyLock::isLockEulerY);
    type.Field("isLockEulerZ", &EasyLock::isLockEulerZ);
    type.Field("isLockObj", &EasyLock::isLockObj);
    type.Field("lockObj", &EasyLock::lockObj);
    type.Field("lockOffset", &EasyLock::lockOffset);
    type.Method("UnlockAll", &EasyLock::UnlockAll);
    type.Method("ReleaseLock", &EasyLock::ReleaseLock);
    type.Method("ResumeLock", &EasyLock::ResumeLock);
}

void EasyLock::OnCreate() {
    // Captured whatever the flags say, so an angle lock switched on later returns to the angle at
    // creation, not to the one at that moment.
    originPos = transform().position();
    originEuler = transform().eulerAngles();
    if (isLockObj) {
        rectTrans.Reset(GetComponent<RectTransform>());
        if (!rectTrans) {
            Log::Warning("{}: isLockObj is set but the object has no RectTransform; the screen pin is off",
                         DebugName());
            isLockObj = false;
        }
    }
}

namespace {
// The lock holds what it already holds on most frames (a face on a stickman lying still, a tag
// over a parked car): the transform is written only when the write would change it, so nothing
// under it is marked moved for nothing. The local values compared are the ones the write stores.
void SetRotationIfChanged(Transform& t, const Quaternion& q) {
    const Transform* parent = t.parent();
    const Quaternion local =
        glm::normalize(parent ? glm::normalize(glm::inverse(parent->rotation()) * q) : q);
    if (local != t.localRotation()) t.SetRotation(q);
}

void SetPositionIfChanged(Transform& t, const Vector3& p) {
    const Transform* parent = t.parent();
    const Vector3 local = parent ? Vector3(parent->worldToLocalMatrix() * Vector4(p, 1)) : p;
    if (local != t.localPosition()) t.SetPosition(p);
}
}  // namespace

void EasyLock::OnFrame() {
    LockToCamera();
    LockGlobalAxis();
    LockGlobalRotation();
    LockOnSceneObj();
}

void EasyLock::LockToCamera() {
    if (!isLockFaceCamera) return;
    const Camera* camera = Camera::main(world());
    if (!camera) return;
    const Vector3 to = camera->transform().position() - transform().position();
    // Straight above or below there is no turn about world up that points at it; keep the last one.
    if (math::SqrMagnitude(math::ProjectOnPlane(to, math::Up())) < 1e-12f && math::SqrMagnitude(to) > 0) {
        SetRotationIfChanged(transform(), math::LookRotation(to, transform().up()));
        return;
    }
    // As Transform::LookAt turns it.
    const Vector3 d = camera->transform().position() - transform().position();
    if (math::SqrMagnitude(to) > 0 && !(math::SqrMagnitude(d) < 1e-12f))
        SetRotationIfChanged(transform(), math::LookRotation(d, math::Up()));
}

void EasyLock::LockGlobalAxis() {
    if (!isLockX && !isLockY && !isLockZ) return;
    Vector3 p = transform().position();
    if (isLockX) p.x = originPos.x;
    if (isLockY) p.y = originPos.y;
    if (isLockZ) p.z = originPos.z;
    SetPositionIfChanged(transform(), p);
}

void EasyLock::LockGlobalRotation() {
    if (!isLockEulerX && !isLockEulerY && !isLockEulerZ) return;
    Vector3 e = transform().eulerAngles();
    if (isLockEulerX) e.x = originEuler.x;
    if (isLockEulerY) e.y = originEuler.y;
    if (isLockEulerZ) e.z = originEuler.z;
    SetRotationIfChanged(transform(), math::Euler(e));
}

void EasyLock::LockOnSceneObj() {
    if (!isLockObj || !rectTrans) return;
    // The editor sets the pin and its target together; a pin without a target is reported once.
    if (!Present(*this, lockObj, "lockObj")) return;
    const Camera* camera = Camera::main(world());
    if (!camera) return;
    SetPositionIfChanged(rectTrans->transform(),
                         camera->WorldToScreenPoint(lockObj->position()) + lockOffset);
}

// Shows from the next LockGlobalAxis on, and just on the axes whose lock is set.
void EasyLock::SetLockPos(const Vector3& origin) { originPos = origin; }

void EasyLock::UnlockAll() {
    isLockX = isLockY = isLockZ = false;
    isLockEulerX = isLockEulerY = isLockEulerZ = false;
}

void EasyLock::ReleaseLock() {
    // ResumeLock reads these by index, so the order must be the same in both.
    lockStore = {isLockX, isLockY, isLockZ, isLockEulerX, isLockEulerY, isLockEulerZ};
    UnlockAll();
}

void EasyLock::ResumeLock() {
    if (lockStore.size() != 6) {
        Log::Warning("{}: ResumeLock: nothing saved by ReleaseLock; the locks stay as they are", DebugName());
        return;
    }
    isLockX = lockStore[0];
    isLockY = lockStore[1];
    isLockZ = lockStore[2];
    isLockEulerX = lockStore[3];
    isLockEulerY = lockStore[4];
    isLockEulerZ = lockStore[5];
    // Emptied so that a second ResumeLock cannot overwrite locks changed since the first.
    lockStore.clear();
}
