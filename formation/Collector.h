#pragma once
// The collector grid at the end of a run: when the formation reaches it, it empties the formation
// row by row, every 0.1 s, into a slanted grid of cells beside it; each lipstick jumps into its
// cell, grows by scalek and spins once. With 40 lipsticks in the grid the collector rises out of
// the way and the run goes on; a formation that runs out first ends the collecting too, without
// the rise: the formation stays untouchable, the walker stopped and the steering off.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

#include <vector>

namespace platform {
class BoxCollider;
}
namespace Tovrin::Group {
class GroupManager;
}
namespace Tovrin::Path {
class PathWalkController;
}

class Collector : public platform::Component {
public:
    /// Markers: origin is cell (0, 0); z from origin to right spans the columns, x and y from origin
    /// to top span the rows.
    platform::Ref<platform::Transform> origin, right, top;
    /// Grid rows and columns. [>= 1; 1 puts every cell of that direction on the origin]
    int row = 5;
    int col = 8;
    /// Contacts that start a collecting before the collector's box switches off; -1: no limit.
    int total = 1;
    /// Scale factor of a lipstick landing in the grid.
    float scalek = 2;

    /// Starts the collecting routine for `groupMgr` directly.
    void FillAll(Tovrin::Group::GroupManager& groupMgr);
    /// The collecting routine.
    platform::Routine CollectRowLipsticks(platform::Ref<Tovrin::Group::GroupManager> groupMgr);

    void OnCreate() override;
    void OnTriggerBegin(platform::Collider& other) override;

    /// Lipsticks placed so far, in the order they went in.
    int placed() const { return static_cast<int>(lipstickList.size()); }
    const std::vector<platform::Ref<platform::Transform>>& placedItems() const { return lipstickList; }
    /// The grid is full (40 lipsticks) and the collector has risen or is rising.
    bool isFull() const { return full_; }
    /// The collecting has ended, full or not.
    bool isDone() const { return done_; }
    /// The world point of cell (r, c) for a grid whose origin stood at `originPos`.
    platform::Vector3 CellPosition(const platform::Vector3& originPos, int r, int c) const;

    static constexpr int kGridCells = 40;
    static constexpr int kRowCells = 8;

private:
    void Finish(platform::Ref<Tovrin::Group::GroupManager> group, bool isFilled);

    int current = 0;
    float colSpace = 0, rowSpace = 0, hSpace = 0;
    platform::Ref<platform::BoxCollider> box;
    platform::Ref<Tovrin::Path::PathWalkController> pathWalker;
    std::vector<platform::Ref<platform::Transform>> lipstickList;
    bool full_ = false;
    bool done_ = false;
};
