#include "crowd/Puff.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/RenderTweens.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(Puff) {
    type.Field("lifetime", &Puff::lifetime);
    type.Field("grow", &Puff::grow);
    type.Field("rise", &Puff::rise);
    type.Field("fade", &Puff::fade);
}

void Puff::OnStart() {
    const float life = std::max(0.01f, lifetime);
    Tweens::Scale(transform(), transform().localScale() * grow, life);
    // A steady climb: labels that follow one another keep the distance they started with.
    if (rise != 0)
        Tweens::MoveLocal(transform(), transform().localPosition() + Vector3(0, rise, 0), life)
            .SetEase(Ease::Linear);
    if (fade) {
        const float half = life * 0.5f;
        if (auto* text = GetComponent<Text>()) UiTweens::Fade(*text, 0, half).SetDelay(half);
        if (auto* image = GetComponent<Image>()) UiTweens::Fade(*image, 0, half).SetDelay(half);
        // The renderer's own material, so the other puffs sharing the template's stay as they are.
        if (auto* shape = GetComponent<MeshRenderer>()) Tweens::Fade(*shape, 0, half).SetDelay(half);
    }
    world().Destroy(sceneObject(), life);
}
