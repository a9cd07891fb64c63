/*
 * Runs one pending yes-or-no question, with the stored callback doubling as the flag that an
 * answer is due. Ask stores the hosts and callback, then requests opening or a refresh. Build lays
 * out the panel with empty texts, and Refresh fills them from the stored hosts. Button presses,
 * Escape, loss of the screen and a second Ask all end in Answer, which hands the choice to the
 * callback.
 */
#include "games_screens/ServerNoticeScreen.h"

#include "games_screens/ScreenKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace bw {

void ServerNoticeScreen::Ask(std::string offeredHost, std::string currentHost, std::function<void(bool)> answer) {
    // The pending callback must be answered before the assignments below overwrite it, or its
    // caller would never hear back.
    if (_answer) Answer(false);
    _offered = std::move(offeredHost);
    _current = std::move(currentHost);
    _answer = std::move(answer);
    if (IsOpen()) RequestRefresh();
    else RequestOpen();
}

std::string ServerNoticeScreen::ShownText() const {
    // A text that does not exist counts as empty, so before Build the result is just the line
    // break.
    const Text* a = _text.Get();
    const Text* b = _currentText.Get();
    return (a ? a->GetText() : std::string()) + "\n" + (b ? b->GetText() : std::string());
}

void ServerNoticeScreen::Build(Engine& engine, GameObject& canvas) {
    using namespace screens;
    const ScreensStyle& style = Style();
    GameObject* panel = AddPanel(engine, canvas, "ServerNoticePanel",
                                 {.AnchorMin = {0.5f, 0.55f}, .AnchorMax = {0.5f, 0.55f}, .Size = {940, 820}},
                                 style.PanelColor, style.PanelRadius);
    const Vec2 top{0.5f, 1.0f};
    AddText(engine, style, *panel, "ServerNoticeTitle",
            {.AnchorMin = top, .AnchorMax = top, .Size = {800, 110}, .Position = {0, -90}}, N_("ANOTHER SERVER?"), 66,
            style.TextColor);
    Text* text = AddText(engine, style, *panel, "ServerNoticeText",
                         {.AnchorMin = top, .AnchorMax = top, .Size = {820, 230}, .Position = {0, -280}}, "", 44,
                         style.SoftTextColor, true);
    text->Wrap = true;
    _text = text;
    Text* current = AddText(engine, style, *panel, "ServerNoticeCurrent",
                            {.AnchorMin = top, .AnchorMax = top, .Size = {820, 130}, .Position = {0, -470}}, "", 40,
                            style.HintColor, true);
    current->Wrap = true;
    _currentText = current;
    const Vec2 bottom{0.5f, 0.0f};
    Button* keep = AddButton(engine, style, *panel, "ServerNoticeKeepButton",
                             {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {400, 120}, .Position = {-215, 110}},
                             N_("KEEP CURRENT"), style.PrimaryButtonColor, 50);
    Button* use = AddButton(engine, style, *panel, "ServerNoticeSwitchButton",
                            {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {400, 120}, .Position = {215, 110}},
                            N_("SWITCH"), style.SecondaryButtonColor, 50);
    keep->DefaultFocus = true;
    _keep = keep;
    _switch = use;
    // The handlers hold a bare pointer to this screen, so it must outlive any click they can
    // receive.
    OnClick(keep, [this] { KeepPressed(); });
    OnClick(use, [this] { SwitchPressed(); });
}

void ServerNoticeScreen::Refresh() {
    if (Text* t = _text.Get()) t->SetMessage(N_("This link would send your runs and scores to {0}."), {_offered});
    if (Text* t = _currentText.Get()) {
        // An empty host means no server is in use, so it gets its own sentence instead of one with
        // a blank name.
        if (_current.empty()) t->SetMessage(N_("Now they stay on this device."));
        else t->SetMessage(N_("Now they go to {0}."), {_current});
    }
    ShowFocus();
}

// The focused button wears the primary colour, the other the secondary one.
void ServerNoticeScreen::ShowFocus() {
    auto paint = [](Button* button, Color color) {
        if (!button) return;
        if (auto* image = button->GetGameObject()->GetComponent<Image>()) image->Color = color;
    };
    const bool keep = KeepFocused();
    paint(_keep.Get(), keep ? Style().PrimaryButtonColor : Style().SecondaryButtonColor);
    paint(_switch.Get(), keep ? Style().SecondaryButtonColor : Style().PrimaryButtonColor);
}

std::vector<Key> ServerNoticeScreen::TakenKeys() const {
    return {Key::Escape, Key::Return, Key::Space, Key::Tab, Key::Left, Key::Right, Key::Up, Key::Down, Key::M};
}

bool ServerNoticeScreen::KeepFocused() const {
    const UiSystem* ui = Engine::Exists() ? Engine::Get().GetSystem<UiSystem>() : nullptr;
    const Button* focused = ui ? ui->Focus().Focused() : nullptr;
    // No engine, no UI system or no focus counts as keep. The null test comes first because with
    // both pointers null, the comparison alone would report the switch button as focused.
    return !focused || focused != _switch.Get();
}

// The arrows, Tab, Return, Space and scanning work the UI's focus (ModalScreen); Escape keeps.
void ServerNoticeScreen::OnKeys(Engine&, Input& input) {
    if (input.GetKeyDown(Key::Escape)) KeepPressed();
}

// Repaints once the focus has been handled, so the colours follow a move between the buttons.
void ServerNoticeScreen::AfterFocus(Engine&) { ShowFocus(); }

void ServerNoticeScreen::OnLost() {
    Log::Warning("games screens: the server notice went away; the current server stays");
    Answer(false);
}

void ServerNoticeScreen::Answer(bool use) {
    if (!_answer) return;
    // The callback is moved to a local and the member cleared before anything else runs, so a
    // repeated press finds nothing to answer. A moved-from std::function has an unspecified state,
    // hence the explicit null.
    auto answer = std::move(_answer);
    _answer = nullptr;
    Close();
    // Called last, with the old question already cleared and closed, so the callback can call Ask
    // again without its new question being wiped here.
    answer(use);
}

} // namespace bw
