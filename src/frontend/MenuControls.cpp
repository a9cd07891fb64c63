/*
 * Steps through the catalogue's wheel skins, knives and targets, puts the chosen item on the live
 * scene objects, and answers the buttons of the menu and of the game-over card. A carousel change
 * runs in a fixed order: StepPosition settles the position, the matching Apply method changes the
 * scene, then the label is written and the position saved. OnStart loads the saved positions
 * before it makes the first changes, as those step from them. Scene objects are mostly found by
 * name at the moment of use, and a missing one leads to a warning or a skipped step. Scene loading
 * and the GIF export report back through callbacks that hold a Ref to the component and test it
 * first.
 */
#include "frontend/MenuControls.h"

#include <cctype>
#include <iterator>

#include "content/AssetManager.h"
#include "content/ColorSchemeScriptable.h"
#include "frontend/ComfortSettings.h"
#include "frontend/MixerLevels.h"
#include "gameplay/Exploder.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "gameplay/StartGame.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/replay/ReplayViewer.h"
#include "platform/services/GamesService.h"
#include "platform/services/gif/GifRecorder.h"
#include "platform/tween/TweenComponent.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModelView.h"
#include "services/LeaderBoardId.h"
#include "services/LeaderboardHandler.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

using bw::N_; // marks a text for the translation template
namespace {

bw::Engine& E() { return bw::Engine::Get(); }

constexpr const char* Who = "menu";

// An active object the menu needs, or null with one warning.
bw::GameObject* FindOrWarn(const char* name, const char* purpose) {
    bw::GameObject* o = E().Find(name);
    if (!o) bw::Log::Warning(std::string(Who) + ": no active object \"" + name + "\"; " + purpose);
    return o;
}

// The direct child of obj with this name (active or not), or null.
bw::GameObject* ChildNamed(bw::GameObject& obj, std::string_view name) {
    for (int c = 0; c < obj.ChildCount(); ++c)
        if (obj.Child(c)->Name == name) return obj.Child(c);
    return nullptr;
}

// Takes the first component of the type that GetComponent returns; an object without one is left
// as it is.
template <class C>
void DestroyComponent(bw::GameObject& obj) {
    if (C* c = obj.GetComponent<C>()) E().Destroy(c);
}

void DestroyAllTagged(const char* tag) {
    for (bw::GameObject* obj : E().FindAllWithTag(tag)) E().Destroy(obj);
}

} // namespace

void MenuControls::OnCreate() {
    if (MainMenuActive) return;
    // The lookup finds active objects, so it has to come before the button is hidden. The Ref kept
    // here is how ShowRetryButtonOnLevelFail reaches the button afterwards.
    _freeContinueButton = E().Find("FreeContinueButton");
    if (bw::GameObject* button = _freeContinueButton.Get()) button->SetActive(false);
    else bw::Log::Warning("game-over overlay: no active object \"FreeContinueButton\"; no continue is offered");
    // WATCH only where runs are recorded and something can show them.
    if (bw::GameObject* watch = E().Find("WatchButton"))
        watch->SetActive(E().Find<bw::ReplayViewer>() && E().GetSystem<bw::ReplayRecorder>());
}

void MenuControls::OnStart() {
    _audio = GetGameObject()->GetComponent<bw::AudioSource>();
    // Loaded before the Change calls below: they step by 0 from these fields and save the result,
    // so with the fields still at 0 the player's choices would be overwritten. The overlay needs
    // the target's position too, for FreeRetryPressed.
    _currentKnife = StoredSettings::GetLastSelectedKnife();
    _currentWheelMaterial = StoredSettings::GetLastSelectedWheel();
    _currentTarget = StoredSettings::GetLastSelectedTarget();
    ShowRetryButtonOnLevelFail();
    if (MainMenuActive) {
        HideHelpCanvas();
        // A step of 0 without a key applies the stored position again. It still passes
        // StepPosition's range check, so a stored 7 among five items becomes 0.
        ChangeWheelMaterial(0, 0);
        ChangeKnife(0, 0);
        // Copies of a deactivated template start inactive; ApplyTarget activates its copy.
        if (AssetManager::Targets)
            for (const bw::Ref<bw::GameObject>& target : *AssetManager::Targets)
                if (bw::GameObject* t = target.Get()) t->SetActive(false);
        ChangeTarget(0, 0);
        if (LeaderboardHandler* handler = GetLeaderBoardRef()) handler->SigninSilent();
        else bw::Log::Warning("menu: no LeaderboardHandler on a root object \"GameMan\" of \"main\"; no sign-in");
    }
    SetSounds();
    // Built: this frame is the first the player sees of the menu.
    if (MainMenuActive) E().ReleasePicture();
}

template <class Item>
int MenuControls::StepPosition(int32_t& field, const std::map<int, Item>& items, int i, int toKey, const char* kind) {
    const int n = int(items.size());
    // Asks for a step other than 0, so the calls in OnStart and FreeRetryPressed do not open the
    // help even when there is a single item.
    if (i != 0 && n <= 1) ShowHelp();
    int64_t p = 0; // wide: a stored position plus a large step must not overflow
    if (toKey >= 1) {
        auto it = items.find(toKey);
        // toKey is a catalogue key and p a position: with the keys 2, 5 and 9, a toKey of 5 gives
        // position 1. A toKey of 7 is not found and gives -1, which the wrap below turns into the
        // last position, 2.
        p = it == items.end() ? -1 : int64_t(std::distance(items.begin(), it));
    } else {
        // From position 3 of five items a step of 4 gives 7 and lands on 0, not on 2; a step of -5
        // gives -2 and lands on 4.
        p = int64_t(field) + int64_t(i);
    }
    // Has to come before the wrap, which could return 0 for an empty map and make the caller read
    // an entry that is not there.
    if (n == 0) {
        bw::Log::Warning(std::string(Who) + ": the catalogue holds no " + kind + "; nothing to show");
        return -1;
    }
    // Not modular: any step past the last lands on the first, before the first on the last.
    if (p < 0) p = n - 1;
    else if (p >= n) p = 0;
    field = int32_t(p);
    return field;
}

void MenuControls::ChangeWheelMaterial(int i, int toKey) {
    std::map<int, MaterialRef> items = AssetManager::GetAvailableWheelMaterials();
    const int p = StepPosition(_currentWheelMaterial, items, i, toKey, "wheel materials");
    if (p < 0) return;
    // p lies between 0 and the size less one here, so std::next reaches a real entry. item refers
    // into the local map, which must therefore live until the last use of item.
    const MaterialRef& item = std::next(items.begin(), p)->second;
    ApplyWheelMaterial(item);
    if (item) ShowChoice("WheelLabel", N_("WHEEL"), item->Name);
    // The position among the available items is saved, not the catalogue key; OnStart reads it
    // back as a position.
    StoredSettings::SaveSelectedWheel(p);
}

void MenuControls::ChangeKnife(int i, int toKey) {
    // Comes before ApplyKnife, as a search by tag made afterwards could also catch the new
    // preview.
    DestroyAllTagged("Knife");
    std::map<int, TemplateRef> items = AssetManager::GetAvailableKnives();
    const int p = StepPosition(_currentKnife, items, i, toKey, "knives");
    if (p < 0) return;
    const TemplateRef& item = std::next(items.begin(), p)->second;
    ApplyKnife(item, i);
    if (item) ShowChoice("KnifeLabel", N_("KNIFE"), item->Name);
    StoredSettings::SaveSelectedKnife(p);
}

void MenuControls::ChangeTarget(int i, int toKey) {
    DestroyAllTagged("Target");
    std::map<int, TemplateRef> items = AssetManager::GetAvailableTargets();
    const int p = StepPosition(_currentTarget, items, i, toKey, "targets");
    if (p < 0) return;
    const TemplateRef& item = std::next(items.begin(), p)->second;
    ApplyTarget(item, p);
    if (item) ShowChoice("TargetLabel", N_("TARGET"), item->Name);
    StoredSettings::SaveSelectedTarget(p);
}

void MenuControls::ShowHelp() {
    bw::Canvas* canvas = HelpCanvas.Get();
    if (!canvas) {
        bw::Log::Warning("menu: no help canvas set; no help shown");
        return;
    }
    bw::GameObject* obj = canvas->GetGameObject();
    obj->SetActive(true);
    // Restarting lets a further press play the help again while it is still on screen.
    if (auto* tween = obj->GetComponent<bw::TweenComponent>()) tween->Restart();
}

// Draws one colour scheme at random, writes it into the material and then gives the material to
// "Wheel". The draw is made on each call, so even a step of 0 can change the wheel's colours.
void MenuControls::ApplyWheelMaterial(const std::shared_ptr<bw::Material>& material) {
    if (!material) return;
    // The colour-blind-safe option draws only from the schemes marked safe.
    std::vector<const ColorSchemeScriptable*> pool;
    const bool safeOnly = StoredSettings::SafeColors();
    // Without the safe option empty entries get into the pool as well; drawing one leaves scheme
    // null and ends in the warning below.
    for (const auto& s : ColorSchemes)
        if (!safeOnly || (s && s->ColorBlindSafe)) pool.push_back(s.get());
    if (pool.empty() && safeOnly) {
        bw::Log::Warning("menu: no colour scheme is marked colour-blind safe; drawing from them all");
        for (const auto& s : ColorSchemes) pool.push_back(s.get());
    }
    const int count = int(pool.size());
    // Range is asked only when there is something to draw from; an empty pool gives null.
    const ColorSchemeScriptable* scheme = count > 0 ? pool[size_t(E().GetRandom().Range(count))] : nullptr;
    if (scheme) {
        // On the catalogue's material itself: every user of the skin sees the scheme.
        material->SetColor("_ColorR", scheme->ColorR);
        material->SetColor("_ColorG", scheme->ColorG);
        material->SetColor("_ColorB", scheme->ColorB);
    } else {
        bw::Log::Warning(
            "menu: no colour scheme to draw (ColorSchemes is empty or holds an empty entry); the wheel keeps its colours");
    }
    bw::GameObject* wheel = FindOrWarn("Wheel", "the wheel material is not applied");
    if (!wheel) return;
    // Kept after the scheme's colours, so that the contrast step works on the material with its
    // new colours.
    ApplyWheelContrast(*material);
    if (auto* renderer = wheel->GetComponent<bw::MeshRenderer>()) renderer->SetMaterial(material);
    else bw::Log::Warning("menu: \"Wheel\" has no MeshRenderer; the wheel material is not applied");
}

void MenuControls::ApplyKnife(const bw::Ref<bw::GameObject>& knife, int i) {
    bw::GameObject* fab = knife.Get();
    if (!fab) {
        bw::Log::Warning("menu: the knife template is gone; nothing applied");
        return;
    }
    if (bw::GameObject* launcherObj = FindOrWarn("Launcher", "the knife is not put into the launcher")) {
        // The launcher gets the template and not the preview, so the copy below can be stripped
        // and later destroyed without touching what is launched.
        if (auto* launcher = launcherObj->GetComponent<Launcher>()) launcher->LaunchFab = knife;
        else bw::Log::Warning("menu: \"Launcher\" has no Launcher; the knife is not put into it");
    }

    bw::GameObject* preview = E().Instantiate(*fab);
    preview->GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    preview->GetTransform().SetEulerAngles({0.0f, 0.0f, 90.0f});
    preview->Name = "UIKnife_" + std::to_string(i); // the step, not the position
    // These parts are removed from the copy alone; the template in the launcher keeps them.
    DestroyComponent<bw::TweenComponent>(*preview);
    DestroyComponent<Reparent>(*preview);
    // By its registered name: the menu needs nothing else of the physics module.
    if (bw::Component* collider = preview->GetComponentByTypeName("BoxCollider")) E().Destroy(collider);
    // Optional: without a "KnifeUI" the copy is made but not displayed.
    if (bw::GameObject* knifeUi = E().Find("KnifeUI")) {
        if (auto* view = knifeUi->GetComponent<bw::UiModelView>()) view->Show(preview);
        else bw::Log::Warning("menu: \"KnifeUI\" has no UiModelView; the knife preview is not shown");
    }
}

void MenuControls::ApplyTarget(const bw::Ref<bw::GameObject>& target, int p) {
    bw::GameObject* fab = target.Get();
    if (!fab) {
        bw::Log::Warning("menu: the target template is gone; nothing mounted");
        return;
    }
    bw::GameObject* wheel = FindOrWarn("Wheel", "no target is mounted");
    if (!wheel) return;
    bw::GameObject* copy = E().Instantiate(*fab, wheel); // keeps the template's local placement
    copy->SetActive(true);
    copy->Name = "Target_" + std::to_string(p);
    auto* exploder = wheel->GetComponent<Exploder>();
    // Searched on the mounted copy, so that the exploder is given the parts that stand in the
    // scene and not those of the template.
    bw::GameObject* fractured = ChildNamed(*copy, "Fractured");
    bw::GameObject* model = ChildNamed(*copy, "Model");
    if (!exploder) bw::Log::Warning("menu: \"Wheel\" has no Exploder; the target cannot burst");
    else if (!fractured || !model)
        bw::Log::Warning("menu: target \"" + fab->Name +
                         "\" lacks a child \"Fractured\" or \"Model\"; it cannot burst");
    else exploder->SetExploder(fractured, model);
    // Runs even when the target cannot burst, since the score depends on the copy's LeaderBoardId
    // alone.
    ShowBest(copy);
}

void MenuControls::ShowChoice(const char* label, const char* kind, const std::string& name) {
    bw::GameObject* shown = E().Find(label);
    auto* text = shown ? shown->GetComponent<bw::Text>() : nullptr;
    if (!text) return; // a menu without the row's label (test scenes)
    // Upper-cased byte by byte, so "Katana" looks up the message "KATANA". The cast matters
    // because toupper is undefined for negative values, which a plain char can hold.
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The kind and the item's name are messages of their own ("WHEEL", "KATANA").
    text->SetMessage("{0} \u00b7 {1}", {{kind, true}, {upper, true}});
}

void MenuControls::ShowBest(bw::GameObject* target) {
    auto* id = target ? target->GetComponentInChildren<LeaderBoardId>() : nullptr;
    // The leaderboards screen opens on this target's board.
    if (id)
        if (auto* games = E().Find<bw::GamesService>()) games->SetCurrentBoard(id->Id);
    bw::GameObject* shown = E().Find("MenuBestText");
    auto* text = shown ? shown->GetComponent<bw::Text>() : nullptr;
    if (!text) return; // a menu without the line (the overlay, test scenes)
    // Without an id or a score the line is emptied, so the best of the target shown before does
    // not stay on screen.
    const int best = id ? StoredSettings::GetLocalBest(id->Id) : 0;
    if (best > 0) text->SetMessage(N_("BEST {0}"), {std::to_string(best)});
    else text->SetText("");
}

void MenuControls::ShowRetryButtonOnLevelFail() {
    if (MainMenuActive) return;
    bw::GameObject* button = _freeContinueButton.Get();
    // While no continue has been used, the button hidden in OnCreate is shown again. Afterwards it
    // stays hidden and the rows below close up.
    if (!StartGame::Retryed) {
        if (button) button->SetActive(true);
        return;
    }
    if (button) CloseGapOf(*button);
}

// The card's rows below a hidden button move up into its place, so the card
// has no hole where the continue was.
void MenuControls::CloseGapOf(bw::GameObject& hidden) {
    auto* gone = hidden.GetComponent<bw::RectTransform>();
    bw::GameObject* parent = hidden.Parent();
    if (!gone || !parent) return;
    // Rows are compared by their anchor height, which grows upwards. With the hidden button at 0.6
    // and rows at 0.4 and 0.2, next becomes 0.4 and rise 0.2, so the rows end at 0.6 and 0.4.
    const float top = gone->AnchorMin().y;
    float next = -1.0f; // the highest row below it
    std::vector<bw::RectTransform*> below;
    for (int c = 0; c < parent->ChildCount(); ++c) {
        auto* r = parent->Child(c)->GetComponent<bw::RectTransform>();
        // A child counts as a row when its two vertical anchors are equal; one stretched between
        // two heights stays put, as does one level with the button or above it. Whether a child is
        // active is not asked.
        if (!r || parent->Child(c) == &hidden || r->AnchorMin().y != r->AnchorMax().y || r->AnchorMin().y >= top)
            continue;
        below.push_back(r);
        next = std::max(next, r->AnchorMin().y);
    }
    // Still -1 means that no row was found below, so there is nothing to move.
    if (next < 0) return;
    const float rise = top - next;
    for (bw::RectTransform* r : below) {
        // Both anchors rise by the same amount for each row, which keeps the rows' heights and the
        // gaps between them.
        r->SetAnchorMin(r->AnchorMin() + bw::Vec2(0.0f, rise));
        r->SetAnchorMax(r->AnchorMax() + bw::Vec2(0.0f, rise));
    }
}

void MenuControls::SetSounds() {
    bw::AudioMixer* mixer = MixerOf(_audio, Who);
    // MixerOf has already logged the reason when it returns null.
    if (mixer) ApplyStoredLevels(*mixer);
}

void MenuControls::HideHelpCanvas() {
    if (bw::Canvas* canvas = HelpCanvas.Get()) canvas->GetGameObject()->SetActive(false);
    else bw::Log::Warning("menu: no help canvas set; nothing to hide");
}

void MenuControls::PlayClick() {
    bw::AudioSource* audio = _audio.Get();
    if (!audio) {
        bw::Log::Warning("menu: no audio source on the object; no click");
        return;
    }
    // A missing clip is passed over in silence, unlike a missing audio source.
    if (ClickFx) audio->PlayOneShot(ClickFx);
}

void MenuControls::OpenScene(std::string name) {
    // Shared by all pending loads: if "b" is opened while "a" is still loading, both callbacks
    // look for "b", and "a" is not made active when it completes.
    _sceneToOpen = name;
    // The component may be gone before the load completes; the callback then falls back on the
    // scene name of the operation.
    bw::Ref<MenuControls> self(this);
    E().LoadScene(name, bw::LoadMode::Additive, [self](const bw::AsyncOperation& op) {
        // The name remembered at the moment of completion (the latest OpenScene).
        const std::string& which = self ? self->_sceneToOpen : op.SceneName;
        if (bw::Scene* scene = E().GetSceneByName(which)) E().SetActiveScene(scene);
    });
}

void MenuControls::PlayPressed() { StartGame::StartGaming(); }

void MenuControls::FreeRetryPressed() {
    StartGame::RestartGaming();
    // A step of 0 from the position loaded in OnStart removes what is left of the target and
    // mounts the same one again.
    ChangeTarget(0, 0);
}

void MenuControls::QuitPressed() { E().LoadScene("main", bw::LoadMode::Single); }

void MenuControls::ShowLeaderBoardPressed() {
    if (LeaderboardHandler* handler = GetLeaderBoardRef()) handler->ShowLeaderBoard();
    else bw::Log::Warning("menu: no LeaderboardHandler on a root object \"GameMan\" of \"main\"; no leaderboard");
}

void MenuControls::ShareGif() {
    bw::GifRecorder* recorder = E().Find<bw::GifRecorder>();
    if (!recorder) {
        bw::Log::Warning("menu: no GIF recorder is installed; nothing shared");
        return;
    }
    if (_shareState != ShareState::Idle) return; // being written, or this clip is saved already
    // Nothing waits for the file: the recorder writes it on its worker and the
    // card says where it went, or why it did not.
    _shareState = ShareState::Writing;
    // State, button and message are set before Share is called, so that even a callback that came
    // at once would have the last word on the card.
    SetShareButton(false);
    ShowShareMessage(N_("Saving..."));
    bw::Ref<MenuControls> self(this);
    recorder->Share([self](bw::Result<std::filesystem::path> r) {
        MenuControls* menu = self.Get();
        if (!menu) return; // the card went away before the file was written
        if (r) {
            // Final for this card: the button stays off and the check above turns further calls
            // away. A failure goes back to Idle and enables the button for another try.
            menu->_shareState = ShareState::Saved;
            menu->ShowShareMessage(N_("Saved to {0}"), {r.Value().filename().string()});
        } else {
            menu->_shareState = ShareState::Idle;
            menu->SetShareButton(true);
            menu->ShowShareMessage(N_("Could not save the GIF"));
        }
    });
}

void MenuControls::WatchPressed() {
    bw::ReplayViewer* viewer = E().Find<bw::ReplayViewer>();
    bw::ReplayRecorder* recorder = E().GetSystem<bw::ReplayRecorder>();
    const bw::Replay* run = recorder ? recorder->LastRun() : nullptr;
    // OnCreate decides on the button by the viewer and the recorder being there; whether a run has
    // been recorded is known only here.
    if (!viewer || !run) {
        bw::Log::Warning("game-over overlay: there is no replay of this run to watch");
        return;
    }
    viewer->Watch(*run);
}

void MenuControls::SetShareButton(bool interactable) {
    if (bw::GameObject* b = E().Find("ShareButton"))
        if (auto* button = b->GetComponent<bw::Button>()) button->Interactable = interactable;
}

void MenuControls::ShowShareMessage(const char* message, std::vector<bw::TextArg> args) {
    if (bw::GameObject* m = E().Find("ShareMessage"))
        if (auto* text = m->GetComponent<bw::Text>()) text->SetMessage(message, std::move(args));
}

LeaderboardHandler* MenuControls::GetLeaderBoardRef() {
    bw::Scene* main = E().GetSceneByName("main");
    if (!main) return nullptr;
    // Looks in "main" by name, as OpenScene may have made another scene the active one. The first
    // root called "GameMan" decides: if it lacks the handler the result is null and later roots
    // are not tried.
    for (bw::GameObject* root : main->GetRootObjects())
        if (root->Name == "GameMan") return root->GetComponent<LeaderboardHandler>();
    return nullptr;
}

} // namespace bladewheel
