// The game as the player gets it, each figure next to its anchor measured in
// the same run (the machine's speed varies, a ratio much less):
// - WindowedPeakMemory: peak resident memory of the real program in a 540 x 960
//   window while the bot plays 5 runs, next to a bare SDL2 + OpenGL 3.3 window
//   that clears and presents as many frames. Goal: at most 150 MB and at most
//   2x the bare window.
// - StartupToMenu: from launch (fork) to a menu that takes taps, tapping every
//   100 ms as an impatient player does, next to a bare GL context's first
//   presented frame; also the longest frame's work on the way (its time less
//   the pacer's wait: the menu is capped at 20 frames a second, so a paced menu
//   frame lasts 50 ms however little it does). Goals: 0.8 s, no frame's work
//   over 50 ms. BW_STARTUP_TRACE=1 prints each frame working over 25 ms.
// - RunFrameWith300StuckKnives: the real game in a 540 x 960 window on the
//   software renderer, a run in Play with 300 knives stuck as throws stick
//   them, HUD on, unpaced: rendered-frame time (work, present and the GPU's
//   finish) as median and 99th percentile with the GIF capture off and on, and
//   the game thread's time per captured frame two ways: as the capture times
//   itself (on the software renderer its first read of the frame waits for the
//   frame's own rasterising, which the present would have waited for anyway),
//   and as what capturing adds, the frames' mean with capture on less the mean
//   without, per captured frame. Goals: median 8 ms, p99 10.8 ms with capture
//   on; capture 1 ms a frame.
// Each measurement runs in a child process of its own, so nothing is warm but
// the files in the page cache. Without a display it starts a private Xvfb.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "app/GameInstall.h"
#include "gameplay/GameModeEnum.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "gameplay/StartGame.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/VirtualDisplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/gif/GifRecorder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_self;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::filesystem::path ScratchDir(const char* what) {
    std::random_device rd;
    auto dir =
        std::filesystem::temp_directory_path() / (std::string("bw-app-bench-") + what + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs argv as a child with the output silenced; returns its peak resident set (KiB) or -1.
long PeakRssOf(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// Children

// A bare window: SDL2, an OpenGL 3.3 core context, frames cleared and presented.
int BareWindow(int frames) {
    auto backend = bw::SdlBackend::Create(bw::SdlBackendDef{.Width = 540, .Height = 960});
    if (!backend) return 1;
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(backend.Value()->Window());
        SDL_Delay(16);
    }
    return 0;
}

struct StartupFigures {
    double MenuMs = -1;       // launch to the end of the first frame in which the menu takes taps
    double FirstFrameMs = -1; // launch to the first presented frame
    double WorstFrameMs = 0;  // the longest frame's work from launch to the menu (the pacer's wait left out)
};

// The first figure of a fresh process, written to fd.
void WriteFigures(int fd, const StartupFigures& f) {
    ssize_t n = write(fd, &f, sizeof f);
    (void)n;
}

bool MenuTakesTaps(bw::Engine& engine) {
    if (!engine.IsSceneLoaded("menu") || engine.IsSceneLoaded("splash")) return false;
    bw::GameObject* menu = engine.Find("MenuMan");
    bw::GameObject* play = engine.Find("PlayButton");
    if (!menu || !play || menu->ComponentCount() == 0) return false;
    for (int i = 0; i < menu->ComponentCount(); ++i)
        if (!menu->GetComponentAt(i)->Started()) return false;
    return true;
}

// The game from launch to its menu, as the program starts it, with a tap every 100 ms.
int StartupChild(int fd, Clock::time_point launch) {
    bw::Log::SetEcho(false);
    StartupFigures f;
    auto sdl = bw::SdlBackend::Create(bw::SdlBackendDef{.Width = 540, .Height = 960});
    if (!sdl) return 1;
    bw::SdlBackend* window = sdl.Value().get();
    const std::filesystem::path data = ScratchDir("startup");
    bw::app::RegisterAllTypes();
    bw::Engine engine(bw::EngineDef{.AssetsRoot = BW_BUILD_ASSETS_DIR, .DataDir = data, .Seed = 1},
                      std::move(sdl.Value()));
    if (auto r = bw::app::InstallGame(
            engine, {.DataDir = data, .StateDir = {}, .PicturesDir = data, .Window = true, .AutoPlayerName = "Bench"});
        !r)
        return 1;
    engine.LoadScene("splash", bw::LoadMode::Single);
    // BW_STARTUP_TRACE=1 prints every frame over 25 ms on the way.
    const bool trace = std::getenv("BW_STARTUP_TRACE") != nullptr;
    Clock::time_point lastTap{};
    for (int frame = 0; frame < 2000 && !engine.QuitRequested(); ++frame) {
        const Clock::time_point start = Clock::now();
        if (start - lastTap > std::chrono::milliseconds(100)) {
            const bw::IVec2 s = engine.ScreenSize();
            engine.GetInput().PushTouchDown(0, {float(s.x) * 0.5f, float(s.y) * 0.9f}, 1);
            engine.GetInput().PushTouchUp(0, {float(s.x) * 0.5f, float(s.y) * 0.9f});
            lastTap = start;
        }
        engine.Frame();
        const Clock::time_point end = Clock::now();
        const double work = Ms(end - start) - 1000.0 * window->LastWaitSeconds();
        if (f.FirstFrameMs < 0) f.FirstFrameMs = Ms(end - launch);
        else f.WorstFrameMs = std::max(f.WorstFrameMs, work);
        if (trace && work > 25.0) {
            std::string scenes;
            for (int i = 0; i < engine.SceneCount(); ++i) scenes += " " + engine.GetSceneAt(i)->Name();
            std::fprintf(stderr, "startup: frame %d at %.0f ms worked %.1f ms (waited %.1f); scenes%s\n", frame,
                         Ms(end - launch), work, 1000.0 * window->LastWaitSeconds(), scenes.c_str());
        }
        if (MenuTakesTaps(engine)) {
            f.MenuMs = Ms(end - launch);
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    WriteFigures(fd, f);
    return f.MenuMs >= 0 ? 0 : 1;
}

int BareStartupChild(int fd, Clock::time_point launch) {
    StartupFigures f;
    auto backend = bw::SdlBackend::Create(bw::SdlBackendDef{.Width = 540, .Height = 960});
    if (!backend) return 1;
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(backend.Value()->Window());
    glFinish();
    f.FirstFrameMs = f.MenuMs = Ms(Clock::now() - launch);
    WriteFigures(fd, f);
    return 0;
}

struct RunFigures {
    double MedianOff = 0, P99Off = 0; // ms, capture off
    double MedianOn = 0, P99On = 0;   // ms, capture on
    double CaptureMs = 0;             // game-thread time per captured frame, as the capture times itself
    double AddedMs = 0; // what capturing adds per captured frame: (mean on - mean off) x frames / captured
    int Captured = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A run with 300 knives stuck as throws stick them, measured frame by frame.
int RunChild(int fd, Clock::time_point) {
    bw::Log::SetEcho(false);
    auto sdl = bw::SdlBackend::Create(bw::SdlBackendDef{.Width = 540, .Height = 960});
    if (!sdl) return 11;
    const std::filesystem::path data = ScratchDir("run");
    bw::app::RegisterAllTypes();
    bw::Engine engine(bw::EngineDef{.AssetsRoot = BW_BUILD_ASSETS_DIR, .DataDir = data, .Seed = 1},
                      std::move(sdl.Value()));
    if (!bw::app::InstallGame(
            engine, {.DataDir = data, .StateDir = {}, .PicturesDir = data, .Window = true, .AutoPlayerName = "Bench"}))
        return 12;
    using bladewheel::StartGame;
    engine.LoadScene("main", bw::LoadMode::Single);
    auto launcher = [&]() -> bladewheel::Launcher* {
        bw::GameObject* l = engine.Find("Launcher");
        return l ? l->GetComponent<bladewheel::Launcher>() : nullptr;
    };
    for (int i = 0; i < 600 && !(engine.Find("MenuMan") && launcher() && launcher()->LaunchFab.Get()); ++i)
        engine.Frame();
    for (int i = 0; i < 5; ++i) engine.Frame();
    StartGame::StartGaming();
    for (int i = 0; i < 300 && StartGame::Mode != bladewheel::GameModeEnum::Play; ++i) engine.Frame();
    if (StartGame::Mode != bladewheel::GameModeEnum::Play) return 13;
    // Knives stuck as throws stick them: the wheel turned to a fresh angle, the
    // knife where its throw ends, then its own Reparent.
    bw::Transform& wheel = engine.Find("Wheel")->GetTransform();
    const bw::Vec3 euler = wheel.EulerAngles();
    std::vector<int> slots(300);
    for (int i = 0; i < 300; ++i) slots[size_t(i)] = i;
    std::shuffle(slots.begin(), slots.end(), std::mt19937(7));
    const bw::Vec3 at = launcher()->GetTransform().Position();
    for (int slot : slots) {
        bw::GameObject* knife = launcher()->Pool.Get();
        if (!knife) return 14;
        engine.Frame(); // the knife starts, still at the launcher
        // Stuck before the next physics step: 300 knives are closer than a knife in
        // flight may come to a stuck one, and the run would end.
        wheel.SetEulerAngles({euler.x, euler.y, euler.z + 1.2f * float(slot)});
        knife->GetTransform().SetPosition({at.x, 10.2f, at.z});
        if (auto* r = knife->GetComponent<bladewheel::Reparent>()) r->ReparentGameObject();
    }
    wheel.SetEulerAngles(euler);
    for (int i = 0; i < 150; ++i) engine.Frame(); // throw tweens and boxes go
    if (StartGame::Mode != bladewheel::GameModeEnum::Play) return 15;
    auto* recorder = engine.Find<bw::GifRecorder>();
    auto* render = engine.GetSystem<bw::RenderSystem>();
    if (!recorder || !render) return 16;
    RunFigures f;
    double meanOff = 0;
    for (int phase = 0; phase < 2; ++phase) {
        if (phase == 0) recorder->StopRecording();
        else recorder->StartRecording();
        const int capturedBefore = render->CapturedFrames();
        const double secondsBefore = render->CaptureSeconds();
        std::vector<double> times;
        for (int i = 0; i < 400; ++i) {
            engine.GetTime().TargetFrameRate = -1; // unpaced: the frame's own cost
            const Clock::time_point start = Clock::now();
            engine.Frame();
            glFinish();
            times.push_back(Ms(Clock::now() - start));
        }
        times.erase(times.begin(), times.begin() + 40); // settling
        double sum = 0;
        for (double t : times) sum += t;
        const double mean = sum / double(times.size());
        if (phase == 0) meanOff = mean;
        (phase == 0 ? f.MedianOff : f.MedianOn) = Percentile(times, 0.5);
        (phase == 0 ? f.P99Off : f.P99On) = Percentile(times, 0.99);
        if (phase == 1) {
            f.Captured = render->CapturedFrames() - capturedBefore;
            f.CaptureMs = f.Captured > 0 ? 1000.0 * (render->CaptureSeconds() - secondsBefore) / f.Captured : 0.0;
            f.AddedMs = f.Captured > 0 ? (mean - meanOff) * double(times.size()) / f.Captured : 0.0;
        }
    }
    if (StartGame::Mode != bladewheel::GameModeEnum::Play) return 17;
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    ssize_t n = write(fd, &f, sizeof f);
    return n == ssize_t(sizeof f) ? 0 : 1;
}

// Forks child(fd, launch) and reads its figures.
template <class Figures = StartupFigures, class F>
std::optional<Figures> InChild(F child) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const Clock::time_point launch = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        _exit(child(fds[1], launch));
    }
    close(fds[1]);
    Figures f;
    const bool got = read(fds[0], &f, sizeof f) == ssize_t(sizeof f);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bw_app_bench: the child %s %d\n", WIFEXITED(status) ? "exited with" : "died of signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return std::nullopt;
    }
    return f;
}

// Benchmarks

void WindowedPeakMemory(benchmark::State& state) {
    const std::filesystem::path data = ScratchDir("memory");
    long game = -1, bare = -1;
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        game = PeakRssOf({BW_GAME_BINARY, "--data-dir", data.string(), "--assets", BW_BUILD_ASSETS_DIR, "--width",
                          "540", "--height", "960", "--bot", "--runs", "5", "--seed", "1"});
        bare = PeakRssOf({g_self, "--bare-window", "600"});
        if (game < 0 || bare < 0) {
            state.SkipWithError("a child failed (no display, or the game exited with an error)");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    state.counters["game_MiB"] = double(game) / 1024.0;
    state.counters["bare_window_MiB"] = double(bare) / 1024.0;
    state.counters["ratio"] = bare > 0 ? double(game) / double(bare) : 0.0;
}
BENCHMARK(WindowedPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

void StartupToMenu(benchmark::State& state) {
    std::vector<double> menu, bare, first, worst;
    for (auto _ : state) {
        auto g = InChild(StartupChild);
        auto b = InChild(BareStartupChild);
        if (!g || !b) {
            state.SkipWithError("a child failed (no display, or the menu never came up)");
            return;
        }
        menu.push_back(g->MenuMs);
        first.push_back(g->FirstFrameMs);
        worst.push_back(g->WorstFrameMs);
        bare.push_back(b->MenuMs);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["menu_ms"] = median(menu);
    state.counters["first_frame_ms"] = median(first);
    state.counters["worst_frame_ms"] = *std::max_element(worst.begin(), worst.end());
    state.counters["bare_gl_ms"] = median(bare);
    state.counters["ratio"] = median(bare) > 0 ? median(menu) / median(bare) : 0.0;
}
BENCHMARK(StartupToMenu)->Unit(benchmark::kSecond)->Iterations(5);

void RunFrameWith300StuckKnives(benchmark::State& state) {
    std::optional<RunFigures> f;
    for (auto _ : state) f = InChild<RunFigures>(RunChild);
    if (!f) {
        state.SkipWithError("the child failed (no display, or the run did not come up)");
        return;
    }
    state.counters["median_ms_capture_off"] = f->MedianOff;
    state.counters["p99_ms_capture_off"] = f->P99Off;
    state.counters["median_ms"] = f->MedianOn;
    state.counters["p99_ms"] = f->P99On;
    state.counters["capture_ms_per_frame"] = f->CaptureMs;
    state.counters["capture_added_ms_per_frame"] = f->AddedMs;
    state.counters["captured"] = f->Captured;
}
BENCHMARK(RunFrameWith300StuckKnives)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 3 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindow(std::atoi(argv[2]));
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bw::VirtualDisplay display;
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d)
        if (auto r = display.Start(); !r) {
            std::fprintf(stderr, "bw_app_bench: %s\n", r.GetError().Message.c_str());
            return 1;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
