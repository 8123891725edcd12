/*
 * Turns a transform, a vertical field of view and a screen size into view and projection matrices,
 * and converts points between screen, viewport and world. Pixel calls divide or multiply by the
 * screen size and pass through the viewport versions, which share one half-angle tangent. Enabled
 * cameras also register in a per-world list, which the lookup of the main camera falls back on.
 */
#include "platform/view/Camera.h"

#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

PLATFORM_COMPONENT(platform::Camera) {
    using platform::Camera;
    type.Field("fieldOfView", &Camera::fieldOfView);
    type.Field("nearClipPlane", &Camera::nearClipPlane);
    type.Field("farClipPlane", &Camera::farClipPlane);
    type.Field("backgroundColor", &Camera::backgroundColor);
}

namespace platform {

namespace {
// The world's enabled cameras, in the order they were enabled (the fallback of Camera::main
// without walking the scene).
struct EnabledCameras : WorldModule {
    explicit EnabledCameras(World&) {}
    std::vector<Camera*> list;
};
}  // namespace

void Camera::OnEnabled() { world().Module<EnabledCameras>().list.push_back(this); }

void Camera::OnDisabled() {
    auto& list = world().Module<EnabledCameras>().list;
    // Erasing keeps the remaining cameras in enable order, which the fallback in main() depends
    // on.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// A tagged camera that is disabled or on an inactive object is skipped, so an untagged one can
// still be chosen.
Camera* Camera::main(const World& world) {
    for (SceneObject* o : world.FindObjectsWithTag("MainCamera"))
        for (Camera* c : o->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    if (const auto* enabled = world.FindModule<EnabledCameras>())
        for (Camera* c : enabled->list)
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

// The floor of 1 keeps aspect() and the pixel-to-viewport divisions finite when the screen has no
// size.
int Camera::pixelWidth() const { return std::max(1, world().screen.width); }
int Camera::pixelHeight() const { return std::max(1, world().screen.height); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }
Transform* Camera::parent() const { return transform().parent(); }

float Camera::TanHalfFov() const {
    // A field of view set out of range by level data still gives a usable picture.
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    return std::tan(fov * 0.5f * math::kDeg2Rad);
}

Matrix4 Camera::worldToCameraMatrix() const {
    // Only position and rotation enter, so the transform's scale does not distort the view.
    const Matrix4 eye =
        glm::translate(Matrix4(1), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::inverse(eye);
}

Matrix4 Camera::projectionMatrix() const {
    const float n = std::max(nearClipPlane, 1e-4f);
    // Keeps far beyond near, so the divisions by f - n below never hit zero.
    const float f = std::max(farClipPlane, n * 1.001f);
    const float t = TanHalfFov();
    Matrix4 p(0);  // column-major: p[col][row]
    p[0][0] = 1.0f / (t * aspect());
    p[1][1] = 1.0f / t;
    p[2][2] = (f + n) / (f - n);
    p[2][3] = 1;  // clip w is the depth along forward
    // Together with p[2][2] this maps depth n to -n and depth f to f; dividing by w gives -1 and
    // 1.
    p[3][2] = -2.0f * f * n / (f - n);
    return p;
}

Vector3 Camera::ViewportToCamera(const Vector3& v) const {
    const float t = TanHalfFov();
    // The result lies at depth 1, so multiplying it by a depth gives the point there. With a 90
    // degree field of view and aspect 2, viewport (1, 0.5) becomes (2, 0, 1).
    return {(2 * v.x - 1) * t * aspect(), (2 * v.y - 1) * t, 1};
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 local = ViewportToCamera(viewport);
    const Quaternion rot = transform().rotation();
    Ray ray;
    ray.direction = math::Normalized(rot * local);
    ray.origin = transform().position() + rot * (local * nearClipPlane);
    return ray;
}

Ray Camera::ScreenPointToRay(const Vector3& pixels) const {
    return ViewportPointToRay({pixels.x / pixelWidth(), pixels.y / pixelHeight(), 0});
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 c = glm::inverse(transform().rotation()) * (world - transform().position());
    const float t = TanHalfFov();
    // A point in the eye's own plane has no place on the screen; keep it finite.
    const float z = std::fabs(c.z) < 1e-6f ? (c.z < 0 ? -1e-6f : 1e-6f) : c.z;
    // Returns the unadjusted depth, so callers can tell points behind the camera by its sign;
    // their x and y come out mirrored through the centre.
    return {(c.x / (z * t * aspect()) + 1) * 0.5f, (c.y / (z * t) + 1) * 0.5f, c.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const Vector3 local = ViewportToCamera(viewport) * viewport.z;
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& pixels) const {
    return ViewportToWorldPoint({pixels.x / pixelWidth(), pixels.y / pixelHeight(), pixels.z});
}

}  // namespace platform
