#include "games_screens/SignInScreen.h"

#include <cmath>

#include "games_screens/ScreenKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace bw {
namespace {

using screens::Place;

constexpr const char* Hint = N_("Your name");

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int CodePoints(const std::string& s) {
    int n = 0;
    for (char c : s) n += IsContinuation(c) ? 0 : 1;
    return n;
}

// Drops the last character (a code point and its continuation bytes).
void EraseLast(std::string& s) {
    while (!s.empty() && IsContinuation(s.back())) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// Keeps the first `count` characters.
void KeepFirst(std::string& s, int count) {
    int seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(s[i])) continue;
        if (seen++ == count) {
            s.resize(i);
            return;
        }
    }
}

} // namespace

void SignInScreen::AskName(std::function<void(std::optional<std::string>)> answer) {
    _answer = std::move(answer);
    if (IsOpen()) return; // asked again after a refusal: the screen stays as it is
    if (!_refused) {
        _field.clear();
        _message.clear();
    }
    RequestOpen();
}

void SignInScreen::NameRefused(std::string_view reason) {
    _refused = true;
    _message = std::string(reason);
    if (Text* t = _messageText.Get()) t->SetMessage(_message);
}

std::string SignInScreen::ShownMessage() const {
    const Text* t = _messageText.Get();
    return t ? t->GetText() : std::string();
}

std::string SignInScreen::ShownField() const {
    const Text* t = _fieldText.Get();
    if (!t) return {};
    std::string shown = t->GetText();
    if (!_field.empty() && shown.size() > _field.size()) shown.resize(_field.size()); // without the caret
    return shown;
}

void SignInScreen::Build(Engine& engine, GameObject& canvas) {
    using namespace screens;
    const ScreensStyle& style = Style();
    GameObject* panel = AddPanel(engine, canvas, "SignInPanel",
                                 {.AnchorMin = {0.5f, 0.58f}, .AnchorMax = {0.5f, 0.58f}, .Size = {900, 760}},
                                 style.PanelColor, style.PanelRadius);
    const Vec2 top{0.5f, 1.0f};
    AddText(engine, style, *panel, "SignInTitle",
            {.AnchorMin = top, .AnchorMax = top, .Size = {760, 110}, .Position = {0, -90}}, N_("SIGN IN"), 70,
            style.TextColor);
    AddText(engine, style, *panel, "SignInCaption",
            {.AnchorMin = top, .AnchorMax = top, .Size = {800, 70}, .Position = {0, -190}},
            N_("Choose a name for the leaderboards"), 40, style.SoftTextColor, true);
    GameObject* field =
        AddPanel(engine, *panel, "SignInField",
                 {.AnchorMin = top, .AnchorMax = top, .Size = {780, 130}, .Position = {0, -320}}, style.FieldColor, 24);
    Text* fieldText =
        AddText(engine, style, *field, "SignInFieldText",
                {.AnchorMin = Vec2(0.0f), .AnchorMax = Vec2(1.0f), .Size = {-60, -20}}, "", 56, style.TextColor);
    fieldText->AlignX = TextAlignX::Left;
    fieldText->AutoShrink = true;
    _fieldText = fieldText;
    Text* message = AddText(engine, style, *panel, "SignInMessage",
                            {.AnchorMin = top, .AnchorMax = top, .Size = {800, 110}, .Position = {0, -450}}, "", 40,
                            style.ErrorColor, true);
    message->Wrap = true;
    _messageText = message;
    const Vec2 bottom{0.5f, 0.0f};
    Button* cancel = AddButton(engine, style, *panel, "SignInCancelButton",
                               {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {340, 120}, .Position = {-200, 110}},
                               N_("CANCEL"), style.SecondaryButtonColor, 54);
    Button* ok = AddButton(engine, style, *panel, "SignInOkButton",
                           {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {340, 120}, .Position = {200, 110}},
                           N_("OK"), style.PrimaryButtonColor, 54);
    _cancel = cancel;
    _ok = ok;
    OnClick(cancel, [this] { CancelPressed(); });
    OnClick(ok, [this] { ConfirmPressed(); });
}

void SignInScreen::Refresh() {
    if (Text* t = _messageText.Get()) t->SetMessage(_message);
    _caretClock = 0;
    ShowField(true);
    if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(true);
}

std::vector<Key> SignInScreen::TakenKeys() const {
    return {Key::Escape, Key::Return, Key::Backspace, Key::Space, Key::M, Key::Left, Key::Right, Key::Up, Key::Down};
}

void SignInScreen::OnKeys(Engine& engine, Input& input) {
    input.SetTextInput(true);
    const std::string typed = input.TakeText();
    if (!typed.empty()) Type(typed);
    _caretClock += double(engine.GetTime().UnscaledDeltaTime);
    ShowField(std::fmod(_caretClock, 1.0) < 0.5);
    if (input.GetKeyDown(Key::Escape)) {
        CancelPressed();
        return;
    }
    if (input.GetKeyDown(Key::Return)) ConfirmPressed();
}

void SignInScreen::Type(const std::string& typed) {
    // A refusal's reason is about the name as it was: typing makes it stale.
    if (!_message.empty()) {
        _message.clear();
        if (Text* t = _messageText.Get()) t->SetText("");
    }
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\b') {
            EraseLast(_field);
            continue;
        }
        if (u < 0x20 || u == 0x7f) continue; // line breaks and other controls are not part of a name
        _field += c;
    }
    if (CodePoints(_field) > MaxFieldLength) KeepFirst(_field, MaxFieldLength);
    _caretClock = 0; // the caret shows while typing
}

void SignInScreen::ShowField(bool caret) {
    Text* t = _fieldText.Get();
    if (!t) return;
    if (_field.empty()) {
        t->Color = Style().HintColor;
        t->SetMessage(Hint);
        return;
    }
    t->Color = Style().TextColor;
    t->SetText(caret ? _field + "|" : _field);
}

void SignInScreen::ConfirmPressed() {
    if (!_answer) return; // between a refusal and the next question
    _refused = false;
    Answer(_field);
    // A refusal given during the answer keeps the screen up with its reason.
    if (!_refused && !_answer) {
        Close();
        if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(false);
    }
}

void SignInScreen::CancelPressed() {
    _refused = false;
    Close();
    if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(false);
    Answer(std::nullopt);
}

void SignInScreen::OnLost() {
    Log::Warning("games screens: the sign-in screen went away; the sign-in is cancelled");
    if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(false);
    _refused = false;
    Answer(std::nullopt);
}

void SignInScreen::Answer(std::optional<std::string> answer) {
    if (!_answer) return;
    auto answerFn = std::move(_answer);
    _answer = nullptr;
    answerFn(std::move(answer));
}

} // namespace bw
