// Shared by the screens' tests: a headless engine with the UI, the games
// service over a scratch folder pumped once a frame, the screens installed on
// it (in a style of the test's own and with a few board titles, as a game
// gives them), and a probe component that records what the game's components see.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>

#include <cstring>

#include "games_screens/GamesScreens.h"
#include "platform/backend/sdl/SdlInput.h"
#include "platform/services/GamesService.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTesting.h"

namespace bw::testing {

// Counts the frames in which a component saw Escape held or a touch.
class InputProbe : public Component {
public:
    static int& EscapeFrames() {
        static int n = 0;
        return n;
    }
    static int& TouchFrames() {
        static int n = 0;
        return n;
    }
    void OnUpdate() override {
        const Input& in = Engine::Get().GetInput();
        if (in.GetKey(Key::Escape)) ++EscapeFrames();
        if (in.TouchCount() > 0) ++TouchFrames();
    }
};

class PumpGames : public System {
public:
    explicit PumpGames(GamesService& games) : _games(games) {}
    void OnPump(Engine&) override { _games.Pump(); }

private:
    GamesService& _games;
};

// The titles the screens' tests give their boards; any other id shows as it is.
inline std::string TestBoardTitle(std::string_view id) {
    static const std::map<std::string, std::string, std::less<>> titles{
        {"board_cat", "Cat"}, {"board_frog", "Frog"}, {"board_owl", "Owl"}, {"board_robot", "Robot"}};
    auto it = titles.find(id);
    return it == titles.end() ? std::string(id) : it->second;
}

// A style unlike the defaults, so that a test sees which one is drawn.
inline ScreensStyle TestStyle() {
    return {.PanelColor = {0.2f, 0.1f, 0.3f, 1.0f},
            .AccentColor = {0.9f, 0.7f, 0.1f, 1.0f},
            .TextColor = {0.95f, 0.95f, 1.0f, 1.0f},
            .PrimaryButtonColor = {0.8f, 0.3f, 0.0f, 1.0f},
            .PanelRadius = 30.0f,
            .BoldFont = "fonts/DejaVuSans-Bold.ttf"};
}

class ScreensFixture : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        InputProbe::EscapeFrames() = 0;
        InputProbe::TouchFrames() = 0;
        WriteAsset("scenes/games_screens.json", ReadBytes(BuildAssets() / "scenes/games_screens.json"));
        // The game under the screens: a probe and a button covering the screen.
        WriteAsset("scenes/game.json",
                   R"({ "objects": [
            { "name": "Log", "id": "log", "components": [ { "type": "ClickLog" }, { "type": "InputProbe" } ] },
            { "name": "GameCanvas", "components": [ { "type": "Canvas", "SortOrder": 30 } ], "children": [ )" +
                       ButtonJson("Under", 7, R"("AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0])") +
                       " ] } ] }");
    }
    void TearDown() override {
        _screens = {};
        UiFixture::TearDown();
        _games.reset();
    }
    void RegisterTypes() override {
        UiFixture::RegisterTypes();
        Registry::Global().Component<InputProbe>("InputProbe");
    }
    // The engine with the UI, the games service and its screens, and the game scene loaded.
    Engine& Screens() {
        Engine& e = Ui();
        if (!_games) {
            _games = std::make_shared<GamesService>(_data.Path());
            _screens =
                InstallGamesScreens(e, {.PlayerName = [g = _games.get()] { return g->PlayerName().value_or(""); },
                                        .WatchRun = [this](const BoardView::Entry& e) { Watched.push_back(e.Run); },
                                        .BoardTitle = Titles,
                                        .Style = Style,
                                        .SuggestName = [] { return std::string(Suggestion); }});
            _games->SetSignInPrompt(_screens.SignIn);
            _games->SetLeaderboardScreen(_screens.Leaderboards);
            e.AddSystem(std::make_unique<PumpGames>(*_games));
            Load("game");
            Step();
        }
        return e;
    }
    // Starts an interactive sign-in; its result lands in SignInResult.
    void StartSignIn() {
        Screens();
        SignInResult.reset();
        _games->Authenticate(false, [this](bool ok) { SignInResult = ok; });
    }
    // Presses and releases a key over two frames.
    void PressKey(Key key) {
        E().GetInput().PushKey(key, true);
        Step();
        E().GetInput().PushKey(key, false);
        Step();
    }
    // Input as a window reports it, through the window's own event mapping: it
    // follows the text input the game asks for, as the desktop backend does.
    void Send(const SDL_Event& e) {
        _window.SetTextInput(E().GetInput().TextInputOn());
        _window.Handle(e, E().GetInput(), E().ScreenSize(), E().ScreenSize());
    }
    // A key held as a person holds it (six frames, 100 ms); while the window's
    // text input runs, a key that types also sends its text, as SDL does.
    void HoldKey(SDL_Scancode code, const char* typed = nullptr) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = code;
            const bool typing = E().GetInput().TextInputOn();
            Send(e);
            if (down && typed && typing) {
                SDL_Event text{};
                text.type = SDL_TEXTINPUT;
                std::strncpy(text.text.text, typed, sizeof text.text.text - 1);
                Send(text);
            }
            Step(down ? 6 : 1);
        }
    }
    // A controller button pressed for six frames, then let go.
    void HoldPad(SDL_GameControllerButton button) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.button = Uint8(button);
            Send(e);
            Step(down ? 6 : 1);
        }
    }
    // Steps until `done` holds, at most `frames` frames; whether it came.
    template <class F>
    bool StepUntil(F done, int frames) {
        for (int i = 0; i < frames && !done(); ++i) Step();
        return done();
    }
    // The button the UI's focus is on ("(none)" when none).
    std::string Focused() {
        Button* b = E().GetSystem<UiSystem>()->FocusedButton(E());
        return b ? b->GetGameObject()->Name : std::string("(none)");
    }
    // Presses a controller direction until the focus is on `name` (a few presses at most).
    void WalkTo(SDL_GameControllerButton direction, const std::string& name) {
        for (int i = 0; i < 12 && Focused() != name; ++i) HoldPad(direction);
        ASSERT_EQ(Focused(), name);
    }
    // Taps the centre of an element's screen rectangle.
    void TapOn(const Component* c) {
        ASSERT_NE(c, nullptr);
        auto* rect = c->GetGameObject()->GetComponent<RectTransform>();
        ASSERT_NE(rect, nullptr);
        TapAt(rect->ScreenRect().Center());
    }

    // The name the sign-in offers in these tests.
    static constexpr const char* Suggestion = "KiraSol47";
    // What the screens are installed with (set before Screens()).
    ScreensStyle Style = TestStyle();
    std::function<std::string(std::string_view)> Titles = TestBoardTitle;
    std::shared_ptr<GamesService> _games;
    GamesScreens _screens;
    std::optional<bool> SignInResult;
    std::vector<int64_t> Watched; // the runs of the leaderboard rows picked to watch
    SdlInput _window;
};

} // namespace bw::testing
