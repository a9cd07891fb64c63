// Where the game keeps its files by default, after the XDG base directory rules: data
// (the stores) in $XDG_DATA_HOME/bladewheel, state (log, analytics) in
// $XDG_STATE_HOME/bladewheel, configuration (the remembered window) in
// $XDG_CONFIG_HOME/bladewheel, and shared pictures in the user's Pictures folder
// ($XDG_PICTURES_DIR, else its entry in $XDG_CONFIG_HOME/user-dirs.dirs)/bladewheel.
// Unset, empty or relative variables fall back to the XDG defaults under the home
// folder: $HOME when it is absolute, else the password database's entry for this
// user. With neither there is no default at all (never /tmp or the current folder).
// The one place the program works these folders out.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/core/Result.h"

namespace bw {

struct GameFolders {
    std::filesystem::path Data;     // stores, local games service
    std::filesystem::path State;    // log, analytics
    std::filesystem::path Config;   // remembered window
    std::filesystem::path Pictures; // shared GIFs (the data folder when the user has no Pictures folder)
};

// $HOME when absolute, else the password database's home of this user. Error
// (Unavailable) when neither names an absolute folder.
Result<std::filesystem::path> HomeFolder();

// The Pictures folder a user-dirs.dirs file names (XDG_PICTURES_DIR="$HOME/Pictures"),
// with $HOME replaced by home; empty when the file, the line or an absolute path is
// missing, or when it names the home folder itself ("turned off").
std::filesystem::path PicturesFromUserDirs(const std::filesystem::path& userDirsFile,
                                           const std::filesystem::path& home);

// The user's Pictures folder: the desktop's own (user-dirs.dirs in the configuration
// folder), else $XDG_PICTURES_DIR when absolute and not the home folder; none otherwise.
std::optional<std::filesystem::path> UserPicturesFolder();

// The game's default folders. Error (Unavailable, with what to do) when one of them
// needs the home folder and there is none.
Result<GameFolders> DefaultGameFolders();

} // namespace bw
