/*
 * Trigger contacts drive this stickman, and the other object's tag decides what a contact means: a
 * rival stickman sets the attack, a free good is pushed toward a hand, and the own car's volume
 * empties the hands. The list of rivals in reach and the last action given together decide whether
 * stay contacts are heard. Grab reports from the hands pass through a latch that a hand-over
 * reopens, so listeners hear one grab per trip. Movement is left to the navigation driver, which
 * is only given a target or told to stop or pose.
 */
#include "crowd/StickManController.h"

#include "crowd/CollectorArea.h"
#include "crowd/Grab.h"
#include "crowd/NavMeshPuppet.h"
#include "crowd/TeamTags.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/HitReceiver.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(StickManController) {
    type.Field("grabLimbs", &StickManController::grabLimbs);
    type.Field("queueIndex", &StickManController::queueIndex);
    type.Field("selfIndex", &StickManController::selfIndex);
    type.Field("sign", &StickManController::sign);
    type.Field("car", &StickManController::car);
    type.Field("isLoseBalance", &StickManController::isLoseBalance);
    type.Field("chest", &StickManController::chest);
    type.Field("emojiPrefeb", &StickManController::emojiPrefeb);
    type.Field("canvas", &StickManController::canvas);
    type.Field("sadFace", &StickManController::sadFace);
    type.Field("happyFace", &StickManController::happyFace);
    type.Method("GrabItem", &StickManController::GrabItem);
    type.Method("ReleaseItem", &StickManController::ReleaseItem);
    type.Method("ShowHappyEmoji", &StickManController::ShowHappyEmoji);
    type.Method("ShowSadEmoji", &StickManController::ShowSadEmoji);
    type.Method("SetIsLoseBalance", &StickManController::SetIsLoseBalance);
    type.Method("SetTargetToCar", &StickManController::SetTargetToCar);
    type.Method("SetTargetToPlayerSign", &StickManController::SetTargetToPlayerSign);
    type.Method("Stop", &StickManController::Stop);
    type.Method("SetSuccessPos", &StickManController::SetSuccessPos);
    type.Method("SetFailPos", &StickManController::SetFailPos);
    type.Event("OnGrabItem", &StickManController::OnGrabItem);
    type.Event("OnReleaseItem", &StickManController::OnReleaseItem);
}

namespace {
// A sensed free good gets this push (an impulse, newton-seconds) toward the free hand.
constexpr float kPullImpulse = 5;
// A punch loosens the pin this much: far past any knock-out threshold.
constexpr float kPunchUnpin = 10000;
// The face template's picture sits on its fifth child.
constexpr int kFaceChild = 4;
}  // namespace

// With no rival in reach yet, the last call turns the stay contacts off from the start;
// OnTriggerBegin turns them on when a rival needs watching.
void StickManController::OnCreate() {
    navPuppet.Reset(GetComponentInParent<NavMeshPuppet>());
    anim.Reset(GetComponentInParent<Animator>());
    HearStaysAsNeeded();
}

void StickManController::OnStart() {
    for (auto& limb : grabLimbs) {
        if (!limb) continue;
        limb->OnGrabItem.Subscribe(this, &StickManController::GrabItem);
        limb->OnReleaseItem.Subscribe(this, &StickManController::ReleaseItem);
    }
}

// Rebuilds both tags only when queueIndex has changed since the last call. The cached index starts
// at -1, so a stickman of team 0 still builds "Collector0" and "Puppet0" on first use, and a later
// change of team is picked up by the next contact.
void StickManController::CacheTeamTags() {
    if (cachedIndex == queueIndex) return;
    cachedIndex = queueIndex;
    collectorTag = TeamTags::CollectorTag(queueIndex);
    puppetTag = TeamTags::PuppetTag(queueIndex);
}

const std::string& StickManController::OwnCollectorTag() {
    CacheTeamTags();
    return collectorTag;
}

bool StickManController::IsRivalTag(const std::string& tag) {
    CacheTeamTags();
    // The own tag is compared first, so team mates drop out before the prefix test. For team 0,
    // "Puppet0" is no rival while "Puppet1" is.
    return tag != puppetTag && TeamTags::IsPuppetTag(tag);
}

// The stickman alone writes its animator's "ActionIndex". A stay only ever orders the attack
// again, on a rival stickman in reach that stands (one that got up, or one still there when
// another left), so the stickman hears stays only while a rival stickman is in reach and the
// attack is not ordered: most of a crowd's contacts then cost nothing to send, and it attacks in
// the very same steps.
void StickManController::SetAction(int value) {
    Animator* a = anim.Get();
    if (a) a->SetInteger("ActionIndex", value);
    // Stored before the stays are worked out again, because HearStaysAsNeeded reads it: 1 means
    // the attack is ordered, and -1 is given when a rival leaves.
    action = value;
    HearStaysAsNeeded();
}

// Must run after each change to action or to rivalsInReach, or the stickman goes on missing stays
// it needs or hearing ones it does not. Without an animator there is no attack to order, so stays
// remain off.
void StickManController::HearStaysAsNeeded() {
    SetHearsTriggerStays(anim.Get() && action != 1 && !rivalsInReach.empty());
}

void StickManController::OnTriggerBegin(Collider& other) {
    SceneObject& object = other.sceneObject();
    const std::string& tag = object.tag;
    if (TeamTags::IsPuppetTag(tag)) {
        if (!IsRivalTag(tag)) return;
        auto* rival = object.GetComponent<StickManController>();
        if (!rival) return;
        // Listed before either branch below, since both end in HearStaysAsNeeded, which looks at
        // this list. A rival that lies limp is listed too: its stays are then heard, and
        // OnTriggerStay orders the attack once it stands.
        rivalsInReach.emplace_back(other);
        if (rival->isLoseBalance) HearStaysAsNeeded();  // attacked once it stands
        else SetAction(1);
        return;
    }
    if (tag == TeamTags::kUnGrabbed) {
        // Only the first free hand pulls, and the search ends there even if the good has no rigid
        // body. With both hands full the good is left alone. Nothing is taken here; the push only
        // moves the good toward the hand.
        for (auto& limb : grabLimbs) {
            if (!limb || limb->Grabbed()) continue;
            if (RigidBody* good = other.attachedRigidbody()) {
                // The direction runs from the good to the hand and is normalized, so the push has
                // the same strength at any distance within reach.
                const Vector3 toward =
                    math::Normalized(limb->transform().position() - object.transform().position());
                good->AddForce(toward * kPullImpulse, ForceKind::Impulse);
            }
            return;
        }
        return;
    }
    if (tag == OwnCollectorTag()) HandOver(object.GetComponent<CollectorArea>(), false);
}

void StickManController::OnTriggerStay(Collider& other) {
    const std::string& tag = other.sceneObject().tag;
    if (!IsRivalTag(tag)) return;
    auto* rival = other.sceneObject().GetComponent<StickManController>();
    // Ordering the attack sets action to 1, which turns the stays off again, so this runs only
    // until the first standing rival is found.
    if (rival && !rival->isLoseBalance) SetAction(1);
}

void StickManController::OnTriggerEnd(Collider& other) {
    SceneObject& object = other.sceneObject();
    const std::string& tag = object.tag;
    if (TeamTags::IsPuppetTag(tag)) {
        if (!IsRivalTag(tag)) return;
        // This contact's entry goes, and any whose collider is gone.
        const auto it = std::find(rivalsInReach.begin(), rivalsInReach.end(), &other);
        // One entry is removed per ended contact, matching the one added when it began.
        if (it != rivalsInReach.end()) rivalsInReach.erase(it);
        std::erase_if(rivalsInReach, [](const Ref<Collider>& c) { return !c; });
        // The attack is dropped even if other rivals remain. With A and B in reach and A leaving,
        // action becomes -1 and the list still holds B, so stays are heard again and the next one
        // from a standing B orders the attack anew.
        SetAction(-1);
        return;
    }
    // Leaving the volume hands over as well, so goods taken while standing inside it are counted
    // too.
    if (tag == OwnCollectorTag()) HandOver(object.GetComponent<CollectorArea>(), false);
}

void StickManController::HandOver(CollectorArea* intoCar, bool halfScore) {
    if (!intoCar) {
        // Goods stay in hand rather than vanish into a volume that cannot count them.
        Log::Warning("{}: the car volume it touched has no CollectorArea; its goods stay in hand",
                     DebugName());
    } else {
        // Each hand is emptied in list order, and a hand that gives no item is skipped.
        for (auto& limb : grabLimbs) {
            if (!limb) continue;
            Transform* item = limb->SubmitItem();
            if (!item) continue;
            if (halfScore) intoCar->AddHalfScoreItem(*item);
            else intoCar->AddItem(*item);
        }
    }
    // These steps run even when nothing was held or the volume could not count goods: listeners
    // are told, the stickman heads back to its leader, and the latch reopens so that the next grab
    // is reported.
    OnReleaseItem.Raise();
    SetTargetToPlayerSign();
    isSendMsg = false;
}

void StickManController::ReleaseItemWithNoSubmit(CollectorArea& intoCar) { HandOver(&intoCar, true); }

// With two grabs before reaching the car, the first raises the event and the second is silent.
// Only HandOver clears the latch, so goods picked up again after a punch are not reported as a new
// grab.
void StickManController::GrabItem() {
    if (!isSendMsg) OnGrabItem.Raise();
    isSendMsg = true;
}

// The chest collider leads to its rigid body, and that body's object to the hit receiver. If a
// link is missing the punch has no effect at all, and the goods stay in hand.
void StickManController::GetHit(const Vector3& force) {
    (void)force;  // the kit's knock-over spins the body down by itself
    Collider* c = chest.Get();
    if (!c) return;
    RigidBody* body = c->attachedRigidbody();
    if (!body) return;
    auto* receiver = body->sceneObject().GetComponent<HitReceiver>();
    if (!receiver) return;
    receiver->Hit(kPunchUnpin, Vector3(0), c->transform().position());
    for (auto& limb : grabLimbs)
        if (limb) limb->ReleaseItem();
}

void StickManController::ShowHappyEmoji() { ShowFace(happyFace); }
void StickManController::ShowSadEmoji() { ShowFace(sadFace); }

// The template's text and animator are switched off so that only the picture shows, and the
// picture is set before its object is activated. Without a fifth child the face is still placed
// and activated after the warning.
void StickManController::ShowFace(const std::string& sprite) {
    if (!Present(*this, emojiPrefeb, "emojiPrefeb") || !Present(*this, canvas, "canvas")) return;
    SceneObject* face = world().Instantiate(*emojiPrefeb, canvas.Get());
    if (!face) return;
    if (auto* text = face->GetComponent<Text>()) text->SetEnabled(false);
    if (auto* animator = face->GetComponent<Animator>()) animator->SetEnabled(false);
    Transform& root = face->transform();
    if (Transform* child = root.GetChild(kFaceChild)) {
        if (auto* image = child->sceneObject().GetComponent<Image>()) image->sprite = sprite;
        child->sceneObject().SetActive(true);
    } else {
        Log::Warning("{}: face template '{}' has no fifth child for the picture", DebugName(),
                     emojiPrefeb->RootName());
    }
    // Zero offset and no rotation relative to the canvas place the face at the canvas's own origin
    // and facing, whatever pose the template was saved with.
    root.SetLocalPosition(Vector3(0));
    root.SetLocalRotation(math::Identity());
    face->SetActive(true);
}

void StickManController::SetNavigationTarget(const Ref<Transform>& where) {
    // A follower still switched off has not been created yet: find its driver now.
    if (!navPuppet) navPuppet.Reset(GetComponentInParent<NavMeshPuppet>());
    if (Present(*this, navPuppet, "navPuppet")) navPuppet->target = where;
}

void StickManController::SetTargetToCar() { SetNavigationTarget(car); }
void StickManController::SetTargetToPlayerSign() { SetNavigationTarget(sign); }

void StickManController::Stop() {
    if (Present(*this, navPuppet, "navPuppet")) navPuppet->StopImmediately();
}
void StickManController::SetSuccessPos() {
    if (Present(*this, navPuppet, "navPuppet")) navPuppet->SetSuccessDance();
}
void StickManController::SetFailPos() {
    if (Present(*this, navPuppet, "navPuppet")) navPuppet->SetFailPosing();
}

// Counts hands that hold something now, unlike the grab latch, which stays set after goods are
// dropped. StickPilot compares it with 0 for each follower to tell whether the whole crowd is
// loaded.
int StickManController::heldCount() const {
    int n = 0;
    for (const auto& limb : grabLimbs)
        if (limb && limb->Grabbed()) ++n;
    return n;
}
