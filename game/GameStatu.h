#pragma once
// The race's states; the logic controller and the UI each keep their own value.

namespace Tovrin::Game {

enum class GAME_STATU {
    Ready = 0,
    PreRunning = 1,
    Running = 2,
    PreAccount = 3,
    Account = 4,
    PreReset = 5,
    Reset = 6
};

}  // namespace Tovrin::Game
