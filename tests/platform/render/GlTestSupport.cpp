#include "GlTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <thread>

#include "platform/backend/sdl/VirtualDisplay.h"
#include "platform/render/Render.h"
#include "platform/tween/TweenPlayer.h"

// Mesa, X11 and SDL keep a few allocations for the life of the process; they
// are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by its fixed name; each "leak:" line hides leaks whose
    // stack matches the pattern.
    return "leak:libGLX_mesa\nleak:swrast_dri\nleak:libgallium\nleak:libLLVM\nleak:libX11\nleak:libxcb\n"
           "leak:libSDL2\nleak:libdbus\nleak:libglapi\nleak:libEGL_mesa\nleak:dri\n";
}

namespace bw::testing {
namespace {

// Threads of this process still known to the kernel, the main one included.
int LiveThreads() {
    std::error_code ec;
    int n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// Mesa's software renderer runs a pool of worker threads for each context. Closing
// the last window joins them, but a joined thread may still be on its way out of
// the kernel when the process exits, and the leak checker's stop-the-world at exit
// can trip over it: LeakSanitizer's own tracer once died with signal 11 after every
// test had passed. So after the last test the process waits, at most 5 s, until it
// is down to its main thread; the leak check itself runs as before.
class ThreadsGoneBeforeExit : public ::testing::Environment {
public:
    void TearDown() override {
        for (int i = 0; i < 500 && LiveThreads() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

[[maybe_unused]] ::testing::Environment* const ThreadsGone =
    ::testing::AddGlobalTestEnvironment(new ThreadsGoneBeforeExit);

} // namespace

std::array<int, 4> Frame::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return {0, 0, 0, 0};
    // Four bytes per pixel, row by row: in a frame 160 wide, (2, 1) starts at byte (160 + 2) * 4 =
    // 648.
    const uint8_t* p = &Rgba[(size_t(y) * size_t(Width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

const std::string& EnsureDisplay() {
    static VirtualDisplay display;
    // Runs once per process and keeps its result, so a failed start is not tried again by later
    // tests.
    static std::string problem = [] {
        // These have to be set before SDL opens a window and the GL driver loads, as they are read
        // then.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Keep the GL driver mapped to the end, so the leak checker can name
        // (and so suppress) what the driver keeps for the process.
        for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        auto r = display.Start();
        return r ? std::string() : r.GetError().Message;
    }();
    return problem;
}

void GlEngineTest::SetUp() {
    if (const std::string& problem = EnsureDisplay(); !problem.empty())
        GTEST_SKIP() << "no display for windowed tests: " << problem;
    IVec2 size = WindowSize();
    auto window = SdlBackend::Create({.Width = size.x, .Height = size.y, .Hidden = true});
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 window: " << window.GetError().Message;
    _window = window.Value().get();
    RegisterTweenTypes();
    RegisterRenderTypes();
    _engine =
        std::make_unique<Engine>(EngineDef{.AssetsRoot = _assets.Path(), .DataDir = {}}, std::move(window.Value()));
    _render = &InstallRender(*_engine, {.ShaderDir = std::filesystem::path(BW_SOURCE_ASSETS) / "shaders"});
}

void GlEngineTest::TearDown() { _engine.reset(); }

Scene* GlEngineTest::Load(const std::string& name) {
    auto r = _engine->LoadSceneNow(name);
    EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
    return r.Ok() ? r.Value() : nullptr;
}

void GlEngineTest::Step(int frames) {
    for (int i = 0; i < frames; ++i) _engine->Frame();
}

Frame GlEngineTest::Grab() {
    Frame out;
    bool got = false;
    _render->SetFrameCapture([](double) { return true; },
                             [&](std::vector<uint8_t> rgba, int w, int h, bool bottomUp, double) {
                                 EXPECT_TRUE(bottomUp);
                                 out = Frame{w, h, std::move(rgba)};
                                 got = true;
                             });
    for (int i = 0; i < 6 && !got; ++i) _engine->Frame();
    // The callback refers to locals of this function, so it must be removed before returning, even
    // when no frame came.
    _render->SetFrameCapture({}, {});
    EXPECT_TRUE(got) << "no frame was captured";
    return out;
}

::testing::AssertionResult ColorNear(const std::array<int, 4>& got, std::array<int, 3> want, int tol) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[size_t(i)] - want[size_t(i)]) > tol)
            return ::testing::AssertionFailure()
                   << "pixel (" << got[0] << ", " << got[1] << ", " << got[2] << ") is not near (" << want[0] << ", "
                   << want[1] << ", " << want[2] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace bw::testing
