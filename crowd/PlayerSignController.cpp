/*
 * Keeps a team's crowd as an ordered list of references plus a list of the numbers of those
 * holding goods. Joining runs from AddFollowers through AddOneFollower to AddFollowerImmediately,
 * which numbers the stickman and sends it after the leader; leaving undoes this from the newest
 * end. Entering the team's car zone redirects the crowd and hooks up its grab and release reports,
 * which update the second list and, through it, the rival tree's flag. References can go empty
 * when a stickman leaves the level, so loops over the crowd test each one.
 */
#include "crowd/PlayerSignController.h"

#include "crowd/CollectorArea.h"
#include "crowd/Grab.h"
#include "crowd/NavMeshPuppet.h"
#include "crowd/StickManController.h"
#include "crowd/TeamTags.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/bt/Variable.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(PlayerSignController) {
    type.Field("prefeb", &PlayerSignController::prefeb);
    type.Field("reswqnPoint", &PlayerSignController::reswqnPoint);
    type.Field("followers", &PlayerSignController::followers);
    type.Field("car", &PlayerSignController::car);
    type.Field("queueIndex", &PlayerSignController::queueIndex);
    type.Field("createEfk", &PlayerSignController::createEfk);
    type.Field("efkScale", &PlayerSignController::efkScale);
    type.Field("bt", &PlayerSignController::bt);
    type.Field("crowdLimit", &PlayerSignController::crowdLimit);
    type.Method("AddOneFollower", &PlayerSignController::AddOneFollower);
    type.Method("RemoveOneFollower", &PlayerSignController::RemoveOneFollower);
    type.Method("StopAllFollower", &PlayerSignController::StopAllFollower);
    type.Method("SelfStop", &PlayerSignController::SelfStop);
    type.Method("SetSuccessPos", &PlayerSignController::SetSuccessPos);
    type.Method("SetFailPos", &PlayerSignController::SetFailPos);
    type.Method("AllShowHappyFace", &PlayerSignController::AllShowHappyFace);
    type.Method("AllShowSadFace", &PlayerSignController::AllShowSadFace);
}

void PlayerSignController::OnCreate() { rig.Reset(GetComponent<RigidBody>()); }

void PlayerSignController::OnStart() {
    if (crowdLimit < 0) {
        ReportOutOfRange(*this, "crowdLimit",
                         fmt::format("is {}, below 0; the crowd gets no new followers", crowdLimit));
        crowdLimit = 0;
    }
    int counter = 0;
    for (auto& follower : followers) {
        if (follower) Enlist(*follower, counter);
        // Empty slots use up a number too, so each follower's selfIndex equals its place in the
        // starting list and curIndex can carry on from the list's size.
        ++counter;
    }
    curIndex = static_cast<int>(followers.size());
    // Only a leader with a tree writes this global, so a leader without one does not overwrite it
    // with its own car.
    if (bt) world().Module<GlobalVariables>().SetVariableValue("EnemyCar", car.Get());
}

// Gives the follower both of its possible destinations: the leader to run after and the car to run
// to. OnTriggerBegin and OnTriggerEnd later switch between them.
void PlayerSignController::Enlist(StickManController& follower, int index) {
    follower.selfIndex = index;
    follower.sign.Reset(&transform());
    follower.car = car;
}

// ---- the crowd grows and shrinks -------------------------------------------------------------

int PlayerSignController::LiveFollowers() const {
    // The list's size would count slots whose stickman is gone; counting the filled ones lets new
    // followers take those places under the limit.
    return static_cast<int>(
        std::count_if(followers.begin(), followers.end(), [](const auto& f) { return bool(f); }));
}

// Tells whether the crowd is full and logs it once. The flag stays set until RemoveOneFollower
// brings the crowd below the limit, so repeated tries while full stay quiet.
bool PlayerSignController::AtLimit() {
    if (LiveFollowers() < crowdLimit) return false;
    if (!limitReported)
        Log::Warning("{}: the crowd holds {} followers, its crowdLimit; no more join", DebugName(),
                     crowdLimit);
    limitReported = true;
    return true;
}

// Works one follower at a time so that the limit is checked before each: with 998 live followers
// and a limit of 1000, a count of 50 adds 2 and returns 2.
int PlayerSignController::AddFollowers(std::int64_t count) {
    int added = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (AtLimit()) break;
        // AddOneFollower returns nothing, so growth of the list is the only sign that someone
        // joined.
        const std::size_t before = followers.size();
        AddOneFollower();
        if (followers.size() == before) break;  // no template or no stickman in it: nothing can join
        ++added;
    }
    return added;
}

void PlayerSignController::AddOneFollower() {
    if (AtLimit()) return;
    if (!Present(*this, prefeb, "prefeb")) return;
    SceneObject* follower = world().Instantiate(*prefeb, nullptr);
    if (!follower) return;
    // Kept switched off until AddFollowerImmediately has placed and numbered it, so it does not
    // show up at the template's position first.
    follower->SetActive(false);
    AddFollowerImmediately(*follower);
}

void PlayerSignController::AddFollowerImmediately(SceneObject& follower) {
    const Vector3 spawn =
        Present(*this, reswqnPoint, "reswqnPoint") ? reswqnPoint->position() : transform().position();
    if (createEfk) {
        if (SceneObject* effect = world().Instantiate(*createEfk, nullptr)) {
            effect->transform().SetLocalScale(efkScale);
            effect->transform().SetPosition(spawn);
        }
    }
    follower.transform().SetPosition(spawn);
    auto* stickman = follower.GetComponentInChildren<StickManController>(true);
    if (!stickman) {
        Log::Error("{}: follower '{}' carries no StickManController; it does not join the crowd", DebugName(),
                   follower.DebugName());
        // The object is still shown, but it gets no number and never counts toward the limit.
        follower.SetActive(true);
        return;
    }
    followers.emplace_back(stickman);
    Enlist(*stickman, curIndex);
    stickman->SetNavigationTarget(Ref<Transform>(transform()));
    follower.SetActive(true);
    // The number only goes up and is not given back on removal: after 0, 1, 2 have joined and 2
    // has left, the next one gets 3. That keeps the entries in haveGrabbed unambiguous.
    ++curIndex;
}

void PlayerSignController::RemoveOneFollower() {
    // The newest follower leaves; followers already gone from the level are skipped over.
    while (!followers.empty() && !followers.back()) followers.pop_back();
    if (followers.empty()) return;
    StickManController& leaving = *followers.back();
    // Taken off the list before the flag is worked out again. With three followers of whom 0 and 1
    // hold goods, removing 2 leaves two of two, and the tree is told true.
    followers.pop_back();
    for (auto& limb : leaving.grabLimbs)
        if (limb) limb->ReleaseItem();
    // Drops the leaver's number even if no release report reached this leader; a number left
    // behind would spoil the size comparison.
    std::erase(haveGrabbed, leaving.selfIndex);
    // The count of followers changed: the rival's tree must not wait for a follower that left.
    PublishAllHaveItem(!followers.empty() && haveGrabbed.size() == followers.size());

    NavMeshPuppet* driver = leaving.navigation();
    // The navigation driver's object is the one removed when there is a driver; otherwise the
    // stickman's own object goes.
    SceneObject& body = driver ? driver->sceneObject() : leaving.sceneObject();
    if (createEfk) {
        if (SceneObject* puff = world().Instantiate(*createEfk, nullptr)) {
            puff->transform().SetLocalScale(efkScale);
            // The puff takes its place from the stickman while that still exists, ahead of the
            // Destroy below.
            puff->transform().SetPosition(leaving.transform().position());
        }
    }
    body.SetActive(false);
    world().Destroy(body);
    if (LiveFollowers() < crowdLimit) limitReported = false;  // reaching the limit again is news
}

// ---- the car -----------------------------------------------------------------------------------

void PlayerSignController::OnTriggerBegin(Collider& other) {
    // Only the collector zone of this leader's own team counts; another team's car changes
    // nothing.
    if (other.sceneObject().tag != TeamTags::CollectorTag(queueIndex)) return;
    Ref<PlayerSignController> self(this);
    for (auto& ref : followers) {
        StickManController* follower = ref.Get();
        if (!follower) continue;
        follower->SetNavigationTarget(follower->car);
        // The callbacks hold references rather than raw pointers and test both when they run,
        // since leader or follower may be gone by then. The index is read at that moment too, not
        // at subscription.
        Ref<StickManController> who(follower);
        follower->OnGrabItem.Subscribe(this, [self, who] {
            if (self && who) self->OnFollowerGrab(who->selfIndex);
        });
        follower->OnReleaseItem.Subscribe(this, [self, who] {
            if (self && who) self->OnFollowerRelease(who->selfIndex);
        });
    }
}

void PlayerSignController::OnTriggerEnd(Collider& other) {
    if (other.sceneObject().tag != TeamTags::CollectorTag(queueIndex)) return;
    for (auto& ref : followers)
        if (StickManController* follower = ref.Get()) follower->SetNavigationTarget(follower->sign);
}

void PlayerSignController::OnFollowerGrab(int selfIndex) {
    // A follower may report more than one grab; listing it once keeps the list's size equal to the
    // number of followers holding something.
    if (std::find(haveGrabbed.begin(), haveGrabbed.end(), selfIndex) != haveGrabbed.end()) return;
    haveGrabbed.push_back(selfIndex);
    PublishAllHaveItem(haveGrabbed.size() == followers.size());
}

void PlayerSignController::OnFollowerRelease(int selfIndex) {
    auto it = std::find(haveGrabbed.begin(), haveGrabbed.end(), selfIndex);
    if (it == haveGrabbed.end()) return;
    haveGrabbed.erase(it);
    // One empty-handed follower is enough to make the answer false, so no count is needed.
    PublishAllHaveItem(false);
}

void PlayerSignController::PublishAllHaveItem(bool value) {
    if (BehaviourTree* tree = bt.Get()) tree->SetVariableValue("isAllHaveItem", value);
}

// ---- end of the race --------------------------------------------------------------------------

void PlayerSignController::StopAllFollower() {
    // The area is looked up once for the whole crowd. Without it the followers still stop, but
    // nothing is handed over.
    CollectorArea* area = car ? car->sceneObject().GetComponent<CollectorArea>() : nullptr;
    if (!area && !followers.empty())
        Log::Warning("{}: field 'car' has no CollectorArea; carried goods stay in hand", DebugName());
    for (auto& ref : followers) {
        StickManController* follower = ref.Get();
        if (!follower) continue;
        follower->Stop();
        if (area) follower->ReleaseItemWithNoSubmit(*area);
    }
}

void PlayerSignController::SelfStop() {
    if (!Present(*this, rig, "rig")) return;
    rig->SetVelocity(Vector3(0));
    // LeaderRoute takes exactly this full freeze as the end of the race and gives no more walking
    // orders.
    rig->constraints = FreezeAxes::All;
}

void PlayerSignController::SetSuccessPos() {
    for (auto& f : followers)
        if (f) f->SetSuccessPos();
}

void PlayerSignController::SetFailPos() {
    for (auto& f : followers)
        if (f) f->SetFailPos();
}

void PlayerSignController::AllShowHappyFace() {
    for (auto& f : followers)
        if (f) f->ShowHappyEmoji();
}

void PlayerSignController::AllShowSadFace() {
    for (auto& f : followers)
        if (f) f->ShowSadEmoji();
}
