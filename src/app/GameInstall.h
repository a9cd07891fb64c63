// GameInstall: everything the game needs on an engine - its component types,
// the engine systems (physics, audio, renderer, UI) and the platform services
// (key-value store, games service, GIF recorder, analytics). Shared by the
// program and the tests, so both run the same game.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Result.h"

namespace bw {
class Engine;
class GifRemoteEncoder;
class KeyValueStore;
} // namespace bw

namespace bw::app {

// Registers every component and data type the content uses; call before the engine loads anything.
void RegisterAllTypes();

struct GameInstallDef {
    std::filesystem::path DataDir{};     // store and local games service (empty: in memory, nothing written)
    std::filesystem::path StateDir{};    // analytics (empty: none)
    std::filesystem::path PicturesDir{}; // shared GIFs
    bool Window = false;                 // a GL context exists: render, capture, open the audio device
    std::string AutoPlayerName{};        // signs in without asking (bots, tests); empty: ask on screen
    std::function<void(const std::filesystem::path&)> ShareGif{}; // hands a written GIF on (browser); null: none
    std::shared_ptr<GifRemoteEncoder>
        GifEncoder{};                       // encodes the GIF clip off this thread (browser); null: the recorder's own
    std::optional<bool> GamesScreens{};     // the sign-in prompt and leaderboards overlay (default: with a window)
    std::optional<bool> PauseOverlay{};     // a paused frame dimmed and labelled (PauseOverlay; default: with a window)
    bool StoreInMemory = false;             // the key-value store in memory even with a DataDir (replays)
    std::shared_ptr<KeyValueStore> Store{}; // opened already (the browser opens it while the GPU starts); null: here
    bool MixSound = true; // without a device, mix the sound in step with the clock (off: none is mixed)
};

// Installs the systems and services; fails when the content's mixer is missing or bad.
Result<void> InstallGame(Engine& engine, const GameInstallDef& def);

// Forgets the game's process-wide state (tests start each engine afresh).
void ResetGameStatics();

} // namespace bw::app
