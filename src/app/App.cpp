#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/CoreTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace bw::app {
namespace {

std::filesystem::path HomeDir() {
    const char* home = std::getenv("HOME");
    return home ? home : "/tmp";
}

std::filesystem::path Xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    if (v && *v && std::filesystem::path(v).is_absolute()) return v;
    return HomeDir() / fallback;
}

std::filesystem::path ExeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : p.parent_path();
}

} // namespace

Folders ResolveFolders(const Options& o) {
    Folders f;
    if (!o.DataDir.empty()) {
        f.Data = f.State = f.Config = f.Pictures = o.DataDir;
        return f;
    }
    f.Data = Xdg("XDG_DATA_HOME", ".local/share") / "bladewheel";
    f.State = Xdg("XDG_STATE_HOME", ".local/state") / "bladewheel";
    f.Config = Xdg("XDG_CONFIG_HOME", ".config") / "bladewheel";
    const char* pics = std::getenv("XDG_PICTURES_DIR");
    f.Pictures = (pics && *pics) ? std::filesystem::path(pics) / "bladewheel" : f.Data;
    return f;
}

std::filesystem::path FindAssets(const Options& o) {
    if (!o.AssetsDir.empty()) return o.AssetsDir;
    std::error_code ec;
    for (const auto& p : {ExeDir() / "assets", ExeDir() / "../share/bladewheel/assets",
                          std::filesystem::path(BW_INSTALL_DATADIR) / "bladewheel/assets"})
        if (std::filesystem::is_directory(p, ec)) return std::filesystem::weakly_canonical(p, ec);
    return ExeDir() / "assets";
}

int RunGame(const Options& o) {
    Folders folders = ResolveFolders(o);
    Log::SetFile(folders.State / "bladewheel.log");
    std::filesystem::path assets = FindAssets(o);
    if (!std::filesystem::is_directory(assets)) {
        Log::Error("content folder not found: " + assets.string() + " (use --assets DIR)");
        return 1;
    }
    uint64_t seed = o.SeedGiven ? o.Seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());

    RegisterCoreTypes();
    auto backend = std::make_unique<HeadlessBackend>();
    Engine engine(EngineDef{.AssetsRoot = assets, .DataDir = folders.Data, .Seed = seed}, std::move(backend));
    if (engine.Fatal()) return 1;

    std::string first = o.Scene.empty() ? "main" : o.Scene;
    engine.LoadScene(first, LoadMode::Single);
    engine.Run(o.Frames);
    if (const Error* fatal = engine.Fatal()) {
        (void)fatal;
        return 1;
    }
    Log::Info("ran " + std::to_string(engine.GetTime().FrameCount) + " frames of \"" + first + "\" headless (" +
              std::to_string(engine.LiveObjectCount()) + " objects)");
    return 0;
}

} // namespace bw::app
