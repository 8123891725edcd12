/*
 * Checks EasyLock, which corrects its object's transform as frames run: it turns the object to the
 * main camera, holds chosen position or angle axes at saved values, or pins a UI element over a
 * scene object. Tests set the flags inside a creation batch, move the object or its target, run a
 * few frames and read the result. Releasing and resuming act on the flags at once and need no
 * frame.
 */
#include "tests/common/GameTestWorld.h"

#include "kit/EasyLock.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/view/Camera.h"

#include <gtest/gtest.h>

using namespace platform;
using Tovrin::Tool::EasyLock;

namespace {

// A world with a 540 by 960 screen and a main camera 10 up and 10 back from the origin; the
// expected directions are worked out from that position.
struct LockStage : GameTestWorld {
    Camera* camera = nullptr;
    LockStage() {
        world.screen = {540, 960};
        SceneObject& eye = world.CreateObject("Main Camera");
        eye.tag = "MainCamera";
        eye.transform().SetPosition({0, 10, -10});
        camera = eye.AddComponent<Camera>();
    }
    /// An object at `at` with a lock set up by `setup` before it is created.
    template <class F>
    EasyLock& Locked(const Vector3& at, F&& setup) {
        // The batch closes as the function returns, after setup has run, so the lock comes to life
        // with its flags already chosen.
        World::CreationBatch batch(world);
        SceneObject& o = world.CreateObject("Sign");
        o.transform().SetPosition(at);
        auto* lock = o.AddComponent<EasyLock>();
        setup(*lock);
        return *lock;
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

}  // namespace

TEST(EasyLock, ByDefaultOnlyFacesTheCamera) {
    LockStage s;
    EasyLock& lock = s.Locked({3, 0, 4}, [](EasyLock&) {});
    s.Run(0.05f);
    const Vector3 toCamera = math::Normalized(Vector3(0, 10, -10) - Vector3(3, 0, 4));
    ExpectNear(lock.transform().forward(), toCamera, "faces the camera");
    lock.transform().SetPosition({-2, 1, 0});
    s.Run(0.05f);
    ExpectNear(lock.transform().position(), {-2, 1, 0}, "free to move");
    // (0, 10, -10) minus (-2, 1, 0) is (2, 9, -10): the facing is worked out anew after the move.
    ExpectNear(lock.transform().forward(), math::Normalized(Vector3(2, 9, -10)), "still facing");
}

TEST(EasyLock, HeldAxesReturnToTheirValuesAndSetLockPosMovesThem) {
    LockStage s;
    EasyLock& lock = s.Locked({1, 2, 3}, [](EasyLock& l) {
        l.isLockFaceCamera = false;
        l.isLockY = true;
    });
    lock.transform().SetPosition({5, 7, 9});
    s.Run(0.02f);
    // The height of 2 was saved when the lock was created, so y goes from 7 back to 2 while x and
    // z keep their new values.
    ExpectNear(lock.transform().position(), {5, 2, 9}, "only the height is held");
    lock.SetLockPos({0, -1, 0});
    lock.isLockX = true;
    s.Run(0.02f);
    // SetLockPos stored x = 0 before isLockX was switched on, and switching it on did not save the
    // current 5 instead; z is not held and stays 9.
    ExpectNear(lock.transform().position(), {0, -1, 9}, "the new held values");
}

TEST(EasyLock, AHeldEulerAngleWinsOverTheCameraFacing) {
    LockStage s;
    EasyLock& lock = s.Locked({0, 0, 0}, [](EasyLock& l) { l.isLockEulerX = true; });
    s.Run(0.05f);
    // Facing the camera would tip it up 45 degrees; its x angle is written back to 0.
    EXPECT_NEAR(math::DeltaAngle(lock.transform().eulerAngles().x, 0), 0, 1e-2f);
    // The camera lies toward negative z, hence a yaw of 180; DeltaAngle lets angles such as 359.99
    // and 0 count as neighbours.
    EXPECT_NEAR(math::DeltaAngle(lock.transform().eulerAngles().y, 180), 0, 1e-2f);
}

TEST(EasyLock, ReleaseThenResumeRestoresTheFlagsAndResumeWithNothingSavedChangesNothing) {
    LockStage s;
    EasyLock& lock = s.Locked({0, 0, 0}, [](EasyLock& l) {
        l.isLockX = true;
        l.isLockEulerZ = true;
    });
    // ReleaseLock saves the six axis flags and clears them; ResumeLock writes them back and uses
    // up the save.
    lock.ReleaseLock();
    EXPECT_FALSE(lock.isLockX || lock.isLockEulerZ);
    lock.ResumeLock();
    EXPECT_TRUE(lock.isLockX && lock.isLockEulerZ);
    EXPECT_FALSE(lock.isLockY || lock.isLockZ || lock.isLockEulerX || lock.isLockEulerY);

    lock.ReleaseLock();
    lock.ReleaseLock();  // saves six cleared flags
    lock.ResumeLock();
    EXPECT_FALSE(lock.isLockX || lock.isLockEulerZ);

    lock.isLockZ = true;
    lock.ResumeLock();  // nothing saved since the last resume
    EXPECT_TRUE(lock.isLockZ);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "nothing saved"), 1);
    lock.UnlockAll();
    EXPECT_FALSE(lock.isLockZ);
    EXPECT_TRUE(lock.isLockFaceCamera);
}

TEST(EasyLock, PinsAUiElementOverASceneObject) {
    LockStage s;
    SceneObject& target = s.world.CreateObject("Carrier");
    target.transform().SetPosition({2, 0, 3});
    SceneObject& hud = s.world.CreateObject("HUD");
    hud.AddComponent<Canvas>();
    EasyLock* pin = nullptr;
    {
        World::CreationBatch batch(s.world);
        SceneObject& tag = s.world.CreateObject("NameTag", &hud.transform());
        tag.AddComponent<RectTransform>();
        pin = tag.AddComponent<EasyLock>();
        pin->isLockFaceCamera = false;
        pin->isLockObj = true;
        pin->lockObj.Reset(&target.transform());
        pin->lockOffset = {0, 40, 0};
    }
    for (const Vector3 at : {Vector3(2, 0, 3), Vector3(-4, 1, 8)}) {
        target.transform().SetPosition(at);
        s.Run(0.02f);
        // The pin belongs at the target's screen point plus lockOffset, here 40 pixels higher. Two
        // target positions show that it follows and is not just placed once.
        const Vector3 screen = s.camera->WorldToScreenPoint(at) + Vector3(0, 40, 0);
        EXPECT_NEAR(pin->transform().position().x, screen.x, 0.5f);
        EXPECT_NEAR(pin->transform().position().y, screen.y, 0.5f);
    }
}

TEST(EasyLock, AScreenPinWithoutARectOrATargetIsSkippedAndReported) {
    LockStage s;
    EasyLock& noRect = s.Locked({0, 0, 0}, [](EasyLock& l) { l.isLockObj = true; });
    // Without a RectTransform the lock clears isLockObj as it is created, before a frame has run.
    EXPECT_FALSE(noRect.isLockObj);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "no RectTransform"), 1);

    EasyLock* noTarget = nullptr;
    {
        World::CreationBatch batch(s.world);
        SceneObject& tag = s.world.CreateObject("NameTag");
        tag.AddComponent<RectTransform>();
        noTarget = tag.AddComponent<EasyLock>();
        noTarget->isLockObj = true;
    }
    s.Run(0.1f);
    // A missing target is handled differently from a missing rect: the flag stays on, and the
    // warning comes once however many frames pass.
    EXPECT_TRUE(noTarget->isLockObj);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "lockObj is not set"), 1) << "reported once, not every frame";
    EXPECT_EQ(s.world.caughtErrors(), 0);
}
