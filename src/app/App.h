// The application: folders, engine, systems and the loop around the game.
#pragma once

#include <filesystem>

#include "app/Options.h"

namespace bw::app {

// Where the program keeps things, from the XDG folders or --data-dir.
struct Folders {
    std::filesystem::path Data;     // store, local games service
    std::filesystem::path State;    // logs, analytics
    std::filesystem::path Config;   // window settings
    std::filesystem::path Pictures; // shared GIFs
};
Folders ResolveFolders(const Options& options);

// The Pictures folder a user-dirs.dirs file names (XDG_PICTURES_DIR="$HOME/Pictures"),
// with $HOME replaced by home; empty when the file, the line or an absolute path is missing.
std::filesystem::path PicturesFromUserDirs(const std::filesystem::path& userDirsFile, const std::filesystem::path& home);

// The content folder: --assets, next to the binary, then the install prefix.
std::filesystem::path FindAssets(const Options& options);

// Runs the game as the options say; returns the process exit status.
int RunGame(const Options& options);

} // namespace bw::app
