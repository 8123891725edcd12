#pragma once
// The runner's formation: the lipsticks collected along the path stand in rows behind the leading
// row, at most rowLength to a row and laid out symmetrically about the row's centre line. A new row
// opens behind the last when it is full; when lipsticks leave, the gaps close from behind after
// adjustDelay and empty rows are dropped. The main camera widens with the number of rows, only the
// rearmost lipstick of each column draws its trail, and the first row's half-width is reported so
// that the path walker keeps the formation inside the path.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/tween/Tween.h"

#include <array>
#include <memory>
#include <vector>

namespace Tovrin::Group {

/// The first row's half-width, in the rows parent's units.
using GroupfloatHandler = platform::Event<float>;
using GroupEventHandler = platform::Event<>;

class GroupManager : public platform::Component {
public:
    /// The leading row, present in the level from the start (the path walker's handler).
    platform::Ref<platform::Transform> firstRow;
    /// Lipsticks per row. [>= 1]
    int rowLength = 8;
    /// Metres between two rows along the depth axis. [>= 0]
    float rowSpace = 0;
    /// Metres between two neighbouring lipsticks of a row. [>= 0]
    float colSpace = 0;
    /// A row: a box collider, a Spine, the tag "Spine".
    std::shared_ptr<platform::ObjectTemplate> rowPrefeb;
    /// Metres one lipstick takes across. [> 0]
    float itemWidth = 0.25f;
    /// Euler angles (degrees) a joining lipstick turns to.
    platform::Vector3 itemEuler{0, 0, 180};
    /// Local scale a joining lipstick grows or shrinks to; x also sizes the row's box.
    platform::Vector3 itemScale{1, 0.2f, 0.1f};
    /// The lipstick the argument-less AddItem adds.
    std::shared_ptr<platform::ObjectTemplate> itemPrefeb;
    /// Seconds after a lipstick has left a row before the gap closes. [>= 0]
    float adjustDelay = 0.5f;
    /// While set, lips and obstacles leave the formation alone.
    bool isInvisible = false;

    /// The main camera's field of view (degrees) by number of rows; more rows hold the last.
    static constexpr std::array<float, 20> cameraFOV{64.5f, 64.5f, 64.5f,  64.5f,  64.5f,  64.5f,  73.5f,
                                                     84,    92.5f, 101.5f, 109.5f, 113.5f, 120.5f, 124.5f,
                                                     128,   130,   130,    130,    130,    130};

    GroupfloatHandler OnUpdateRowWidth;
    GroupEventHandler OnGroupEmpty;

    /// Adds a copy of itemPrefeb from the pool.
    void AddItem();
    /// Adds `gobj` (it carries a Lipstick) at the back of the formation.
    void AddItem(platform::SceneObject& gobj);
    /// Takes the last lipstick of the last row out and returns it (nullptr when there is none).
    platform::Transform* RemoveItem();
    /// Takes one lipstick out of the formation; the gap closes after adjustDelay.
    void RemoveItem(platform::Transform& item);
    /// Row 0: takes its lipsticks out (highest child index first) and refills it from behind.
    /// Another row: unlinks it (the group drops only rows that have run empty). Out of range: empty.
    std::vector<platform::Transform*> RemoveRow(int row);
    /// Lays row `row` out again.
    void UpdateRowShape(int row);
    /// Only the rearmost lipstick of each column draws its trail.
    void UpdateTrailRender();
    int GetTotalItems() const { return total; }
    /// One row, and it holds nothing.
    bool IsGroupEmpty() const;
    /// The slot of child `i` of row `row`, in the row's space.
    platform::Vector3 GetLocalpositionByIndex(int i, int row) const;
    platform::Transform* GetLastRow() const;
    int GetLastRowCount() const;

    void OnCreate() override;

    int rowCountOf(int row) const { return rowCount.at(static_cast<std::size_t>(row)); }
    int rowTotal() const { return static_cast<int>(rows.size()); }
    platform::Transform* row(int r) const { return rows.at(static_cast<std::size_t>(r)).Get(); }
    platform::Vector3 rowOffset(int r) const { return offsetList.at(static_cast<std::size_t>(r)); }

    /// The number of lipsticks in the formation. It starts at 1: the first row holds one.
    int total = 1;
    /// Lipsticks that have joined the formation this run, and those obstacles knocked off.
    int joinedCount = 0;
    int knockedCount = 0;

private:
    void FillGroupForward(int startRow);
    void AdjustCamera();
    static void SetTrail(platform::Transform& item, bool on);

    platform::Ref<platform::Transform> rowParent;
    std::vector<platform::Ref<platform::Transform>> rows;
    std::vector<int> rowCount;
    std::vector<platform::Vector3> offsetList;
    std::vector<platform::TweenSequence> curSeq;
    platform::Vector3 stdOffset{0};
    platform::TweenSequence curUpdateTrail;
    platform::Tween cameraAdjust;
};

/// The end of a run: the formation's rows leave front first, each lipstick turning a full 240° about
/// z (0.3 s) and then kept under `keeper`, 0.1 s apart and 0.75 s between rows, until the formation
/// has none left (or says it has more but gives none). Lipsticks destroyed meanwhile are passed over.
platform::Routine TakeRowsAway(platform::World& world, platform::Ref<GroupManager> group,
                               platform::Ref<platform::Transform> keeper);

}  // namespace Tovrin::Group
