#pragma once
// EasyLock: pins parts of its own object's placement every frame: faces the main camera, holds
// chosen world position axes and Euler angles at their values from creation, and pins a UI
// element over a scene object's screen point (a name tag over a character).

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <vector>

namespace platform {
class RectTransform;
}

namespace Tovrin::Tool {

class EasyLock : public platform::Component {
public:
    /// Turn the object's forward toward the main camera every frame.
    bool isLockFaceCamera = true;
    /// Hold the world position's x, y, z at the held position.
    bool isLockX = false, isLockY = false, isLockZ = false;
    /// Hold the world Euler angle (degrees) about x, y, z at its value from creation.
    bool isLockEulerX = false, isLockEulerY = false, isLockEulerZ = false;
    /// Pin this UI element to lockObj's screen point (needs a RectTransform on this object).
    bool isLockObj = false;
    platform::Ref<platform::Transform> lockObj;
    /// Added to the screen point: pixels in x and y, depth in z.
    platform::Vector3 lockOffset{0};

    /// Replaces the held world position.
    void SetLockPos(const platform::Vector3& origin);
    /// Clears the six axis locks (facing and the screen pin stay).
    void UnlockAll();
    /// Saves the six axis locks, then clears them.
    void ReleaseLock();
    /// Restores the axis locks saved by the last ReleaseLock; with nothing saved it changes
    /// nothing (a warning).
    void ResumeLock();

    void OnCreate() override;
    void OnFrame() override;

private:
    void LockToCamera();
    void LockGlobalAxis();
    void LockGlobalRotation();
    void LockOnSceneObj();

    platform::Vector3 originPos{0};
    platform::Vector3 originEuler{0};
    platform::Ref<platform::RectTransform> rectTrans;
    std::vector<bool> lockStore;
};

}  // namespace Tovrin::Tool
