// EngineFixture: a headless engine per test, over a scratch assets folder.
// Tests write tiny scene and template files with WriteAsset, step frames, push
// input through the real input path and read state and log lines (captured
// from the fixture's start to its end, see LogCapture).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "support/LogCapture.h"

namespace bw::testing {

// A scratch folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return _path; }
    // Writes text to a file under the folder, creating folders.
    void Write(const std::string& rel, const std::string& text) const;

private:
    std::filesystem::path _path;
};

// Sets (or, with nullptr, unsets) an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name;
    std::optional<std::string> _old;
};

// While it lives, every write past `bytes` bytes of a file fails, as on a full disk
// (EFBIG, SIGXFSZ ignored); 0 refuses every write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t _old = 0;
    void (*_oldHandler)(int) = nullptr;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers component types before the engine starts; the default registers the core's.
    virtual void RegisterTypes();
    // The assets root the engine uses (a scratch folder unless overridden).
    virtual std::filesystem::path AssetsRoot() { return _assets.Path(); }

    // The engine, created on first use (after the test wrote its files).
    virtual Engine& E();
    HeadlessBackend& Backend() { return dynamic_cast<HeadlessBackend&>(E().GetBackend()); }
    void WriteAsset(const std::string& rel, const std::string& text) { _assets.Write(rel, text); }
    void Step(int frames = 1);
    // A tap: the finger goes down in the next frame and comes up in the one after.
    void Tap(Vec2 position = {540, 600}, int finger = 0);
    // Loads a scene at once; fails the test on a load error.
    Scene* Load(const std::string& name, LoadMode mode = LoadMode::Additive);
    // Number of captured warnings and errors.
    int Problems() const { return Log::CapturedProblems(); }
    // Destroys the engine; the next E() makes a new one.
    virtual void ResetEngine();

    LogCapture _log; // first in, last out: it hears the engine's last lines
    TempDir _assets;
    TempDir _data;
    uint64_t _seed = 1; // the engine's random seed; set before the first E()

private:
    std::unique_ptr<Engine> _engine;
};

// Path of the real game content: BW_ASSETS, else the build tree's assets
// folder; a test fails with a message naming BW_ASSETS when neither holds it.
std::filesystem::path BuildAssets();

} // namespace bw::testing
