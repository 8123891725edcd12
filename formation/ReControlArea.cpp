/*
 * Counterpart of HandlerChoice: a Spine-tagged object entering calls EnableInput, and deactivating
 * the area's own object afterwards keeps later contacts from doing so again.
 */
#include "formation/ReControlArea.h"

#include "formation/input/DragController.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"

using namespace platform;

PLATFORM_COMPONENT(ReControlArea) { (void)type; }

void ReControlArea::OnTriggerBegin(Collider& other) {
    if (!other.sceneObject().CompareTag("Spine")) return;
    if (auto drag = Tovrin::InputSys::DragController::Instance()) drag->EnableInput();
    sceneObject().SetActive(false);
}
