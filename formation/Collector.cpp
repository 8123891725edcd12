/*
 * Fills a grid with lipsticks taken from a formation, one formation row at a time, and lifts the
 * finished grid away. A contact or a direct FillAll starts the collecting routine, which switches
 * steering off, pulls rows from the front and tweens each lipstick into its cell. The cell spacing
 * is worked out once at creation from three marker transforms. When the routine ends, Finish
 * compares the collected list with the grid's size, and only a full grid gives the formation, the
 * walker and the steering back.
 */
#include "formation/Collector.h"

#include "formation/GroupManager.h"
#include "formation/PathWalkController.h"
#include "formation/input/DragController.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/RenderTweens.h"

#include <cmath>

using namespace platform;
using Tovrin::Group::GroupManager;
using Tovrin::Path::PathWalkController;

PLATFORM_COMPONENT(Collector) {
    type.Field("origin", &Collector::origin);
    type.Field("right", &Collector::right);
    type.Field("top", &Collector::top);
    type.Field("row", &Collector::row);
    type.Field("col", &Collector::col);
    type.Field("total", &Collector::total);
    type.Field("scalek", &Collector::scalek);
}

namespace {
// A grid of one row or one column has no step in that direction (instead of a division by zero).
float Step(float span, int cells) { return cells > 1 ? span / static_cast<float>(cells - 1) : 0; }

// The model sits two levels down, on the first child of the first child. Null when either level is
// absent or has no renderer, in which case the callers skip the fade.
MeshRenderer* ModelOf(Transform& item) {
    if (item.childCount() == 0 || item.GetChild(0)->childCount() == 0) return nullptr;
    return item.GetChild(0)->GetChild(0)->sceneObject().GetComponent<MeshRenderer>();
}
}  // namespace

void Collector::OnCreate() {
    box.Reset(GetComponent<BoxCollider>());
    if (row < 1 || col < 1)
        Log::Warning("{}: the grid needs at least 1 row and 1 column, it has row {} and col {}", DebugName(),
                     row, col);
    if (Present(*this, origin, "origin") && Present(*this, right, "right") && Present(*this, top, "top")) {
        const Vector3 o = origin->position(), r = right->position(), t = top->position();
        // Columns are spread along world z, while rows step along x and rise along y. A span of
        // 4.5 over 10 columns gives 9 gaps of 0.5. The spans are absolute, so the markers give
        // only distances; CellPosition fixes the directions.
        colSpace = Step(std::abs(r.z - o.z), col);
        rowSpace = Step(std::abs(t.x - o.x), row);
        hSpace = Step(std::abs(t.y - o.y), row);
    }
    Log::Info("col=>{}==row===>{}==hspace==>{}", colSpace, rowSpace, hSpace);
}

// World position of a cell: rows go toward +x and up, columns toward -z. With steps of 0.5 in x,
// 0.2 in height and 0.3 in z, row 2, column 3 lies at (+1.0, +0.4, -0.9) from the origin.
Vector3 Collector::CellPosition(const Vector3& originPos, int r, int c) const {
    return {originPos.x + rowSpace * static_cast<float>(r), originPos.y + hSpace * static_cast<float>(r),
            originPos.z - colSpace * static_cast<float>(c)};
}

void Collector::OnTriggerBegin(Collider& other) {
    SceneObject& item = other.sceneObject();
    if (!item.CompareTag("LipstickGroup")) return;
    if (total != -1 && current > total) return;
    // Kept for Finish, which sets this walker going again once the grid is full.
    pathWalker.Reset(item.GetComponentInParent<PathWalkController>());
    if (auto* group = item.GetComponentInParent<GroupManager>())
        StartRoutine(CollectRowLipsticks(Ref<GroupManager>(group)), "CollectRowLipsticks");
    current += 1;
    // A formation brings many tagged lipsticks; with the box off, those that follow start no
    // further routine. A total of -1 leaves the box on.
    if (current >= total && total != -1 && box) box->SetEnabled(false);
}

// Starts the same collecting without a contact: it counts no use and does not set pathWalker, so
// Finish restarts a walker only if a contact has supplied one.
void Collector::FillAll(GroupManager& groupMgr) {
    StartRoutine(CollectRowLipsticks(Ref<GroupManager>(&groupMgr)), "CollectRowLipsticks");
}

Routine Collector::CollectRowLipsticks(Ref<GroupManager> groupMgr) {
    const Vector3 originPos = origin ? origin->position() : transform().position();
    int curRow = 0;
    int c = 0;
    const Vector3 spin(0, 0, 360);
    bool isFilled = true;
    for (;;) {
        if (curRow >= row) break;
        if (c > kRowCells - 1) c = 0;
        // Checked again for each row, since the formation may be destroyed or run out during the
        // wait between rows.
        if (!groupMgr || groupMgr->total < 1) {
            isFilled = false;
            break;
        }
        if (auto drag = Tovrin::InputSys::DragController::Instance()) drag->DisableInput();
        groupMgr->isInvisible = true;
        // Row 0 is taken each time. Its length need not match the grid: with 3 cells left in a
        // grid row, a formation row of 5 fills those 3 and puts 2 in the next.
        const std::vector<Transform*> items = groupMgr->RemoveRow(0);
        Log::Info("curRow=>{};;lipsticksCount==>{}", curRow, items.size());
        if (items.empty()) {
            // total still says there are lipsticks, but the formation has none left to give: the
            // count drifted (a lipstick lost without RemoveItem), and waiting would never end.
            isFilled = false;
            break;
        }
        for (Transform* item : items) {
            lipstickList.emplace_back(item);
            const Vector3 cell = CellPosition(originPos, curRow, c);
            // The jump works in local space, so the target, half a unit below the cell, is
            // converted to the collector's space, where the lipstick is parented when the sequence
            // starts.
            const Vector3 local = transform().InverseTransformPoint(cell - Vector3(0, 0.5f, 0));
            Ref<Transform> itemRef(item);
            Ref<Collector> self(this);
            const Vector3 grown = item->localScale() * scalek;
            // Jump, growth and spin all start at 0 and last 0.1 seconds, so they run as one
            // motion. The callbacks run later and therefore hold references and check them, as
            // either object may be gone by then.
            Tweens::Sequence(world())
                .OnStart([self, itemRef] {
                    if (!self || !itemRef) return;
                    itemRef->SetParent(&self->transform(), true);
                    if (MeshRenderer* model = ModelOf(*itemRef)) Tweens::Fade(*model, 0, 0.1f);
                })
                .Insert(0, Tweens::JumpLocal(*item, local, 1, 1, 0.1f))
                .Insert(0, Tweens::Scale(*item, grown, 0.1f))
                .Insert(0, Tweens::Turn(*item, spin, 0.1f, Tweens::TurnMode::FullTurn))
                .OnComplete([self, itemRef] {
                    if (!self || !itemRef) return;
                    itemRef->SetParent(&self->transform(), true);
                    if (MeshRenderer* model = ModelOf(*itemRef)) Tweens::Fade(*model, 1, 0.1f);
                });
            Log::Info("originPos=>{}||col =>{}||curRow=>{}|| temp=>{}", ToString(originPos), c, curRow,
                      ToString(cell));
            c += 1;
            if (static_cast<int>(lipstickList.size()) == kGridCells) break;
            if (c == kRowCells) {
                c = 0;
                curRow += 1;
            }
        }
        // As long as the tweens above, so one row lands before the next is taken.
        co_await WaitSeconds(0.1f);
        if (static_cast<int>(lipstickList.size()) >= kGridCells) break;
    }
    if (!isFilled || static_cast<int>(lipstickList.size()) < kGridCells) co_await WaitSeconds(0.1f);
    Finish(groupMgr, isFilled);
}

void Collector::Finish(Ref<GroupManager> group, bool isFilled) {
    done_ = true;
    // The count is needed beside isFilled, because running out of grid rows also ends the routine
    // with isFilled still true.
    if (isFilled && static_cast<int>(lipstickList.size()) == kGridCells) {
        full_ = true;
        Ref<Collector> self(this);
        // Control comes back only when the lift of 10 units has ended: first the formation, then
        // the walker, then the steering. A missing formation or walker does not hold up the
        // others.
        Tweens::Sequence(world())
            .Append(Tweens::MoveAxis(transform(), Tweens::Axis::Y, transform().position().y + 10, 0.1f))
            .LinkTo(*this)
            .OnComplete([self, group] {
                if (group) group->isInvisible = false;
                if (self && self->pathWalker) self->pathWalker->WalkerPlay();
                if (auto drag = Tovrin::InputSys::DragController::Instance()) drag->EnableInput();
            });
        return;
    }
    // Short of 40 nothing more happens: the formation stays untouchable, the walker where it
    // stopped and the steering off. The runner's frame reads the result from the collecting being
    // done.
}
