#include "formation/Spine.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(Spine) { type.Field("front", &Spine::front); }

void Spine::OnFrame() {
    Transform& self = transform();
    Transform* parent = self.parent();
    if (!parent) return;
    const int s = self.GetSiblingIndex();
    if (s <= 0) return;
    if (!front) front.Reset(parent->GetChild(s - 1));
    // A front row dropped from the formation leads nowhere until the group names a new one.
    if (!front || !front->parent()) return;
    // 20 × the frame time of the gap each frame: a third at 60 frames a second, all of it at 20.
    const float t = std::clamp(world().time.deltaTime * 20.0f, 0.0f, 1.0f);
    Vector3 p = self.localPosition();
    p.x += (front->localPosition().x - p.x) * t;
    self.SetLocalPosition(p);
}
