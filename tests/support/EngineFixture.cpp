/*
 * Each helper here takes its resource in the constructor and gives it back in the destructor, so a
 * test that leaves early still restores the process. The engine is made lazily: the first E()
 * registers the types, then builds it from the folders and seed as they stand. Step, Tap and Load
 * reach it through the virtual E(), so they can trigger that too, and later changes to the seed
 * wait for ResetEngine().
 */
#include "support/EngineFixture.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/core/Translation.h"
#include "platform/tween/TweenPlayer.h"

namespace bw::testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : _name(name) {
    // Copied before setenv runs, since that may invalidate the pointer getenv gave. _old stays
    // empty for an unset variable, which the destructor tells apart from one set to nothing.
    if (const char* old = std::getenv(name)) _old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (_old) setenv(_name.c_str(), _old->c_str(), 1);
    else unsetenv(_name.c_str());
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    _old = limit.rlim_cur;
    _oldHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(_old);
    // The limit goes back before the old handler, so no write meets the low limit under the
    // default action, which ends the process.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, _oldHandler);
}

TempDir::TempDir() {
    std::random_device rd;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        _path = base / ("bw-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // create_directory also returns false for a folder that already exists, so another name is
        // drawn and the destructor deletes only a folder made here.
        if (std::filesystem::create_directory(_path, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

void TempDir::Write(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = _path / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

void EngineFixture::SetUp() {
    // Every test starts in English whatever the machine's locale (and whatever
    // language an earlier test chose); the programs tests start inherit it.
    setenv("LANGUAGE", "en", 1);
    Translation::UseCatalog("en", {});
}

void EngineFixture::TearDown() { _engine.reset(); }

void EngineFixture::RegisterTypes() { RegisterTweenTypes(); }

Engine& EngineFixture::E() {
    if (!_engine) {
        RegisterTypes();
        _engine =
            std::make_unique<Engine>(EngineDef{.AssetsRoot = AssetsRoot(), .DataDir = _data.Path(), .Seed = _seed},
                                     std::make_unique<HeadlessBackend>());
    }
    return *_engine;
}

void EngineFixture::ResetEngine() { _engine.reset(); }

void EngineFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) E().Frame();
}

void EngineFixture::Tap(Vec2 position, int finger) {
    E().GetInput().PushTouchDown(finger, position);
    E().GetInput().PushTouchUp(finger, position);
}

Scene* EngineFixture::Load(const std::string& name, LoadMode mode) {
    auto r = E().LoadSceneNow(name, mode);
    // A non-fatal check: after a failed load the test runs on with nullptr.
    EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
    return r.Ok() ? r.Value() : nullptr;
}

std::filesystem::path BuildAssets() {
    // ctest sets BW_ASSETS; a test binary run by hand (or with BW_ASSETS empty)
    // finds the content of the build tree it was built in.
    const char* env = std::getenv("BW_ASSETS");
    const bool fromEnv = env && *env;
    std::filesystem::path root = fromEnv ? std::filesystem::path(env) : std::filesystem::path(BW_BUILD_ASSETS_DIR);
    std::error_code ec;
    if (!std::filesystem::is_directory(root / "scenes", ec))
        ADD_FAILURE() << "no game content at " << root
                      << (fromEnv ? " (from BW_ASSETS)" : " (the build's assets; BW_ASSETS is not set)")
                      << ": build the assets target, or set BW_ASSETS to the build's assets folder";
    return root;
}

} // namespace bw::testing
