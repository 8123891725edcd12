/*
 * Keeps the lipsticks in indexed rows, lets them join at the back and leave from any row, and
 * closes the gaps. Rows, counts, offsets and pending gap timers sit in four lists that share one
 * index, so a row must be added to or erased from all four together. OnCreate has to enter row 0
 * before anything can join. Counts and parents change at once, while tweens bring the lipsticks to
 * their slots afterwards. TakeRowsAway drains the formation at the end by calling RemoveRow(0)
 * repeatedly.
 */
#include "formation/GroupManager.h"

#include "formation/Lipstick.h"
#include "formation/Spine.h"
#include "kit/PoolManager.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"
#include "platform/view/Camera.h"
#include "platform/view/RenderTweens.h"
#include "platform/view/TrailRenderer.h"

#include <algorithm>

using namespace platform;
using Tovrin::Group::GroupManager;

PLATFORM_COMPONENT(GroupManager) {
    type.Field("firstRow", &GroupManager::firstRow);
    type.Field("rowLength", &GroupManager::rowLength);
    type.Field("rowSpace", &GroupManager::rowSpace);
    type.Field("colSpace", &GroupManager::colSpace);
    type.Field("rowPrefeb", &GroupManager::rowPrefeb);
    type.Field("itemWidth", &GroupManager::itemWidth);
    type.Field("itemEuler", &GroupManager::itemEuler);
    type.Field("itemScale", &GroupManager::itemScale);
    type.Field("itemPrefeb", &GroupManager::itemPrefeb);
    type.Field("adjustDelay", &GroupManager::adjustDelay);
    type.Field("isInvisible", &GroupManager::isInvisible);
    type.Field("total", &GroupManager::total);
    // The cast picks the overload without arguments; the bare name would be ambiguous.
    type.Method("AddItem", static_cast<void (GroupManager::*)()>(&GroupManager::AddItem));
    type.Method("UpdateTrailRender", &GroupManager::UpdateTrailRender);
    type.Event("OnUpdateRowWidth", &GroupManager::OnUpdateRowWidth);
    type.Raises("AddItem", "OnUpdateRowWidth");
    type.Event("OnGroupEmpty", &GroupManager::OnGroupEmpty);
}

namespace {
std::size_t At(int i) { return static_cast<std::size_t>(i); }
}  // namespace

void GroupManager::OnCreate() {
    // Half a slot, used to centre rows with an even count: itemWidth 0.25 and colSpace 0 give
    // 0.125.
    stdOffset = Vector3((itemWidth + colSpace) * 0.5f, 0, 0);
    rows.clear();
    rowCount.clear();
    offsetList.clear();
    curSeq.clear();
    // The lists are already cleared here, so without a first row they stay empty and AddItem
    // refuses to work.
    if (!Present(*this, firstRow, "firstRow")) return;
    rowParent.Reset(firstRow->parent());
    rows.emplace_back(firstRow.Get());
    rowCount.push_back(firstRow->childCount());
    offsetList.emplace_back(0);
    curSeq.emplace_back();
}

void GroupManager::SetTrail(Transform& item, bool on) {
    if (auto* lip = item.sceneObject().GetComponent<Lipstick>(); lip && lip->trail) {
        lip->trail->emitting = on;
        return;
    }
    if (auto* trail = item.sceneObject().GetComponentInChildren<TrailRenderer>(true)) trail->emitting = on;
}

void GroupManager::AdjustCamera() {
    // Stops the running zoom first, so that two tweens never drive the field of view at once.
    cameraAdjust.Kill();
    Camera* cam = Camera::main(world());
    if (!cam) return;
    // The table covers 19 rows; a longer formation keeps the widest view.
    const std::size_t index = std::min(rows.size(), cameraFOV.size() - 1);
    cameraAdjust = Tweens::FieldOfView(*cam, cameraFOV[index], 0.5f);
}

// Slots alternate around the centre: i = 0, 1, 2, 3 gives s = 0, -1, 1, -2. With four lipsticks
// 0.25 apart and the half-slot offset 0.125 they stand at 0.125, -0.125, 0.375 and -0.375, which
// is symmetric.
Vector3 GroupManager::GetLocalpositionByIndex(int i, int row) const {
    const int s = i % 2 == 0 ? i / 2 : -(i + 1) / 2;
    const Vector3 offset = row >= 0 && At(row) < offsetList.size() ? offsetList[At(row)] : Vector3(0);
    return {static_cast<float>(s) * (itemWidth + colSpace) + offset.x, offset.y, offset.z};
}

Transform* GroupManager::GetLastRow() const { return rows.empty() ? nullptr : rows.back().Get(); }

int GroupManager::GetLastRowCount() const { return rowCount.empty() ? 0 : rowCount.back(); }

bool GroupManager::IsGroupEmpty() const { return rows.size() == 1 && rows[0] && rows[0]->childCount() == 0; }

void GroupManager::AddItem() {
    if (!Present(*this, itemPrefeb, "itemPrefeb")) return;
    if (SceneObject* item = Brisel::PoolManager::Instance(world()).Get(itemPrefeb)) AddItem(*item);
}

void GroupManager::AddItem(SceneObject& gobj) {
    if (rows.empty() || !rows[0] || !rowParent) {
        ReportMissing(*this, "firstRow");
        return;
    }
    // Counted before a new row is known to be available, so both early returns below have to take
    // it back.
    total += 1;
    const int r = static_cast<int>(rows.size());
    // Refers to the row's transform, not to the list element, so it stays valid when rows grows
    // below.
    Transform& last = *rows.back();
    int target = r - 1;
    if (rowCount.back() >= rowLength) {
        if (!Present(*this, rowPrefeb, "rowPrefeb")) {
            total -= 1;
            return;
        }
        SceneObject* made = Brisel::PoolManager::Instance(world()).Get(rowPrefeb);
        if (!made) {
            total -= 1;
            return;
        }
        Transform& row = made->transform();
        row.SetParent(rowParent.Get(), true);
        row.SetAsLastSibling();
        // Starts in line with the row in front; the depth comes from the index, so with two rows
        // present the third stands at -2 * rowSpace.
        row.SetLocalPosition(
            Vector3(last.localPosition().x, firstRow->localPosition().y, -rowSpace * static_cast<float>(r)));
        row.SetLocalRotation(firstRow->localRotation());
        // The new row's Spine is given the row ahead as its front before it is enabled.
        if (auto* spine = made->GetComponent<Spine>()) {
            spine->front.Reset(&last);
            spine->SetEnabled(true);
        }
        rows.emplace_back(&row);
        AdjustCamera();
        rowCount.push_back(0);
        offsetList.emplace_back(0);
        curSeq.emplace_back();
        target = r;
    } else if (target == 0) {
        OnUpdateRowWidth.Raise(static_cast<float>(rowCount[0] + 1) * 0.25f);
    }
    Transform& item = gobj.transform();
    Transform& row = *rows[At(target)];
    Tweens::Turn(item, itemEuler, 0.2f);
    Tweens::Scale(item, itemScale, 0.2f);
    item.SetParent(&row, true);
    item.SetAsLastSibling();
    rowCount[At(target)] += 1;
    joinedCount += 1;
    SetTrail(item, true);
    if (auto* lip = gobj.GetComponent<Lipstick>()) lip->groupMgr.Reset(this);
    // Lips::OnTriggerBegin reacts to this tag, so a lipstick can be taken only once it has joined.
    gobj.tag = "LipstickGroup";
    gobj.layer = world().project.NameToLayer("QueueItem");
    int n = rowCount[At(target)];
    if (n % 2 == 1) {
        offsetList[At(target)] = Vector3(0);
    } else {
        offsetList[At(target)] = stdOffset;
        n = -n;
    }
    // Sets the slot without the row's offset, which UpdateRowShape then tweens in. The fourth
    // lipstick gets n = -4 and so -2 slots, the same s that GetLocalpositionByIndex gives for
    // index 3.
    item.SetLocalPosition(Vector3((itemWidth + colSpace) * static_cast<float>(n / 2), 0, 0));
    UpdateRowShape(target);
    // Each join restarts the 0.5 s wait, so a quick run of pickups leads to one trail update after
    // the last of them.
    curUpdateTrail.Kill();
    Ref<GroupManager> self(this);
    curUpdateTrail = Tweens::Sequence(world()).AppendInterval(0.5f).LinkTo(*this).OnComplete([self] {
        if (self) self->UpdateTrailRender();
    });
}

// Works from the children really under the row, not from rowCount. An odd count needs no offset,
// an even one is shifted half a slot. With itemScale.x = 1, eight lipsticks make the box 1 wide,
// and row 0 at scale 1 reports a half-width of 0.5.
void GroupManager::UpdateRowShape(int r) {
    if (r < 0 || At(r) >= rows.size() || !rows[At(r)]) return;
    Transform& row = *rows[At(r)];
    const int n = row.childCount();
    offsetList[At(r)] = n % 2 == 1 ? Vector3(0) : stdOffset;
    for (int i = n - 1; i >= 0; --i) Tweens::MoveLocal(*row.GetChild(i), GetLocalpositionByIndex(i, r), 0.2f);
    const float width = itemScale.x * 0.125f * static_cast<float>(n);
    if (auto* box = row.sceneObject().GetComponent<BoxCollider>()) box->size.x = width;
    if (r == 0) OnUpdateRowWidth.Raise(width * row.localScale().x * 0.5f);
}

Transform* GroupManager::RemoveItem() {
    Transform* last = GetLastRow();
    if (!last || last->childCount() == 0) return nullptr;
    Transform* item = last->GetChild(last->childCount() - 1);
    RemoveItem(*item);
    return item;
}

void GroupManager::RemoveItem(Transform& item) {
    total -= 1;
    Transform* row = item.parent();
    if (!row) return;
    // The sibling index serves as the row index. This holds because AddItem puts each new row last
    // under rowParent and RemoveRow unparents the one it drops; the check below compares the row
    // itself.
    const int c = row->GetSiblingIndex();
    // Read while the lipstick is still under its row. Without a parent local scale equals world
    // scale, so writing it back keeps the visible size.
    const Vector3 scale = item.lossyScale();
    item.SetParent(nullptr, true);
    item.SetLocalScale(scale);
    SetTrail(item, false);
    // Only rows of this formation are counted; a stray parent is not one of them.
    if (c < 0 || At(c) >= rowCount.size() || rows[At(c)] != row) return;
    rowCount[At(c)] -= 1;
    // The last lipstick has gone: listeners are told and no gap timer is started.
    if (total <= 0) {
        OnGroupEmpty.Raise();
        return;
    }
    // A row that still holds something waits adjustDelay before closing up, and a further loss
    // from it restarts the wait. Row 0 takes this way even when empty, since it must stay in the
    // list; any other emptied row is dropped at once.
    if (row->childCount() > 0 || c == 0) {
        curSeq[At(c)].Kill();
        Ref<GroupManager> self(this);
        Ref<Transform> rowRef(row);
        curSeq[At(c)] =
            Tweens::Sequence(world()).AppendInterval(adjustDelay).LinkTo(*this).OnComplete([self, rowRef] {
                if (!self || !rowRef) return;
                // The row may have moved up since: find where it stands now.
                auto it = std::find(self->rows.begin(), self->rows.end(), rowRef);
                if (it == self->rows.end()) return;
                const int now = static_cast<int>(it - self->rows.begin());
                // Filling comes first because it changes how many lipsticks the row has, and the
                // layout depends on that. It erases only rows behind this one, so the index still
                // fits afterwards.
                self->FillGroupForward(now);
                self->UpdateRowShape(now);
            });
        return;
    }
    RemoveRow(c);
}

std::vector<Transform*> GroupManager::RemoveRow(int r) {
    std::vector<Transform*> result;
    if (r < 0 || At(r) >= rows.size()) return result;
    if (r >= 1) {
        if (At(r + 1) < rows.size() && rows[At(r + 1)]) {
            Transform& behind = *rows[At(r + 1)];
            if (auto* spine = behind.sceneObject().GetComponent<Spine>()) {
                auto* mine = rows[At(r)] ? rows[At(r)]->sceneObject().GetComponent<Spine>() : nullptr;
                // Bridges the gap in the chain: the row behind now follows what the dropped row
                // followed, or the row at r - 1 if that is unset.
                spine->front = mine && mine->front ? mine->front : Ref<Transform>(rows[At(r - 1)]);
            }
            Tweens::MoveLocalAxis(behind, Tweens::Axis::Z, behind.localPosition().z + rowSpace, 0.1f);
        }
        if (Transform* dropped = rows[At(r)].Get()) {
            if (auto* spine = dropped->sceneObject().GetComponent<Spine>()) spine->SetEnabled(false);
            dropped->SetParent(nullptr, true);
        }
        // The timer is killed before its entry is erased, and all four lists lose the same index,
        // so the rows behind move up by one together.
        curSeq[At(r)].Kill();
        rows.erase(rows.begin() + r);
        rowCount.erase(rowCount.begin() + r);
        offsetList.erase(offsetList.begin() + r);
        curSeq.erase(curSeq.begin() + r);
    } else {
        Transform& first = *rows[0];
        // The whole row leaves without RemoveItem, so the total is corrected here in one step.
        total -= first.childCount();
        for (int i = first.childCount() - 1; i >= 0; --i) {
            Transform& item = *first.GetChild(i);
            SetTrail(item, false);
            const Vector3 scale = item.lossyScale();
            item.SetParent(nullptr, true);
            item.SetLocalScale(scale);
            result.push_back(&item);
        }
        rowCount[0] = 0;
        if (total != 0) {
            FillGroupForward(0);
            UpdateTrailRender();
        } else {
            OnGroupEmpty.Raise();
        }
    }
    AdjustCamera();
    return result;
}

// Moves lipsticks forward from the row behind, first child first, until each row is full or
// nothing is left behind it. With rows of 3 and 8 and rowLength 8, five move up, leaving 8 and 3.
void GroupManager::FillGroupForward(int startRow) {
    int r = startRow;
    if (static_cast<int>(rows.size()) <= r + 1) return;
    while (r < static_cast<int>(rows.size()) - 1) {
        if (r < 0 || !rows[At(r)] || rowCount[At(r)] >= rowLength) {
            ++r;
            continue;
        }
        Transform& row = *rows[At(r)];
        for (int i = 0; i < row.childCount(); ++i)
            Tweens::MoveLocal(*row.GetChild(i), GetLocalpositionByIndex(i, r), 0.2f);
        while (rowCount[At(r)] < rowLength) {
            Transform* next = rows[At(r + 1)].Get();
            if (!next || next->childCount() == 0) {
                RemoveRow(r + 1);
                // Cancels the ++r below, so the same row is tried again with the row that has just
                // moved up behind it. From row 0 this makes r -1 for a moment, hence the r >= 0
                // test after the loop.
                --r;
                break;
            }
            Transform& item = *next->GetChild(0);
            rowCount[At(r)] += 1;
            rowCount[At(r + 1)] -= 1;
            item.SetParent(&row, true);
            item.SetAsLastSibling();
            Tweens::MoveLocalAxis(item, Tweens::Axis::Z, 0, 0.2f);
        }
        if (r >= 0 && At(r) < rows.size() && rowCount[At(r)] >= rowLength) UpdateRowShape(r);
        ++r;
    }
}

void GroupManager::UpdateTrailRender() {
    if (rows.empty()) return;
    const int last = static_cast<int>(rows.size()) - 1;
    if (rows.size() == 1 || rowCount[At(last)] == rowLength) {
        if (Transform* row = rows[At(last)].Get())
            for (Transform* child : row->children()) SetTrail(*child, true);
        return;
    }
    // t is kept from column to column, since a row too short for column c is too short for later
    // ones. With rows of 8, 8 and 3, columns 0 to 2 draw from row 2 and columns 3 to 7 from row 1.
    int t = last;
    for (int c = 0; c < rowLength; ++c) {
        for (;;) {
            Transform* row = rows[At(t)].Get();
            if (row && c < row->childCount()) {
                SetTrail(*row->GetChild(c), true);
                for (int front = 0; front < t; ++front)
                    if (Transform* f = rows[At(front)].Get(); f && c < f->childCount())
                        SetTrail(*f->GetChild(c), false);
                break;
            }
            if (t == 0) return;
            --t;
        }
    }
}

// The group is checked again after every wait, because it may be destroyed in between. A row of
// eight takes 8 * 0.1 + 0.75 = 1.55 s, so the last 0.3 s turn is over before the next row leaves.
Routine Tovrin::Group::TakeRowsAway(World& world, Ref<GroupManager> group, Ref<Transform> keeper) {
    for (;;) {
        if (!group || group->total < 1) break;
        group->isInvisible = true;
        // Held by reference across the waits: "Again" may unload the level (and its lipsticks)
        // while the rows are still being taken.
        std::vector<Ref<Transform>> items;
        for (Transform* item : group->RemoveRow(0)) items.emplace_back(item);
        // A count that says "more" while the formation has nothing left to give must not keep
        // the routine asking for ever: the run is over.
        if (items.empty()) break;
        for (const Ref<Transform>& itemRef : items) {
            if (!itemRef) continue;
            Tweens::Sequence(world)
                .Insert(0, Tweens::Turn(*itemRef, Vector3(0, 0, 240), 0.3f, Tweens::TurnMode::FullTurn))
                .OnComplete([keeper, itemRef] {
                    if (keeper && itemRef) itemRef->SetParent(keeper.Get(), true);
                });
            co_await WaitSeconds(0.1f);
        }
        co_await WaitSeconds(0.75f);
    }
}
