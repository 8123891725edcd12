/*
 * Ties a lipstick to its row, its colour and its formation. Creation finds the child parts, the
 * trail and the group above it, then picks and applies a colour; after that each frame compares
 * the parent row's z with the last one to drive the lean. Trigger contacts use groupMgr as the
 * sign of membership: with it empty, neither branch of OnTriggerBegin does anything.
 */
#include "formation/Lipstick.h"

#include "formation/ColoredMaterial.h"
#include "formation/GroupManager.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/TrailRenderer.h"

using namespace platform;
using Tovrin::Group::GroupManager;

PLATFORM_COMPONENT(Lipstick) {
    type.Field("groupMgr", &Lipstick::groupMgr);
    type.Field("stickColor", &Lipstick::stickColor);
    type.Field("colorIndex", &Lipstick::colorIndex);
    type.Field("isRandColor", &Lipstick::isRandColor);
}

void Lipstick::OnCreate() {
    Transform& self = transform();
    wiveModel.Reset(self.childCount() > 0 ? self.GetChild(0) : nullptr);
    trail.Reset(GetComponentInChildren<TrailRenderer>(true));
    groupMgr.Reset(GetComponentInParent<GroupManager>());
    colorSet = Resources::Load<ColoredMaterial>("Data/lipstickConfig");
    if (isRandColor) {
        const int count = colorSet ? static_cast<int>(colorSet->colorList.size()) : 0;
        // Three is the smallest list with a colour between its ends: Range(1, 2) can then give
        // only index 1.
        if (count >= 3) {
            // The first and the last colour are never drawn.
            colorIndex = world().random.Range(1, count - 1);
            stickColor = colorSet->colorList[static_cast<std::size_t>(colorIndex)];
        } else {
            Log::Warning(
                "{}: \"Data/lipstickConfig\" colorList holds {} colours, a random colour needs at least 3; "
                "the lipstick keeps colour {}",
                DebugName(), count, colorIndex);
        }
    }
    ApplyColor();
}

void Lipstick::ApplyColor() {
    if (wiveModel && wiveModel->childCount() > 0)
        if (auto* r = wiveModel->GetChild(0)->sceneObject().GetComponent<MeshRenderer>())
            r->material().color = stickColor;
    if (trail) {
        trail->startColor = stickColor;
        // Same hue with zero alpha, so the trail fades out instead of changing colour.
        trail->endColor = Color(stickColor.r, stickColor.g, stickColor.b, 0);
    }
}

void Lipstick::OnStart() {
    // Both start equal, so the first frame measures no movement; left at zero, a row starting at z
    // 50 would read as a jump.
    if (Transform* p = transform().parent()) parentPrePos = parentCurPos = p->position();
}

void Lipstick::OnFrame() {
    Transform* parent = transform().parent();
    if (!parent || !parent->sceneObject().CompareTag("Spine") || !wiveModel) return;
    parentCurPos = parent->position();
    if (parentCurPos.z == parentPrePos.z) return;
    // Moving towards +z makes d negative: from z 5.0 to 5.1 it is about -0.1, dir is 1 and the
    // lean is +15 degrees about x.
    const float d = parentPrePos.z - parentCurPos.z;
    if (d > 0.01f || d < -0.01f) {
        // A lean made this frame first moves at the next one, so restarting it every frame would
        // hold the lipstick upright: it restarts once it has reached its angle, or turns the other
        // way, and so stays leaned while the row keeps moving.
        const int dir = d > 0 ? -1 : 1;
        const double now = world().time.time;
        // The 1e-5 allows for summed frame times landing just short of 0.1 s.
        if (dir != leanDir || !wive.IsPlaying() || now - leanStarted >= 0.1 - 1e-5) {
            wive.Kill();
            leanDir = dir;
            leanStarted = now;
            // Leaning takes 0.1 s, coming upright 0.2 s. A moving row restarts this before the
            // second part gets far, so the return plays out only once the row stops.
            wive = Tweens::Sequence(world())
                       .Append(
                           Tweens::TurnLocal(*wiveModel, Vector3(15.0f * static_cast<float>(dir), 0, 0), 0.1f)
                               .SetEase(Ease::OutCubic))
                       .Append(Tweens::TurnLocal(*wiveModel, Vector3(0), 0.2f))
                       .LinkTo(*this);
        }
    }
    // Updated even after a step below the threshold, so slow creeping never adds up to a lean.
    parentPrePos = parentCurPos;
}

void Lipstick::OnTriggerBegin(Collider& other) {
    SceneObject& them = other.sceneObject();
    if (them.CompareTag("Special") && groupMgr) {
        if (groupMgr->isInvisible) return;
        // Leaving "QueueItem" stops it from picking up others, and RunnerFeedback counts a
        // lipstick gone from its row as lost only on "Anim".
        sceneObject().layer = world().project.NameToLayer("Anim");
        groupMgr->RemoveItem(transform());
        groupMgr->knockedCount += 1;
        // Knocked off, it belongs to no formation: a second obstacle must not count it out again.
        groupMgr.Reset();
        const Vector3 e = transform().localEulerAngles();
        Tweens::TurnLocal(transform(), Vector3(e.x, e.y, e.z + 90), 0.5f, Tweens::TurnMode::FullTurn);
        Tweens::MoveAxis(transform(), Tweens::Axis::Y, 0.25f, 0.5f);
        return;
    }
    if (them.CompareTag("Lipstick") && sceneObject().layer == world().project.NameToLayer("QueueItem") &&
        groupMgr) {
        // The new tag no longer matches the test above, so a second lipstick touching this one
        // cannot add it twice.
        them.layer = world().project.NameToLayer("QueueItem");
        them.tag = "LipstickGroup";
        groupMgr->AddItem(them);
    }
}
