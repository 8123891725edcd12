/*
 * Works by comparison, not by notification: every frame the group's counters and the lipsticks in
 * its rows are held against the values kept from the frame before. Rises play sounds, and a
 * lipstick that has gone from the rows may be passed to Lost, which picks the likeliest culprit by
 * distance and counts the loss. ShowMark then starts a number over the spot or raises one already
 * there. OnStart must take the first values, or the starting formation would be reported as new.
 */
#include "formation/RunnerFeedback.h"

#include "formation/GroupManager.h"
#include "formation/Lips.h"
#include "formation/Lipstick.h"
#include "platform/audio/Audio.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace platform;
using Tovrin::Group::GroupManager;

PLATFORM_COMPONENT(RunnerFeedback) {
    type.Field("group", &RunnerFeedback::group);
    type.Field("doorPosts", &RunnerFeedback::doorPosts);
    type.Field("markPrefeb", &RunnerFeedback::markPrefeb);
    type.Field("puffPrefeb", &RunnerFeedback::puffPrefeb);
    type.Field("mergeSeconds", &RunnerFeedback::mergeSeconds);
    type.Field("markSeconds", &RunnerFeedback::markSeconds);
    type.Field("markRise", &RunnerFeedback::markRise);
}

namespace {
// Ground distance from `p` to the collider's bounds: what a lipstick leaving there touched.
float GroundDistance(const Collider& c, const Vector3& p) {
    const ColliderShape s = c.worldShape();
    // Zero between the two edges, otherwise the gap to the nearer one: for bounds 2 to 4, x = 5
    // gives max(-3, 0, 1) = 1. Height is left out altogether.
    const float dx = std::max({s.boundsMin.x - p.x, 0.0f, p.x - s.boundsMax.x});
    const float dz = std::max({s.boundsMin.z - p.z, 0.0f, p.z - s.boundsMax.z});
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

std::vector<Ref<Transform>> RunnerFeedback::Members() const {
    std::vector<Ref<Transform>> out;
    if (!group) return out;
    for (int r = 0; r < group->rowTotal(); ++r)
        if (Transform* row = group->row(r))
            for (Transform* item : row->children())
                if (item->sceneObject().GetComponent<Lipstick>()) out.emplace_back(item);
    return out;
}

void RunnerFeedback::OnStart() {
    members_ = Members();
    if (group) {
        lastJoined_ = group->joinedCount;
        // Whole rows only: 7 lipsticks in rows of 3 make 2. The max keeps a row length of 0 from
        // dividing by zero.
        lastFullRows_ = group->total / std::max(1, group->rowLength);
    }
}

void RunnerFeedback::OnFrame() {
    if (!group) return;
    auto& audio = world().Module<Audio>();
    if (group->joinedCount > lastJoined_) audio.Play("lipstick_join", 0.7f);
    lastJoined_ = group->joinedCount;
    const int fullRows = group->total / std::max(1, group->rowLength);
    if (fullRows > lastFullRows_) audio.Play("row_full");
    // Follows the count down as well, so a row that loses a lipstick and is filled again sounds
    // again.
    lastFullRows_ = fullRows;

    // A lipstick that left its row and was laid down ("Anim") was lost; the grid's lipsticks and
    // the lane choice's leave otherwise.
    const int anim = world().project.NameToLayer("Anim");
    std::vector<Ref<Transform>> now = Members();
    lostThisFrame_ = false;
    for (const Ref<Transform>& was : members_) {
        // An emptied reference has no layer left to read, so it is passed over without being
        // counted.
        if (!was || std::find(now.begin(), now.end(), was) != now.end()) continue;
        if (was->sceneObject().layer == anim) Lost(*was);
    }
    // Each departure is checked once: a lipstick that left without being on "Anim" is forgotten
    // here, so the layer has to be set by the frame its absence is noticed.
    members_ = std::move(now);
    if (lostThisFrame_) audio.Play("lipstick_lost");
}

void RunnerFeedback::Lost(Transform& item) {
    const Vector3 p = item.position();
    // The nearest obstacle, door post or pair of lips took it.
    const void* source = nullptr;
    // Stands when no candidate has a collider: the loss counts as an obstacle's, marked where the
    // lipstick is.
    Cause cause = Cause::Obstacle;
    Vector3 where = p;
    float best = std::numeric_limits<float>::max();
    for (SceneObject* o : world().FindObjectsWithTag("Special")) {
        const Collider* c = o->GetComponent<Collider>();
        if (!c) continue;
        const float d = GroundDistance(*c, p);
        // A tie keeps the earlier find, so a lipstick within the bounds of both an obstacle and a
        // pair of lips (distance 0 each) goes to the obstacle.
        if (d >= best) continue;
        best = d, source = o, where = p;
        const bool door = std::any_of(doorPosts.begin(), doorPosts.end(),
                                      [c](const Ref<Collider>& post) { return post.Get() == c; });
        cause = door ? Cause::Door : Cause::Obstacle;
    }
    for (Lips* lips : world().FindObjectsOfType<Lips>()) {
        const Collider* c = lips->sceneObject().GetComponent<Collider>();
        if (!c) continue;
        const float d = GroundDistance(*c, p);
        if (d >= best) continue;
        best = d, source = lips, cause = Cause::Lips;
        where = lips->transform().position();
    }
    // The enum value is the index, so lost_ needs one slot for each Cause.
    ++lost_[static_cast<int>(cause)];
    lostThisFrame_ = true;
    if (puffPrefeb) world().Instantiate(*puffPrefeb, p + Vector3(0, 0.3f, 0), math::Identity());
    ShowMark(source, where);
}

void RunnerFeedback::ShowMark(const void* source, const Vector3& where) {
    const double now = world().time.time;
    // The age runs from the mark's creation and merging does not renew it: with 0.6 s, a mark made
    // at 10.0 takes losses until 10.6, then the next one starts a new mark. Dropping the entry
    // leaves the mark itself on screen.
    std::erase_if(marks_, [&](const Mark& m) { return !m.text || now - m.at > mergeSeconds; });
    for (Mark& m : marks_)
        if (m.source == source) {
            m.text->text = "\u2212" + std::to_string(++m.count);
            return;
        }
    if (!markPrefeb) return;
    SceneObject* mark = world().Instantiate(*markPrefeb, where + Vector3(0, 1.4f, 0), math::Identity());
    if (!mark) return;
    Transform& t = mark->transform();
    // Square to the camera, so the number reads wherever the camera stands.
    if (Camera* cam = Camera::main(world())) t.SetRotation(cam->transform().rotation());
    Text* text = mark->GetComponentInChildren<Text>();
    if (text) {
        text->text = "\u2212" + std::string("1");
        // With markSeconds at 1.1 the number stays solid for 0.66 s and fades over 0.44 s, ending
        // just as the mark is destroyed.
        UiTweens::Fade(*text, 0, markSeconds * 0.4f).SetDelay(markSeconds * 0.6f);
    }
    if (Image* back = mark->GetComponentInChildren<Image>())
        UiTweens::Fade(*back, 0, markSeconds * 0.4f).SetDelay(markSeconds * 0.6f);
    Tweens::MoveAxis(t, Tweens::Axis::Y, t.position().y + markRise, markSeconds).SetEase(Ease::OutCubic);
    world().Destroy(*mark, markSeconds);
    // The source is kept only to be compared, never followed, so it may outlive its object.
    marks_.push_back({source, Ref<Text>(text), 1, now});
}
