/*
 * Ensures a graphic has a RectTransform: creation calls rectTransform() just for its side effect
 * of adding a missing one, and later calls return the existing component.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace platform {

PLATFORM_COMPONENT(Graphic) {
    type.Field("color", &Graphic::color);
    type.Field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::OnCreate() { rectTransform(); }

RectTransform& Graphic::rectTransform() {
    if (RectTransform* rt = GetComponent<RectTransform>()) return *rt;
    return *sceneObject().AddComponent<RectTransform>();
}

}  // namespace platform
