// ServerNoticeScreen: asks the player before the game plays on a leaderboard server
// that a link named (the browser's ?server=), so a crafted link cannot quietly send a
// player's runs elsewhere. It names the link's server by its host and says where the
// runs go now; KEEP CURRENT is the default (focused when it opens, and what Escape,
// the back button and a controller's B do), SWITCH uses the link's server. The two
// are in the UI's focus as every screen's buttons are (arrows, Tab, one-switch
// scanning; Return, Space or the throw key, A press), the focused one wearing the
// primary colour, and a tap or click presses either. Owns its UI objects (in the scene
// "games_screens"); the game keeps the answer.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "games_screens/ModalScreen.h"

namespace bw {

class Text;

class ServerNoticeScreen : public ModalScreen {
public:
    explicit ServerNoticeScreen(ScreensStyle style = {}) : ModalScreen(std::move(style)) {}

    // Opens the notice: the link offers `offeredHost`; the runs go to `currentHost` now
    // ("": they stay on this device). `answer(true)` to switch, `answer(false)` to keep,
    // called once; a question already open is answered "keep" first.
    void Ask(std::string offeredHost, std::string currentHost, std::function<void(bool)> answer);

    // Whether an answer is awaited.
    bool Asking() const { return static_cast<bool>(_answer); }
    // Whether the focus is on KEEP CURRENT (else on SWITCH).
    bool KeepFocused() const;
    // What the notice says (the texts as drawn).
    std::string ShownText() const;
    // The buttons (null until the screen is built).
    Button* KeepButton() const { return _keep.Get(); }
    Button* SwitchButton() const { return _switch.Get(); }

    void KeepPressed() { Answer(false); }
    void SwitchPressed() { Answer(true); }

protected:
    void Build(Engine& engine, GameObject& canvas) override;
    void Refresh() override;
    void OnKeys(Engine& engine, Input& input) override;
    void OnLost() override;
    void AfterFocus(Engine& engine) override;
    std::vector<Key> TakenKeys() const override;
    std::string CanvasName() const override { return "ServerNoticeCanvas"; }
    // Above the sign-in screen and the leaderboards: it asks before anything else goes anywhere.
    int CanvasOrder() const override { return 20; }

private:
    std::function<void(bool)> _answer;
    std::string _offered;
    std::string _current;
    Ref<Text> _text;
    Ref<Text> _currentText;
    Ref<Button> _keep;
    Ref<Button> _switch;

    void ShowFocus();
    void Answer(bool use);
};

} // namespace bw
