// UI cost per frame. Headless: laying out and building the meshes of a menu
// screen plus the in-run overlay (about 50 elements, 18 texts), a hit test,
// wrapping a sentence, and rendering one glyph's distance field (paid once per
// character). Windowed: whole engine frames of that screen at 540 x 960 under
// a private Xvfb with Mesa's software renderer, against the same frame with
// the canvases hidden; the difference is the UI's drawing.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/VirtualDisplay.h"
#include "platform/core/Engine.h"
#include "platform/render/Render.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/Font.h"
#include "platform/ui/SystemFonts.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Ui.h"

namespace bw {
namespace {

// One anchor text serves as both AnchorMin and AnchorMax, so it must be a JSON pair in brackets
// such as "[0.5, 1]". It is pasted in as it stands.
std::string Rect(const char* anchor, int w, int h, int x, int y) {
    return std::string(R"({ "type": "RectTransform", "AnchorMin": )") + anchor + R"(, "AnchorMax": )" + anchor +
           R"(, "SizeDelta": [)" + std::to_string(w) + "," + std::to_string(h) + R"(], "AnchoredPosition": [)" +
           std::to_string(x) + "," + std::to_string(y) + "] }";
}

// Both anchors differ here, [0, 0] to [1, 1] with a zero SizeDelta, so the label spans its parent.
// The text goes into the JSON unescaped and must hold no quote or backslash.
std::string Label(const std::string& text, int size) {
    return R"({ "name": "Label", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1],
        "SizeDelta": [0, 0] }, { "type": "Text", "Text": ")" +
           text + R"(", "FontSize": )" + std::to_string(size) + " } ] }";
}

// The label's font size is half the button's height in whole numbers: a 200 high button gets 100,
// a 140 high one gets 70. The name and the text are pasted unescaped, as in Label.
std::string Button(const std::string& name, const char* anchor, int w, int h, int x, int y, const std::string& text) {
    return R"({ "name": ")" + name + R"(", "components": [ )" + Rect(anchor, w, h, x, y) +
           R"(, { "type": "Image", "Color": "#ff8800", "CornerRadius": 36 }, { "type": "Button" } ], "children": [ )" +
           Label(text, h / 2) + " ] }";
}

// The menu and the in-run overlay, as the game lays them out.
std::string MenuScene() {
    // A list of objects without its enclosing brackets. Each piece appended below brings its own
    // leading comma, and the final return puts the list inside a "children" array.
    std::string menu =
        R"({ "name": "Background", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0],
        "AnchorMax": [1, 1], "SizeDelta": [0, 0] }, { "type": "Image", "Color": "#1b2440" } ] },
      { "name": "Title", "components": [ )" +
        Rect("[0.5, 1]", 1000, 220, 0, -200) +
        R"(, { "type": "Text", "Text": "BLADEWHEEL", "FontSize": 140, "OutlineColor": "#000000", "OutlineWidth": 6,
          "ShadowColor": "#00000080" } ] },
      { "name": "KnifeUI", "components": [ )" +
        Rect("[0.5, 0.5]", 600, 600, 0, 200) + R"(, { "type": "UiModelView" } ] })";
    const char* rows[] = {"Knife", "Target", "Wheel"};
    for (int i = 0; i < 3; ++i) {
        // The rows stand at y = -250, -450 and -650. Each has a button on either side at x = -380
        // and 380, with the 500 wide text between them.
        int y = -250 - i * 200;
        menu += ",\n" + Button(std::string(rows[i]) + "Left", "[0.5, 0.5]", 140, 140, -380, y, "<");
        menu += ",\n" + Button(std::string(rows[i]) + "Right", "[0.5, 0.5]", 140, 140, 380, y, ">");
        menu += R"(, { "name": "Row", "components": [ )" + Rect("[0.5, 0.5]", 500, 120, 0, y) +
                R"(, { "type": "Text", "Text": ")" + rows[i] + R"(", "FontSize": 72 } ] })";
    }
    menu += ",\n" + Button("Play", "[0.5, 0]", 640, 200, 0, 360, "PLAY");
    const char* icons[] = {"Settings", "Board", "Share", "Sound"};
    // The icons stand 220 apart at x = -330, -110, 110 and 330, so the row is centred on its
    // anchor.
    for (int i = 0; i < 4; ++i) menu += ",\n" + Button(icons[i], "[0.5, 0]", 160, 160, -330 + i * 220, 120, "#");
    menu += R"(, { "name": "Best", "components": [ )" + Rect("[0.5, 1]", 800, 100, 0, -420) +
            R"(, { "type": "Text", "Text": "Best 1234", "FontSize": 64 } ] })";

    // The overlay's objects, again without brackets. The slider points at its fill by "#fill",
    // which must match the id of its child.
    std::string hud =
        R"({ "name": "ScoreGamePlay", "components": [ )" + Rect("[0.5, 1]", 600, 260, 0, -300) +
        R"(, { "type": "Text", "Text": "128", "FontSize": 220, "OutlineColor": "#000000", "OutlineWidth": 8 } ] },
      { "name": "MotivationText", "components": [ )" +
        Rect("[0.5, 0.5]", 900, 160, 0, 300) +
        R"(, { "type": "Text", "Text": "Unstoppable!", "FontSize": 110 } ] },
      { "name": "MultiplierText", "components": [ )" +
        Rect("[0, 1]", 300, 140, 200, -500) +
        R"(, { "type": "Text", "Text": "3x", "FontSize": 100 } ] },
      { "name": "BonusSlider", "components": [ )" +
        Rect("[0.5, 1]", 800, 40, 0, -620) +
        R"(, { "type": "Image", "Color": "#202020", "CornerRadius": 20 }, { "type": "Slider", "Value": 0.6, "Fill": "#fill" } ],
        "children": [ { "name": "Fill", "id": "fill", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0],
          "AnchorMax": [1, 1], "SizeDelta": [0, 0] }, { "type": "Image", "Color": "#ffcc00", "CornerRadius": 20 } ] } ] })";

    // Both canvas objects carry "Canvas" in their names and the camera does not.
    // BM_MenuFrameWindowed picks what to hide by that word, so a renamed canvas would stay visible
    // in the run without UI.
    return R"({ "objects": [
        { "name": "Cam", "position": [0, 0, 5], "components": [ { "type": "Camera", "ClearColor": "#000000" } ] },
        { "name": "MainCanvas", "components": [ { "type": "Canvas" } ], "children": [ )" +
           hud + R"( ] },
        { "name": "MenuCanvas", "components": [ { "type": "Canvas", "SortOrder": 1 } ], "children": [ )" +
           menu + " ] } ] }";
}

// A scratch content folder with the menu scene (the fonts come from the system).
struct Content {
    std::filesystem::path Root;
    Content() {
        // The process id in the name keeps two benchmark runs at the same time out of each other's
        // folder.
        Root = std::filesystem::temp_directory_path() / ("bw-ui-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Root / "scenes");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // an engine can open the scene.
        std::ofstream(Root / "scenes/menu.json") << MenuScene();
    }
    ~Content() {
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do. The result is ignored.
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
};

const Content& Files() {
    // Written on the first call and removed at program exit, when static objects are destroyed.
    static Content c;
    return c;
}

struct HeadlessMenu {
    std::unique_ptr<Engine> E;
    // Not owned: InstallUi returns a reference to the system it put into E, so this pointer must
    // not be used after E is gone.
    UiSystem* Ui = nullptr;
    HeadlessMenu() {
        // The scene file names its components by type, so the types are registered before
        // LoadSceneNow reads it.
        RegisterTweenTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        E = std::make_unique<Engine>(EngineDef{.AssetsRoot = Files().Root, .DataDir = {}},
                                     std::make_unique<HeadlessBackend>());
        RegisterRenderLoaders(E->GetAssets());
        Ui = &InstallUi(*E);
        // Without the scene there is nothing to measure, so the program stops here. WindowedMenu
        // keeps its error instead, because a missing display is a reason to skip.
        if (!E->LoadSceneNow("menu")) std::abort();
        E->Frame();
    }
};

// Declared early for the benchmarks below. The definition has to follow Engines, which holds both
// kinds of menu.
HeadlessMenu& Headless();

// Times one BuildMeshes call for a 1080 x 1920 screen. The engine comes from Headless() before the
// loop, so starting it is not part of the time.
void BM_LayoutAndMeshes(benchmark::State& state) {
    HeadlessMenu& m = Headless();
    size_t quads = 0;
    for (auto _ : state) {
        const auto& meshes = m.Ui->BuildMeshes(*m.E, {1080, 1920});
        // Reset on each pass, so the counter shows the quads of one build and not the sum of all
        // passes. A quad is two triangles, or six indices: 600 indices count as 100 quads.
        quads = 0;
        for (const UiMesh& mesh : meshes) quads += mesh.Indices().size() / 6;
        benchmark::DoNotOptimize(quads);
    }
    state.counters["quads"] = double(quads);
    size_t elements = 0;
    for (const auto& c : m.Ui->Tree().Canvases()) elements += c.Elements.size();
    state.counters["elements"] = double(elements);
}
BENCHMARK(BM_LayoutAndMeshes)->Unit(benchmark::kMicrosecond);

// Asks about one fixed point again and again. It shares the headless engine with
// BM_LayoutAndMeshes if that is still held, and otherwise starts one before timing.
void BM_HitTest(benchmark::State& state) {
    HeadlessMenu& m = Headless();
    for (auto _ : state) benchmark::DoNotOptimize(m.Ui->HitTest({540, 400}));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// The game's font, found among the system's fonts as the game finds it.
std::shared_ptr<Font> Dejavu() {
    // The lambda runs once, on the first call; later calls copy the shared pointer. A missing or
    // unreadable font ends the program with its message, so callers never get a null font.
    static std::shared_ptr<Font> f = [] {
        auto path = FindSystemFont("fonts/DejaVuSans.ttf");
        if (!path) {
            std::fprintf(stderr, "ui bench: %s\n", path.GetError().Message.c_str());
            std::abort();
        }
        auto font = Font::Load(path.Value(), "fonts/DejaVuSans.ttf");
        if (!font) {
            std::fprintf(stderr, "ui bench: %s\n", font.GetError().Message.c_str());
            std::abort();
        }
        return font.Value();
    }();
    return f;
}

// The text is decoded before the loop, so the UTF-8 step stays out of the time. The box is 800
// wide and 600 high.
void BM_WrapSentence(benchmark::State& state) {
    const std::u32string text = DecodeUtf8("The quick brown fox jumps over the lazy dog, twice, for 1234 points!");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LayoutText(*Dejavu(), text, TextStyle{.Size = 56, .AlignX = TextAlignX::Left}, {800, 600}));
}
BENCHMARK(BM_WrapSentence)->Unit(benchmark::kMicrosecond);

// The benchmark's argument is a character code: 'W' arrives as 87 and is turned into a glyph index
// before timing starts. The three Arg calls below give three separate results.
void BM_GlyphDistanceField(benchmark::State& state) {
    const int glyph = Dejavu()->GlyphIndex(char32_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Dejavu()->RenderSdf(glyph));
}
BENCHMARK(BM_GlyphDistanceField)->Arg('i')->Arg('W')->Arg('@')->Unit(benchmark::kMicrosecond);

// Problem is empty on success. Otherwise it says why the menu can't be used, and E may be null, so
// check it before touching E. Display is declared before E and so destroyed after it: the window
// closes while its display is still running.
struct WindowedMenu {
    VirtualDisplay Display;
    std::unique_ptr<Engine> E;
    std::string Problem;
    WindowedMenu() {
        // With BW_BENCH_USE_DISPLAY set, even to an empty value, the current display is used.
        // Otherwise the private one has to be up before the SDL window is created.
        if (!std::getenv("BW_BENCH_USE_DISPLAY")) {
            if (auto d = Display.Start(1280, 1280); !d) {
                Problem = d.GetError().Message;
                return;
            }
        }
        auto window = SdlBackend::Create({.Width = 540, .Height = 960, .Hidden = true});
        if (!window) {
            Problem = window.GetError().Message;
            return;
        }
        RegisterTweenTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        E = std::make_unique<Engine>(EngineDef{.AssetsRoot = Files().Root, .DataDir = {}}, std::move(window.Value()));
        InstallRender(*E, {.ShaderDir = BW_BENCH_SHADERS});
        InstallUi(*E, {.ShaderDir = BW_BENCH_SHADERS});
        // A failed load leaves an engine in E but also fills Problem, so the benchmark is skipped
        // all the same.
        if (auto s = E->LoadSceneNow("menu"); !s) Problem = s.GetError().Message;
    }
};

// One engine at a time: the headless and the windowed benchmarks each take it
// over from the other. The content folder outlives both.
struct Engines {
    // After a call to Headless() or Windowed(), just the one asked for is set.
    std::unique_ptr<HeadlessMenu> Headless;
    std::unique_ptr<WindowedMenu> Windowed;
    ~Engines();
};
Engines& Held() {
    // Called first so that the folder's static object is complete before e is. Statics are
    // destroyed in reverse order, so the engines go before their files are removed.
    Files();
    static Engines e;
    return e;
}

HeadlessMenu& Headless() {
    Engines& e = Held();
    // The other engine is destroyed before a new one is made. References from an earlier
    // Windowed() call are invalid after this.
    e.Windowed.reset();
    if (!e.Headless) e.Headless = std::make_unique<HeadlessMenu>();
    return *e.Headless;
}

Engines::~Engines() {
    Windowed.reset();
    Headless.reset();
}

WindowedMenu& Windowed() {
    Engines& e = Held();
    e.Headless.reset();
    if (!e.Windowed) e.Windowed = std::make_unique<WindowedMenu>();
    return *e.Windowed;
}

// Argument 0 hides the canvases and 1 shows them; the engine is otherwise the same, so the two
// times can be subtracted. SetActive runs both ways because the second run may reuse the engine
// that the first left hidden.
void BM_MenuFrameWindowed(benchmark::State& state) {
    WindowedMenu& w = Windowed();
    if (!w.Problem.empty()) {
        state.SkipWithError(("no window: " + w.Problem).c_str());
        return;
    }
    const bool withUi = state.range(0) != 0;
    // Hidden objects are not found by name: walk the roots.
    for (GameObject* root : w.E->GetSceneByName("menu")->GetRootObjects())
        if (root->Name.find("Canvas") != std::string::npos) root->SetActive(withUi);
    for (int i = 0; i < 3; ++i) w.E->Frame(); // glyphs rendered, buffers sized
    for (auto _ : state) {
        w.E->Frame();
        // GL may only queue its commands. Waiting until they are done puts the drawing itself into
        // the measured frame.
        glFinish();
    }
    if (UiSystem* ui = w.E->GetSystem<UiSystem>()) {
        state.counters["ui_draw_calls"] = ui->Stats().DrawCalls;
        state.counters["ui_quads"] = ui->Stats().Quads;
    }
}
// Wall-clock time, because time this thread spends blocked in glFinish would not show in its CPU
// time.
BENCHMARK(BM_MenuFrameWindowed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace bw
