/*
 * Moves a carrier, stacks what it touches and resolves bumps, all gated by one state. In Accept it
 * steers and collects; a lost bump puts it in Repal, which stops both until the animation's
 * "StandUp" event returns it to Accept. The deck list is the shared record: its size picks the
 * next slot, decides who falls and feeds the behaviour tree's "woodCount". A hand-over runs as
 * tweens over later frames, so its callbacks work on a copy of the list and check that the carrier
 * still exists.
 */
#include "controllers/BaseController.h"

#include "crowd/EmojiBase.h"
#include "kit/AnimEvent.h"
#include "platform/anim/Animator.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Toggle.h"
#include "platform/view/Material.h"

#include <algorithm>
#include <cstdint>

using namespace platform;
using Tovrin::BaseController;

PLATFORM_ENUM(Tovrin::BaseController::STATE, {"Accept", 0}, {"Repal", 1}, {"Steal", 2});

PLATFORM_COMPONENT(BaseController) {
    type.Field("keyboard", &BaseController::keyboard);
    type.Field("test", &BaseController::test);
    type.Field("isGyro", &BaseController::isGyro);
    type.Field("speed", &BaseController::speed);
    type.Field("deckPoint", &BaseController::deckPoint);
    type.Field("collection", &BaseController::collection);
    type.Field("template", &BaseController::template_);
    type.Field("row", &BaseController::row);
    type.Field("col", &BaseController::col);
    type.Field("lyr", &BaseController::lyr);
    type.Field("rotate", &BaseController::rotate);
    type.Field("space", &BaseController::space);
    type.Field("collSize", &BaseController::collSize);
    type.Field("collScale", &BaseController::collScale);
    type.Field("force", &BaseController::force);
    type.Field("isGetAttacker", &BaseController::isGetAttacker);
    type.Field("attackerMat", &BaseController::attackerMat);
    type.Field("stealDuration", &BaseController::stealDuration);
    type.Field("stealCount", &BaseController::stealCount);
    type.Field("idleTime", &BaseController::idleTime);
    type.Field("animator", &BaseController::animator);
    type.Field("atkPoint", &BaseController::atkPoint);
    type.Field("atkEffect", &BaseController::atkEffect);
    type.Field("effectScale", &BaseController::effectScale);
    type.Field("castleMat", &BaseController::castleMat);
    type.Method("StealCancelCheck", &BaseController::StealCancelCheck);
    type.Method("AIStealedStop", &BaseController::AIStealedStop);
    type.Method("ClearDeckCheck", &BaseController::ClearDeckCheck);
    type.Method("SetAIenabled", &BaseController::SetAIenabled);
    type.Method("ShowEmoji", &BaseController::ShowEmoji);
    type.Method("HideEmoji", &BaseController::HideEmoji);
    type.Event("OnPutStep", &BaseController::OnPutStep);
    type.Event("OnPutAll", &BaseController::OnPutAll);
    BaseController::ReflectState(type);
}

void BaseController::ReflectState(TypeBuilder<BaseController>& type) {
    type.Field("pos", &BaseController::pos);
    type.Field("rotateCamera", &BaseController::rotateCamera);
}

namespace Tovrin {

// ---- creation and the frame ----------------------------------------------------------------

void BaseController::OnCreate() {
    emoji.Reset(GetComponent<EmojiBase>());
    rgbody.Reset(GetComponent<RigidBody>());
    capsule.Reset(GetComponent<CapsuleCollider>());
    navagent.Reset(GetComponent<NavAgent>());
    bt.Reset(GetComponent<BehaviourTree>());
    if (animator) ae.Reset(animator->GetComponent<Tool::AnimEvent>());
    // Having a behaviour tree is what makes a carrier computer-driven. This is settled once here,
    // so a tree added later does not change it.
    isAI = static_cast<bool>(bt);
}

void BaseController::OnStart() {
    if (ae) {
        // The knocked-over state is left through these events, so the subscription must be in
        // place before the first bump.
        ae->OnTriggerPointWithStr.Subscribe(this, &BaseController::SwitchAnim);
    } else if (animator) {
        Log::Warning("{}: the animator's object has no AnimEvent; the carrier never stands up after a fall",
                     DebugName());
    }
}

void BaseController::RejoinApart() {
    if (rejoin.empty()) return;
    // Contacts are ignored between pairs that include the capsule; without it there is nothing to
    // switch back on.
    if (!capsule) {
        rejoin.clear();
        return;
    }
    const ColliderShape mine = capsule->worldShape();
    auto& physics = world().Module<PhysicsWorld>();
    std::erase_if(rejoin, [&](const Ref<Collider>& c) {
        if (!c) return true;
        const ColliderShape theirs = c->worldShape();
        // A gap along one axis is enough to count as apart. With this capsule ending at x = 1.00,
        // a bumper starting at 1.04 still counts as touching and one at 1.06 does not.
        constexpr float kGap = 0.05f;
        const bool apart =
            mine.boundsMin.x > theirs.boundsMax.x + kGap || theirs.boundsMin.x > mine.boundsMax.x + kGap ||
            mine.boundsMin.y > theirs.boundsMax.y + kGap || theirs.boundsMin.y > mine.boundsMax.y + kGap ||
            mine.boundsMin.z > theirs.boundsMax.z + kGap || theirs.boundsMin.z > mine.boundsMax.z + kGap;
        // Contact is restored in the same step that drops the entry; an entry dropped without it
        // would leave the two passing through each other.
        if (apart) physics.IgnoreCollision(*capsule, *c, false);
        return apart;
    });
}

void BaseController::OnFrame() {
    RejoinApart();
    if (keyboard && state != STATE::Repal) InputCheck();
    // The ground is looked for just while the carrier is moving down. The knock throws it upward
    // first, and a ray cast then could still hit the ground it is leaving.
    if (rgbody && rgbody->velocity().y < 0 && state == STATE::Repal) GroundCheck();
}

void BaseController::SetLayer(const char* name, float weight) {
    if (!animator) return;
    // A controller without the named layer gives a negative index, and the call then does nothing.
    const int layer = animator->GetLayerIndex(name);
    if (layer >= 0) animator->SetLayerWeight(layer, weight);
}

void BaseController::SetAnimBool(const char* name, bool value) {
    if (animator) animator->SetBool(name, value);
}

template <class V>
void BaseController::SetTreeVariable(const std::string& name, V&& value) {
    // Player carriers share the calling code, so for them the write is dropped here and callers
    // need no test of their own.
    if (isAI && bt) bt->SetVariableValue(name, std::forward<V>(value));
}

// ---- pointer steering ----------------------------------------------------------------------

void BaseController::InputCheck() {
    if (!Present(*this, rgbody, "rgbody (a RigidBody on the carrier)")) return;
    const Input& input = world().Module<Input>();
    const Vector2 pointer = input.pointerPosition();
    if (input.GetPointerDown()) {
        // The press point is the origin of the drag: steering follows the pointer's offset from
        // here, not its movement since the last frame.
        pressPosition3 = Vector3(pointer, 0);
        if (state == STATE::Steal && idleTimer == idleTime && stealCoroutine) StealCancelCheck();
    }
    if (!input.GetPointerHeld()) {
        // Releasing the pointer stops the body on all axes, the vertical one included.
        rgbody->SetVelocity(Vector3(0));
        if (state == STATE::Accept) {
            const bool holding = !deck.empty();
            SetLayer("HoldStand", holding ? 1.0f : 0.0f);
            SetLayer("Stand", holding ? 0.0f : 1.0f);
        }
        // A timer that is running goes back to its full value, which is what the equality tests
        // with idleTime look for; a cancelled one stays at 0.
        if (idleTimer > 0) idleTimer = idleTime;
        return;
    }
    dir3 = Vector3(pointer, 0) - pressPosition3;
    if (state == STATE::Steal) {
        if (idleTimer == idleTime && stealCoroutine) StealCancelCheck();
        return;
    }
    if (state == STATE::Repal) return;
    SetLayer("Stand", 0);
    SetLayer("HoldStand", 0);
    // This reads the velocity left from before, so it must come ahead of the SetVelocity below.
    if (stealCoroutine && rgbody->velocity() != Vector3(0) && idleTimer <= 0) StealCancelCheck();
    // Screen x runs along world x, screen y along world z; only the drag's direction counts.
    const Vector3 h = math::Normalized(Vector3(dir3.x, 0, dir3.y));
    // A drag of (30, 40) pixels normalizes to (0.6, 0, 0.8), and at speed 2 gives (1.2, 0, 1.6); a
    // longer drag the same way runs no faster. The y part is set to 0 each time.
    rgbody->SetVelocity(h * speed);
    rgbody->interpolation = BodyInterpolation::Interpolate;
    // A press without any drag has no direction to look along, so the carrier keeps its facing.
    if (h != Vector3(0)) {
        face = math::LookRotation(h);
        Tweens::Turn(transform(), face, 0.1f);
    }
}

void BaseController::GroundCheck() {
    const int ground = world().project.NameToLayer("Ground");
    // A negative index cannot be shifted into a layer mask, so a project without a "Ground" layer
    // skips the check and the deck list stays.
    if (ground < 0) return;
    RaycastHit hit;
    if (world().Module<PhysicsWorld>().Raycast(transform().position(), math::Down(), 0.1f, 1u << ground,
                                               hit)) {
        // The items stay on the anchor where they hang; only the list of them is forgotten.
        deck.clear();
        SetAnimBool("isRepal", false);
    }
}

// ---- collecting ----------------------------------------------------------------------------

void BaseController::OnTriggerBegin(Collider& other) {
    // With no tag set nothing is collectable; the empty string is not compared with the item's
    // tag.
    if (!collection.empty() && other.sceneObject().CompareTag(collection)) Collect(other.sceneObject());
}

void BaseController::OnCollisionBegin(const Collision& collision) {
    SceneObject& other = collision.sceneObject();
    if (other.CompareTag("Player")) {
        // The collider that was hit may belong to a child, so the carrier is looked up through its
        // parents. It may be null, which the comparison below allows for.
        auto* bumper = other.GetComponentInParent<BaseController>();
        bool knock = false;
        if (state == STATE::Steal) {
            StealCancelCheck();
            knock = true;
        } else if (state == STATE::Accept) {
            // The deck must be strictly larger: holding 3, this carrier falls to one with 5 but
            // not to one with 3. A bumper that is itself down knocks nobody over.
            knock = bumper && bumper->GetDeckCount() > GetDeckCount() && bumper->IsAccept();
        }
        if (!knock) return;
        if (capsule && collision.collider) {
            // The pair stops colliding for the length of the fall. The collider is remembered
            // here, moves to the rejoin list on "StandUp", and gets its contacts back once the two
            // are apart.
            ignore.emplace_back(collision.collider);
            world().Module<PhysicsWorld>().IgnoreCollision(*capsule, *collision.collider, true);
        }
        // A bumper without a rigid body counts as standing still, so the carrier is thrown
        // straight up.
        TryAddForce(collision.rigidBody ? collision.rigidBody->velocity() : Vector3(0));
        return;
    }
    if (!collection.empty() && other.CompareTag(collection)) Collect(other);
}

void BaseController::Collect(SceneObject& item) {
    if (state != STATE::Accept) return;
    // An item can be reported by both the trigger and the collision callback; a second entry would
    // take up a slot and inflate the count.
    if (std::any_of(deck.begin(), deck.end(), [&](const Ref<SceneObject>& d) { return d.Get() == &item; }))
        return;
    if (!Present(*this, deckPoint, "deckPoint")) return;
    Transform& t = item.transform();
    // The item keeps its world pose while changing parent, so the jump to its slot starts from
    // where it lay.
    t.SetParent(deckPoint.Get(), true);
    Ref<RigidBody> body(item.GetComponent<RigidBody>());
    if (body) {
        body->useGravity = false;
        body->constraints = FreezeAxes::All;
        // A free body under a running carrier would be written back where the carrier was a
        // step ago and trail behind it; carried, it rides with its anchor.
        body->isKinematic = true;
    }
    // GetDeckPos also appends the item to the deck. It must run before the next line, so that the
    // tree is told a count that includes this item.
    const Vector3 slot = GetDeckPos(item);
    SetTreeVariable("woodCount", GetDeckCount());
    SetAnimBool("isHoldUp", true);
    // The callback holds a reference and not a pointer, since the item may be destroyed before the
    // 0.3 s jump ends.
    Tweens::JumpLocal(t, slot, 3, 1, 0.3f).OnComplete([body] {
        if (body) body->SetVelocity(Vector3(0));
    });
    Tweens::TurnLocal(t, rotate, 0.3f, Tweens::TurnMode::Shortest);
}

Vector3 BaseController::GetDeckPos(SceneObject& item) {
    const int n = GetDeckCount();
    // The flag keeps the warning to one per carrier; otherwise it would repeat with each collected
    // item.
    if ((row < 1 || col < 1) && !warnedGrid) {
        warnedGrid = true;
        Log::Warning("{}: row {} and col {} must be at least 1; the deck uses {} x {}", DebugName(), row, col,
                     std::max(row, 1), std::max(col, 1));
    }
    const int R = std::max(row, 1), C = std::max(col, 1);
    // The size is measured from the first item of an empty deck and then kept, so later items of
    // other sizes use the same grid. An item without a box collider leaves the size zero, and the
    // next first item is measured again.
    if (deck.empty() && collSize == Vector3(0)) {
        if (auto* box = item.GetComponent<BoxCollider>()) collSize = box->size;
        collScale = item.transform().localScale();
    }
    const Vector3 S = collSize, K = collScale, P = space;
    // A layer of row x col items can exceed an int for a wild grid: counted in 64 bits.
    const std::int64_t layer = static_cast<std::int64_t>(R) * C;
    // With row 1, col 2 and three items held, a layer has 2 slots: n = 3 gives L = 1, r = 1, i = 0
    // and j = 1. For unit scale, item size (1, 0.2, 1) and no gap, the slot is (0.5, 0.2, 0).
    const int L = static_cast<int>(n / layer);
    const std::int64_t r = n % layer;
    const int i = static_cast<int>(r / C), j = static_cast<int>(r % C);
    // The column step runs along x by the item's z extent and the row step along z by its x
    // extent (items lie turned across the back), while each centring term keeps its own axis.
    const Vector3 slot(K.z * (j * (S.z + P.z) - 0.5f * (C - 1) * (S.x + P.x)), K.y * L * (S.y + P.y),
                       K.x * (i * (S.x + P.x) - 0.5f * (R - 1) * (S.z + P.z)));
    // Appended after n was read, so the list index of an item matches the slot it was given.
    deck.emplace_back(&item);
    return slot;
}

// ---- bumps and hand-overs ------------------------------------------------------------------

void BaseController::TryAddForce(const Vector3& direct) {
    // The state changes first: from here on the carrier neither steers nor collects, and further
    // bumps no longer knock it.
    state = STATE::Repal;
    // A bumper standing still gives no direction to turn to: the carrier falls as it faces.
    if (math::SqrMagnitude(direct) > 1e-8f) Tweens::Turn(transform(), math::LookRotation(direct), 0.1f);
    SetLayer("Stand", 0);
    SetLayer("HoldStand", 0);
    SetAnimBool("isHoldUp", false);
    if (animator) animator->Play("fallBack", 0, 0);
    if (isAI) {
        // For a carrier with an agent this makes the body non-kinematic, so it must come before
        // the push below: a kinematic body does not react to forces.
        SetAIenabled(false);
        SetTreeVariable("woodCount", 0);
    }
    if (rgbody) {
        rgbody->constraints = rgbody->constraints | FreezeAxes::Rotation;
        // Clearing the running speed makes the throw depend on the bumper alone.
        rgbody->SetVelocity(Vector3(0));
    }
    // The push is a change of velocity, so mass does not matter. A bumper moving at (1, 0, 2)
    // gives (-2, 4, -4).
    if (rgbody) rgbody->AddForce(Vector3(-2 * direct.x, 4, -2 * direct.z), ForceKind::VelocityChange);
}

void BaseController::PutItemToAttacker(Transform& targetTran) {
    SetAnimBool("isHoldUp", false);
    // The goal is fixed once, half a unit above the target; items in flight do not follow a target
    // that moves.
    const Vector3 goal = targetTran.position() + Vector3(0, 0.5f, 0);
    if (isAI) {
        // The target goes to the tree on the first hand-over; while the flag stays set, later
        // calls leave the tree with that first target.
        if (!isGetAttacker) {
            isGetAttacker = true;
            SetTreeVariable("isGetAttacker", true);
            SetTreeVariable("OwnAttacker", &targetTran);
        }
        SetTreeVariable("woodCount", 0);
    } else {
        isGetAttacker = true;
    }
    // The items handed over now; one collected while they fly stays in the deck.
    auto handed = std::make_shared<std::vector<Ref<SceneObject>>>(deck);
    // The jumps outlive this call, and the carrier may be destroyed before they end, so the
    // callbacks hold a checked reference instead of this.
    Ref<BaseController> self(this);
    auto sequence = Tweens::Sequence(world());
    for (const Ref<SceneObject>& entry : *handed) {
        // An item already destroyed makes no jump and raises no OnPutStep, yet it still counts in
        // the number OnPutAll reports.
        if (!entry) continue;
        Ref<SceneObject> item = entry;
        // Detached from the anchor, the item flies in world space and is not dragged along by a
        // running carrier.
        item->transform().SetParent(nullptr, true);
        // Inserting at time 0 lets the jumps run side by side, so the whole hand-over takes 0.3 s
        // whatever the deck's size.
        sequence.Insert(0, Tweens::Jump(item->transform(), goal, 5, 1, 0.3f).OnComplete([self, item] {
            if (self) self->OnPutStep.Raise();
            if (item) item->world().Destroy(*item);
        }));
    }
    sequence.OnComplete([self, handed] {
        if (!self) return;
        // Listeners hear the end while the deck still lists what went.
        self->OnPutAll.Raise(static_cast<int>(handed->size()));
        // Checked again because a listener of OnPutAll may have destroyed the carrier.
        if (!self) return;
        std::erase_if(self->deck, [&](const Ref<SceneObject>& d) {
            return !d || std::find(handed->begin(), handed->end(), d) != handed->end();
        });
        // Subscriptions last for one hand-over. Listeners must subscribe again for the next, and
        // one added while items are still flying is dropped here too.
        self->OnPutStep.Clear();
        self->OnPutAll.Clear();
    });
}

void BaseController::ClearDeckCheck() {
    // An empty deck returns before the events are cleared, so listeners stay subscribed in that
    // case.
    if (deck.empty()) return;
    deck.clear();
    OnPutStep.Clear();
    OnPutAll.Clear();
}

void BaseController::SetAIenabled(bool value) {
    if (!isAI) return;
    // The tree and the agent switch together, so the tree does not go on steering an agent that is
    // off.
    if (bt) bt->SetEnabled(value);
    if (navagent) {
        navagent->SetEnabled(value);
        // The agent places the carrier while it walks; lying on the ground, physics carries it.
        if (rgbody) rgbody->isKinematic = value;
    }
}

// ---- animation points, stealing, faces, effects --------------------------------------------

void BaseController::SwitchAnim(const std::string& trigger) {
    if (trigger == "StandUp") {
        // Contacts with the bumper come back once the two stand apart: a bumper that waits where
        // it stood would otherwise knock the carrier over again the moment it is up, for ever.
        for (auto& c : ignore)
            if (c) rejoin.push_back(c);
        // The list must be emptied here, or the next fall would queue these bumpers a second time.
        ignore.clear();
        // Run at once, so bumpers already apart collide again from this moment; the others are
        // retried each frame.
        RejoinApart();
        state = STATE::Accept;
        SetAIenabled(true);
    } else if (trigger == "SquatStandDone") {
        state = STATE::Accept;
        SetAIenabled(true);
    } else if (trigger == "Attack") {
        AttackEffect();
    } else if (trigger == "Squat") {
        // A full timer marks the start of the squat: InputCheck cancels when it finds the timer
        // equal to idleTime and a routine handle that is set.
        idleTimer = idleTime;
        // No steal routine is written for carriers: the start by name is logged and nothing runs.
        stealCoroutine = StartRoutine("StealWood");
    }
}

// May be called with no steal under way: the routine is stopped just when its handle is set, and
// the remaining steps are plain resets.
void BaseController::StealCancelCheck() {
    Log::Info("StealCancel");
    HideEmoji();
    if (stealCoroutine) {
        StopRoutine(stealCoroutine);
        // The handle is emptied so that later checks of stealCoroutine see that nothing is
        // running.
        stealCoroutine = {};
    }
    SetAnimBool("isSteal", false);
    idleTimer = 0;
}

void BaseController::AIStealed(Transform* cheif) {
    if (isAI) {
        SetTreeVariable("CheasePlayer", cheif);
        SetTreeVariable("isAttackerStealed", true);
    }
    ShowEmoji("angry");
}

void BaseController::AIStealedStop() {
    if (isAI) {
        // The cast gives the null the same pointer type that AIStealed stores; a bare nullptr
        // would be deduced as a type of its own.
        SetTreeVariable("CheasePlayer", static_cast<Transform*>(nullptr));
        SetTreeVariable("isAttackerStealed", false);
    }
    HideEmoji();
}

// A computer carrier with 9 items is still ready, with 10 it is not.
bool BaseController::IsPrepareToSteal() const { return !isAI || GetDeckCount() < 10; }

void BaseController::ShowEmoji(const std::string& name) {
    if (Present(*this, emoji, "emoji (an EmojiBase on the carrier)")) emoji->ShowEmoji(name);
}

void BaseController::HideEmoji() {
    if (Present(*this, emoji, "emoji (an EmojiBase on the carrier)")) emoji->HideEmoji();
}

void BaseController::AttackEffect() { ActiveEffect(atkPoint.Get(), atkEffect, 0.3f, Vector3(0)); }

void BaseController::ActiveEffect(Transform* pos, const std::shared_ptr<ObjectTemplate>& effect, float delay,
                                  const Vector3& offset) {
    if (!effect) {
        Log::Error("特效材质丢失！！请查看属性窗口");  // the effect template is missing: see the settings
        return;
    }
    SceneObject* clone = world().Instantiate(*effect);
    if (!clone) return;
    // Parenting comes first because it keeps the world pose and so rewrites the local values; the
    // scale and offset set after it are then relative to the parent. With no parent the offset is
    // a world position.
    if (pos) clone->transform().SetParent(pos, true);
    clone->transform().SetLocalScale(effectScale);
    clone->transform().SetLocalPosition(offset);
    // The delay is how long the effect stays visible: the clone is made at once and removed after
    // that time, 0.3 s for an attack.
    world().Destroy(*clone, delay);
}

}  // namespace Tovrin
