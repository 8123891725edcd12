/*
 * Tweens the look of renderers, loose materials and the camera's field of view through
 * Tweens::Value. The renderer versions first take the renderer's own material and capture it by
 * shared pointer, with the renderer as owner. The versions given a material directly pass no owner
 * and rely on the captured pointer alone.
 */
#include "platform/view/RenderTweens.h"

#include "platform/tween/Tweens.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "platform/view/MeshRenderer.h"

namespace platform::Tweens {

namespace {
// The renderer's own material, held by the tween so a material swapped meanwhile stays valid.
std::shared_ptr<Material> Own(MeshRenderer& r) {
    // Called for its side effect: it makes sharedMaterial the private copy, so the tween does not
    // recolour other renderers.
    r.material();
    return r.sharedMaterial;
}
}  // namespace

Tween Fade(MeshRenderer& r, float to, float seconds) {
    auto m = Own(r);
    return Value<float>(
        r.world(), [m] { return m->color.a; }, [m](float a) { m->color.a = a; }, to, seconds, &r);
}

Tween Tint(MeshRenderer& r, const Color& to, float seconds) {
    auto m = Own(r);
    return Value<Color>(
        r.world(), [m] { return m->color; }, [m](Color c) { m->color = c; }, to, seconds, &r);
}

Tween MaterialFloat(MeshRenderer& r, const std::string& property, float to, float seconds) {
    auto m = Own(r);
    // The property name is captured by value because the caller's string may be gone while the
    // tween runs. An unset property reads as 0, and the first write creates it.
    return Value<float>(
        r.world(), [m, property] { return m->GetFloat(property); },
        [m, property](float v) { m->SetFloat(property, v); }, to, seconds, &r);
}

Tween Fade(World& world, std::shared_ptr<Material> m, float to, float seconds) {
    // A null material is tolerated: it reads as 0 and writes do nothing.
    return Value<float>(
        world, [m] { return m ? m->color.a : 0.0f; },
        [m](float a) {
            if (m) m->color.a = a;
        },
        to, seconds);
}

Tween Tint(World& world, std::shared_ptr<Material> m, const Color& to, float seconds) {
    return Value<Color>(
        world, [m] { return m ? m->color : Color(); },
        [m](Color c) {
            if (m) m->color = c;
        },
        to, seconds);
}

Tween FieldOfView(Camera& camera, float degrees, float seconds) {
    Camera* c = &camera;
    // The camera is captured as a plain pointer, so it is also passed as the owner.
    return Value<float>(
        camera.world(), [c] { return c->fieldOfView; }, [c](float f) { c->fieldOfView = f; }, degrees,
        seconds, &camera);
}

}  // namespace platform::Tweens
