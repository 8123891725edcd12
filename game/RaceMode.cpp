// The race as a game mode: the controller decides it (a strictly higher car total wins), the bot
// takes the player's stick and presses Start, and the race's controller and menus go on from
// level to level.
#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/Timer.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/ui/Button.h"

#include <cmath>
#include <cstdio>

using namespace platform;
using Tovrin::Game::GameLogicController;
using Tovrin::Game::GameUIController;

namespace {

class RaceMode : public GameMode {
public:
    ~RaceMode() override { Leave(); }

    void Enter(World& world) override {
        world_ = &world;
        logic_ = GameLogicController::Instance();
        if (!logic_) return;  // nobody can decide: Stuck says so
        logic_->OnGameSuccess.Subscribe(this, [this] { Decide("player"); });
        logic_->OnGameFail.Subscribe(this, [this] { Decide("rival"); });
    }

    void Restarted(World&) override {
        // A restart by live reload goes past the menus' own scene load: the controller, the menus
        // and the level's texts are set up for the scene as that load would have.
        if (auto logic = GameLogicController::Instance()) {
            logic->InitData();
            logic->InitGame();
        }
        if (auto ui = GameUIController::Instance()) {
            ui->InitGame();
            ui->InitLevel();
        }
    }

    void Frame(World& world) override {
        // Once a second of game time: both crowds' sizes.
        if (!logic_ || world.time.time + 1e-6 < nextSample_) return;
        nextSample_ += 1.0;
        const int player = logic_->player ? static_cast<int>(logic_->player->followers.size()) : 0;
        const int rival = logic_->AIplayer ? static_cast<int>(logic_->AIplayer->followers.size()) : 0;
        crowds_.push_back({{"t", std::round(world.time.time)}, {"player", player}, {"rival", rival}});
    }

    bool Autoplay(World& world) override {
        if (StickPilot::EngageAll(world) == 0)
            Log::Warning("race: --autoplay: the scene has no pilot; the player's side stands still");
        auto ui = GameUIController::Instance();
        if (!ui) {
            Log::Error("race: --autoplay: no GameUIController to press Start on");
            return false;
        }
        ui->StartGame();
        return true;
    }

    bool PlayOn(World& world) override { return Button::PressShown(world, "Go"); }
    bool Replay(World& world) override { return Button::PressShown(world, "Restart"); }

    bool decided() const override { return decidedAt_ >= 0; }
    double decidedAt() const override { return decidedAt_; }
    std::string outcome() const override {
        return !decided() ? "undecided" : winner_ == "player" ? "win" : "loss";
    }
    bool ComesToAResult(bool autoplay) const override {
        auto ui = GameUIController::Instance();
        return logic_ && (autoplay || (ui && ui->isAutoStart));
    }
    std::string Stuck(const World&) const override {
        if (!logic_ && !decided()) return "its GameLogicController is gone: nobody can decide the race";
        return {};
    }
    double TimeLimit(const World&) const override {
        // The countdown, the wait before the comparison and the result, with room to spare.
        const double race = logic_ && logic_->timer ? std::max(0, logic_->timer->totalSecond) : 60;
        return race + 30;
    }

    nlohmann::json Summary(const World&, bool brief) const override {
        nlohmann::json s = {{"playerTotal", decided() ? decidedPlayer_ : CarTotal(true)},
                            {"rivalTotal", decided() ? decidedRival_ : CarTotal(false)},
                            {"winner", decided() ? winner_ : "undecided"},
                            {"result", outcome()}};
        // Goods still rising into a car when the race was decided land after it: the cars'
        // totals at the end of the run, apart from the totals that decided.
        if (decided()) {
            s["playerTotalAtEnd"] = CarTotal(true);
            s["rivalTotalAtEnd"] = CarTotal(false);
        }
        if (!brief) s["crowds"] = crowds_;
        return s;
    }
    std::string SummaryLine(const World& world) const override {
        const nlohmann::json s = Summary(world, true);
        char line[160];
        std::snprintf(line, sizeof line, "race: player %d, rival %d, winner: %s", s["playerTotal"].get<int>(),
                      s["rivalTotal"].get<int>(), s["winner"].get<std::string>().c_str());
        return line;
    }

private:
    void Decide(const char* who) {
        if (decided()) return;
        winner_ = who;
        decidedAt_ = world_ ? world_->time.unscaledTime : 0;
        decidedPlayer_ = CarTotal(true);
        decidedRival_ = CarTotal(false);
    }
    int CarTotal(bool player) const {
        if (!logic_) return 0;
        const auto& car = player ? logic_->playerCar : logic_->AICar;
        return car ? car->total : 0;
    }
    void Leave() {
        if (!logic_) return;
        logic_->OnGameSuccess.Unsubscribe(this);
        logic_->OnGameFail.Unsubscribe(this);
    }

    World* world_ = nullptr;
    Ref<GameLogicController> logic_;
    std::string winner_;
    double decidedAt_ = -1;
    int decidedPlayer_ = 0, decidedRival_ = 0;
    double nextSample_ = 0;
    nlohmann::json crowds_ = nlohmann::json::array();
};

PLATFORM_GAME_MODE("race", RaceMode);

}  // namespace
