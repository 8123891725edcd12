// The lipstick runner as a game mode: its frame decides (a full grid at the end of the walk wins),
// its pilot drags the formation through the gates, and "Again" plays the run once more.
#include "formation/Collector.h"
#include "formation/PathWalkController.h"
#include "formation/RunnerFrame.h"
#include "formation/RunnerPilot.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;
using Tovrin::Game::RunnerFrame;
using Tovrin::Path::MoveType;
using Tovrin::Path::PathWalkController;

namespace {

class RunnerMode : public GameMode {
public:
    void Enter(World& world) override {
        frame_.Reset(world.FindObjectOfType<RunnerFrame>());
        // A scene without it cannot decide: Stuck says so.
    }

    bool Autoplay(World& world) override {
        // A finger dragging through the input module steers the formation.
        if (RunnerPilot::EngageAll(world) > 0) return true;
        Log::Warning("runner: --autoplay: the scene has no RunnerPilot; the formation walks unsteered");
        return false;
    }

    bool PlayOn(World& world) override { return Button::PressShown(world, "PlayAgain"); }

    bool Replay(World& world) override { return PlayOn(world); }

    bool decided() const override { return frame_ && frame_->decided(); }
    double decidedAt() const override { return frame_ ? frame_->settledAt() : -1; }
    std::string outcome() const override { return !decided() ? "undecided" : frame_->won() ? "win" : "loss"; }
    bool ComesToAResult(bool) const override { return true; }  // the formation walks by itself

    std::string Stuck(const World&) const override {
        if (!frame_) return "its RunnerFrame is gone: nobody can decide the run";
        if (frame_->decided()) return {};
        const PathWalkController* walker = frame_->walker.Get();
        if (!walker) return "the RunnerFrame's walker is missing: the walk cannot end";
        if (!(walker->speed > 0) || !std::isfinite(walker->speed)) {
            char speed[32];
            std::snprintf(speed, sizeof speed, "%g", walker->speed);
            return "the walker's speed is " + std::string(speed) + ": the walk cannot end";
        }
        const auto& points = walker->pointList;
        if (points.size() < 2 || std::any_of(points.begin(), points.end(), [](const auto& p) { return !p; }))
            return "the walker's path has " + std::to_string(points.size()) +
                   " points, some missing or fewer than two: the walk cannot end";
        if (std::find(walker->pathList.begin(), walker->pathList.end(), MoveType::End) ==
            walker->pathList.end())
            return "the walker's path has no End step: the walk cannot end";
        return {};
    }

    double TimeLimit(const World&) const override {
        // The walk at the walker's speed, the grid, the last rows and the result, with room.
        double length = 0;
        const PathWalkController* walker = frame_ ? frame_->walker.Get() : nullptr;
        if (walker) {
            const auto& points = walker->pointList;
            for (std::size_t i = 1; i < points.size(); ++i)
                if (points[i - 1] && points[i])
                    length += math::Distance(points[i - 1]->position(), points[i]->position());
        }
        const double walk = walker && walker->speed > 0 ? length / walker->speed : 0;
        return walk + 60;
    }

    bool Ended(const World& world) const override {
        // A grid left short shows its card a moment after the walk ends: the run ends with it shown.
        return frame_ && frame_->settledAt() >= 0 && world.time.unscaledTime > frame_->settledAt() + 1.5 &&
               frame_->shownAt() >= 0 && world.time.unscaledTime > frame_->shownAt() + 0.5;
    }

    nlohmann::json Summary(const World&, bool) const override {
        if (!frame_) return {{"result", "undecided"}};
        return {{"collected", frame_->collected()},
                {"lostToLips", frame_->lostToLips()},
                {"lostToObstacles", frame_->lostToObstacles()},
                {"lostToDoors", frame_->lostToDoors()},
                {"placedInGrid", frame_->placed()},
                {"result", outcome()}};
    }
    std::string SummaryLine(const World& world) const override {
        const nlohmann::json r = Summary(world, true);
        if (!frame_) return "runner: undecided";
        char line[200];
        std::snprintf(
            line, sizeof line,
            "runner: %d collected, %d lost to lips, %d to obstacles, %d to doors, %d in the grid: %s",
            r["collected"].get<int>(), r["lostToLips"].get<int>(), r["lostToObstacles"].get<int>(),
            r["lostToDoors"].get<int>(), r["placedInGrid"].get<int>(),
            r["result"].get<std::string>().c_str());
        return line;
    }

private:
    Ref<RunnerFrame> frame_;
};

PLATFORM_GAME_MODE("runner", RunnerMode);

}  // namespace
