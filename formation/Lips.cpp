/*
 * Takes lipsticks out of the formation on contact and colours the lips to match. The trigger
 * handler detaches the lipstick through GroupManager::RemoveItem, which also starts closing the
 * gap, then animates it aside and looks up a texture by its colour index. OnCreate loads those
 * textures and finds the box that is switched off at the limit.
 */
#include "formation/Lips.h"

#include "formation/GroupManager.h"
#include "formation/Lipstick.h"
#include "game/data/TextureSet.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/RenderTweens.h"

using namespace platform;
using Tovrin::Group::GroupManager;

PLATFORM_COMPONENT(Lips) {
    type.Field("total", &Lips::total);
    type.Field("current", &Lips::current);
    type.Field("gloss", &Lips::gloss);
}

void Lips::OnCreate() {
    box.Reset(GetComponent<BoxCollider>());
    textureSet = Resources::Load<TextureSet>("Data/LipsConfig");
    if (!gloss) {
        for (Transform* child : transform().children())
            if (auto* r = child->sceneObject().GetComponentInChildren<MeshRenderer>(true)) {
                gloss.Reset(r);
                break;
            }
    }
}

void Lips::OnTriggerBegin(Collider& other) {
    SceneObject& item = other.sceneObject();
    if (!item.CompareTag("LipstickGroup")) return;
    current += 1;
    // Without the tag a second contact fails the test above, so one lipstick is not counted twice.
    item.tag = "Untagged";
    item.layer = world().project.NameToLayer("Anim");
    // Looked up through the parents, so it must happen before RemoveItem detaches the lipstick.
    GroupManager* group = item.GetComponentInParent<GroupManager>();
    if (!group || group->isInvisible) return;
    Transform& t = item.transform();
    group->RemoveItem(t);
    taken_ += 1;
    if (auto* lip = item.GetComponent<Lipstick>()) lip->groupMgr.Reset();
    // Slides 3 units against its own right axis for 0.5 s, then turns while its height goes to
    // 0.25, both from 0.5 s to 1 s.
    Tweens::Sequence(world())
        .Append(Tweens::Move(t, t.position() - t.right() * 3.0f, 0.5f))
        .Append(Tweens::Turn(t, Vector3(0, 0, 90), 0.5f))
        .Insert(0.5f, Tweens::MoveAxis(t, Tweens::Axis::Y, 0.25f, 0.5f));
    const auto* lip = item.GetComponent<Lipstick>();
    const int colorIndex = lip ? lip->colorIndex : 0;
    auto* renderer = GetComponent<MeshRenderer>();
    // Without a texture set the count is 0, so every colour ends in the warning.
    const std::size_t count = textureSet ? textureSet->texList.size() : 0;
    if (colorIndex >= 0 && static_cast<std::size_t>(colorIndex) < count) {
        if (renderer)
            renderer->material().SetTexture(Material::kBaseMap,
                                            textureSet->texList[static_cast<std::size_t>(colorIndex)]);
    } else {
        // A colour the lips have no picture for leaves their texture as it is.
        Log::Warning("{}: \"Data/LipsConfig\" texList has {} textures, none for colorIndex {}", DebugName(),
                     count, colorIndex);
    }
    if (gloss) Tweens::Fade(*gloss, 0, 1);
    if (current >= total && box) box->SetEnabled(false);
}
