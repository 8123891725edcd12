#pragma once
// Tweens of what the renderer shows: a renderer's colour and alpha (on its own material, so the
// other renderers that shared it keep theirs), a shared material, and the camera's field of view
// (the zoom when a race is decided). Each stops silently when its renderer or camera is destroyed.

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

#include <memory>
#include <string>

namespace platform {

class Camera;
class Material;
class MeshRenderer;
class World;

namespace Tweens {

/// The renderer's own material's alpha to `to`. [0, 1]
Tween Fade(MeshRenderer& renderer, float to, float seconds);
/// The renderer's own material's colour to `to` (alpha included).
Tween Tint(MeshRenderer& renderer, const Color& to, float seconds);
/// A float property of the renderer's own material ("_Size") to `to`.
Tween MaterialFloat(MeshRenderer& renderer, const std::string& property, float to, float seconds);
/// A shared material's alpha: every renderer that uses it fades together.
Tween Fade(World& world, std::shared_ptr<Material> material, float to, float seconds);
Tween Tint(World& world, std::shared_ptr<Material> material, const Color& to, float seconds);
/// The camera's vertical field of view to `degrees`. [1, 179]
Tween FieldOfView(Camera& camera, float degrees, float seconds);

}  // namespace Tweens
}  // namespace platform
