// The application: folders, engine, systems and the loop around the game.
#pragma once

#include <filesystem>

#include "app/Options.h"
#include "platform/core/Result.h"

namespace bw::app {

// Where the program keeps things, from the XDG folders (XdgFolders.h) or --data-dir.
struct Folders {
    std::filesystem::path Data;     // store, local games service
    std::filesystem::path State;    // logs, analytics
    std::filesystem::path Config;   // window settings
    std::filesystem::path Pictures; // shared GIFs
};
// Error (Unavailable) when there is no --data-dir and no home folder to put them under.
Result<Folders> ResolveFolders(const Options& options);

// The content folder: --assets, next to the binary, then the install prefix.
std::filesystem::path FindAssets(const Options& options);

// Runs the game as the options say; returns the process exit status.
int RunGame(const Options& options);

} // namespace bw::app
