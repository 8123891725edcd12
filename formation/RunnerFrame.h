#pragma once
// The runner level's frame: its on-screen count, the steering hint, the result when the walk has
// ended (a full grid wins: the frame then takes the formation's last lipsticks row by row, each
// turning away as it goes; a grid left short loses), the camera's last look at the grid, and the
// way back to the main menu or into the run again.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

#include <string>
#include <vector>

namespace platform {
class Text;
}
namespace Tovrin::Group {
class GroupManager;
}
namespace Tovrin::Path {
class PathWalkController;
}
namespace Tovrin::Tool {
class ResultCard;
}
class Collector;

namespace Tovrin::Game {

class RunnerFrame : public platform::Component {
public:
    platform::Ref<Tovrin::Path::PathWalkController> walker;
    platform::Ref<Tovrin::Group::GroupManager> group;
    platform::Ref<Collector> collector;
    /// The lipstick count at the top of the screen.
    platform::Ref<platform::Text> countText;
    /// "Drag sideways to steer", shown until the first drag.
    platform::Ref<platform::SceneObject> hint;
    /// The result card (every mode's own): a full grid wins. Its numbers are the lipsticks in the
    /// grid, those collected along the run, then the losses to lips, to obstacles and to doors.
    platform::Ref<Tovrin::Tool::ResultCard> resultCard;
    /// The scene of the build order that holds the main menu.
    int menuBuildIndex = 0;

    /// Seconds from the end of the walk to the result panel.
    static constexpr float kResultDelay = 2.0f;

    /// Back to the main menu.
    void BackToMenu();
    /// The run once more.
    void PlayAgain();

    void OnStart() override;
    void OnFrame() override;

    /// Takes the formation's lipsticks row by row (each turns 240° about z and stays with the
    /// frame, 0.1 s apart; 0.75 s between rows) until none is left.
    platform::Routine TakeLastLipsticks(platform::Ref<Tovrin::Group::GroupManager> group);

    bool decided() const { return decided_; }
    bool won() const { return won_; }
    /// Game time of the end of the walk; -1 before.
    double decidedAt() const { return decidedAt_; }
    /// Unscaled time when the round was over: the walk ended and, on a win, the last lipsticks
    /// were taken; -1 before.
    double settledAt() const { return settledAt_; }
    /// Unscaled time the result card came up; -1 before.
    double shownAt() const { return shownAt_; }
    int collected() const;
    int lostToLips() const;
    /// Knocked off by obstacles other than door posts.
    int lostToObstacles() const;
    int lostToDoors() const;
    int placed() const;

private:
    void Decide();
    void ShowResult(bool won);
    void LookAtGrid();
    void Dragged(platform::Vector3 delta, float pixels);
    void LoadBuildIndex(int index);

    bool decided_ = false;
    bool won_ = false;
    bool shown_ = false;
    double decidedAt_ = -1;
    bool gridFramed_ = false;
    platform::Vector3 gridBase_{0};
    double settledAt_ = -1;
    double shownAt_ = -1;
};

}  // namespace Tovrin::Game
