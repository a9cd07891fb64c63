// Where the game keeps its files by default, after the XDG base directory rules:
// data (the stores) in $XDG_DATA_HOME/bladewheel, state (analytics) in
// $XDG_STATE_HOME/bladewheel. Unset or relative variables fall back to the XDG
// defaults under $HOME; with no usable $HOME either, the current folder is used.
#pragma once

#include <filesystem>

namespace bw {

// $XDG_DATA_HOME/bladewheel, else ~/.local/share/bladewheel.
std::filesystem::path DefaultDataFolder();
// $XDG_STATE_HOME/bladewheel, else ~/.local/state/bladewheel.
std::filesystem::path DefaultStateFolder();

} // namespace bw
