#include "crowd/Puff.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(Puff) {
    type.Field("lifetime", &Puff::lifetime);
    type.Field("grow", &Puff::grow);
    type.Field("rise", &Puff::rise);
}

void Puff::OnStart() {
    const float life = std::max(0.01f, lifetime);
    Tweens::Scale(transform(), transform().localScale() * grow, life);
    if (rise != 0) Tweens::MoveLocal(transform(), transform().localPosition() + Vector3(0, rise, 0), life);
    world().Destroy(sceneObject(), life);
}
