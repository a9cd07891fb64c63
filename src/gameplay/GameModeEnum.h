// GameModeEnum: the phase of the game, held in StartGame::Mode.
#pragma once

#include <cstdint>

namespace bladewheel {

enum class GameModeEnum : int32_t {
    Menu = 0,   // the menu, and the 0.9 s camera move into a run
    Play = 1,   // a run is live
    Paused = 2, // from the failing contact until a continue or a reload of "main"
};

} // namespace bladewheel
