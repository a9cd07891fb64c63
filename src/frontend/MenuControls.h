// MenuControls: the main menu (MainMenuActive true, scene "menu") and the
// game-over overlay (false, scene "gameover") in one component.
// The menu flips through the catalogue's wheel skins, knives and targets with
// three carousels; each choice is applied at once to the live objects of
// "main" (the wheel's material, the launcher's knife template and a preview
// copy, a target copy mounted under "Wheel"), and saved. Past the last item a
// carousel lands on the first, before the first on the last, whatever the
// step. The overlay offers the one continue of a run. Both apply the stored
// sound and music switches to the mixer and carry the buttons' handlers
// (start a run, continue, quit to the menu, leaderboard, GIF share, popups).
// The scenes own every object referred to here; this component owns none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Translation.h"
#include "platform/ui/Text.h"

namespace bw {
class AudioClip;
class AudioSource;
class Canvas;
class Material;
} // namespace bw

namespace bladewheel {

class ColorSchemeScriptable;
class LeaderboardHandler;

class MenuControls : public bw::Component {
public:
    bool MainMenuActive = true; // true: the main menu; false: the game-over overlay
    std::vector<std::shared_ptr<ColorSchemeScriptable>> ColorSchemes; // drawn for the wheel material; at least one
    bw::Ref<bw::Canvas> HelpCanvas;         // the help canvas; its object carries a tween component
    std::shared_ptr<bw::AudioClip> ClickFx; // the click sound

    // Carousel steps: by i items from the shown one, or, when toKey >= 1, to the
    // item with catalogue index toKey (the last item when there is none).
    void ChangeWheelMaterial(int i, int toKey);
    void ChangeKnife(int i, int toKey);
    void ChangeTarget(int i, int toKey);
    // Button handlers for the carousels: a step of i items.
    void WheelChangePressed(int i) { ChangeWheelMaterial(i, 0); }
    void KnifeChangePressed(int i) { ChangeKnife(i, 0); }
    void TargetChangePressed(int i) { ChangeTarget(i, 0); }

    // Overlay: shows the continue button while the run has not continued.
    void ShowRetryButtonOnLevelFail();
    // Applies the stored sound and music switches to the mixer ("Volume", "MusicVolume").
    void SetSounds();
    // Loads a scene additively; once loaded it becomes the active scene.
    void OpenScene(std::string name);
    void PlayPressed();
    // The continue: the run goes on and a fresh copy of the target is mounted.
    void FreeRetryPressed();
    // Back to the menu: "main" is loaded again in single mode.
    void QuitPressed();
    void ShowLeaderBoardPressed();
    // Hands the run's recording to the GIF recorder; the player is told where the file went.
    void ShareGif();
    // The game-over card's WATCH: shows the replay of the run that just ended.
    void WatchPressed();
    void HideHelpCanvas();
    // Plays ClickFx once; clicks may overlap.
    void PlayClick();
    // The LeaderboardHandler of the root object "GameMan" of "main", or null.
    static LeaderboardHandler* GetLeaderBoardRef();

    void OnCreate() override;
    void OnStart() override;

    // Positions of the shown items (tests and tools).
    int32_t CurrentKnife() const { return _currentKnife; }
    int32_t CurrentWheelMaterial() const { return _currentWheelMaterial; }
    int32_t CurrentTarget() const { return _currentTarget; }

private:
    int32_t _currentKnife = 0;
    int32_t _currentWheelMaterial = 0;
    int32_t _currentTarget = 0;
    bw::Ref<bw::GameObject> _freeContinueButton;
    bw::Ref<bw::AudioSource> _audio;
    std::string _sceneToOpen; // the scene OpenScene makes active once it has loaded
    enum class ShareState { Idle, Writing, Saved };
    ShareState _shareState = ShareState::Idle; // of this card's clip

    // The shared carousel step: shows the help for a step among at most one
    // item, picks and normalises the position and stores it in field; -1 (field
    // unchanged) when the catalogue has no item of the kind.
    template <class Item>
    int StepPosition(int32_t& field, const std::map<int, Item>& items, int i, int toKey, const char* kind);
    void ShowHelp();
    void ApplyWheelMaterial(const std::shared_ptr<bw::Material>& material);
    void ApplyKnife(const bw::Ref<bw::GameObject>& knife, int i);
    void ApplyTarget(const bw::Ref<bw::GameObject>& target, int p);
    // The local best of the mounted target's board, under the menu's title ("BEST 86"; empty before any).
    void ShowBest(bw::GameObject* target);
    // A carousel row's label: its kind and the chosen item ("TARGET · CAT").
    void ShowChoice(const char* label, const char* kind, const std::string& name);
    void CloseGapOf(bw::GameObject& hidden);
    // The card's share button and the line under it ("Saved to bladewheel-....gif").
    void SetShareButton(bool interactable);
    void ShowShareMessage(const char* message, std::vector<bw::TextArg> args = {});
};

} // namespace bladewheel

namespace bw {

// The menu's colour schemes: at least one when given, and no empty entry, as
// the menu draws one of them for every wheel skin it shows.
template <>
struct FieldTraits<std::vector<std::shared_ptr<bladewheel::ColorSchemeScriptable>>> {
    static void Read(const Json& j, std::vector<std::shared_ptr<bladewheel::ColorSchemeScriptable>>& v,
                     LoadContext& ctx);
    static void Remap(std::vector<std::shared_ptr<bladewheel::ColorSchemeScriptable>>&, const Remapper&) {}
};

} // namespace bw
