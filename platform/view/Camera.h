#pragma once
// Camera: the eye the world is drawn from. Its placement is its transform's (so a camera rig moves
// it by moving a parent); its aspect follows the screen.
//
// Points on the screen: viewport points run from (0, 0) at the bottom-left corner to (1, 1) at the
// top-right; screen points are pixels from the bottom-left corner, y up (as the pointer reports
// them). The z of a screen or viewport point is the distance in metres in front of the camera.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class World;

class Camera : public Component {
public:
    /// Vertical field of view in degrees. [1, 179]
    float fieldOfView = 60;
    /// Metres from the eye to the nearest and farthest things drawn. [0 < near < far]
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    /// What the frame shows where nothing is drawn.
    Color backgroundColor{0.53f, 0.75f, 0.92f, 1};

    /// The camera the game is seen through: the first enabled camera on an active object tagged
    /// "MainCamera", else the first enabled camera; nullptr when there is none.
    static Camera* main(const World& world);

    void OnEnabled() override;
    void OnDisabled() override;

    /// Width over height of the screen.
    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    /// The object the camera hangs from, nullptr for a root camera.
    Transform* parent() const;

    /// World to camera space (x right, y up, z forward).
    Matrix4 worldToCameraMatrix() const;
    /// Camera space to clip space (depth -1 at the near plane, 1 at the far plane).
    Matrix4 projectionMatrix() const;

    /// The ray from the near plane through a viewport point (x, y; z ignored).
    Ray ViewportPointToRay(const Vector3& viewport) const;
    /// The ray through a screen point in pixels (x, y; z ignored).
    Ray ScreenPointToRay(const Vector3& pixels) const;
    /// Viewport x, y of a world point and its depth in front of the camera (negative: behind).
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// Screen pixels x, y of a world point and its depth in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// The world point at screen pixels (x, y) and depth z metres in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& pixels) const;
    /// The world point at viewport (x, y) and depth z metres in front of the camera.
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

private:
    Vector3 ViewportToCamera(const Vector3& viewport) const;
    float TanHalfFov() const;
};

}  // namespace platform
