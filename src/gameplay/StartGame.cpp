/*
 * Controls a run from the menu through play and failure to the game-over card, and keeps its
 * score. OnCreate resets the run and finds the in-run elements; StartGaming, QuitGaming and
 * RestartGaming then move Mode between Play and Paused. The state is static, so Launcher and
 * WheelHandler read Mode without a reference to this component. AddScore adds points and fills the
 * bonus slider at a hit, while MeterStep, run every frame, drains the slider or turns a full one
 * into a higher multiplier. The scheduler carries the delayed changes, so StartGaming and
 * QuitGaming return before their flow is finished.
 */
#include "gameplay/StartGame.h"

#include <stdexcept>

#include "gameplay/FrontendCalls.h"
#include "gameplay/Launcher.h"
#include "gameplay/WheelHandler.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Translation.h"
#include "platform/render/Animator.h"
#include "platform/schedule/Scheduler.h"
#include "platform/services/Analytics.h"
#include "platform/services/gif/GifRecorder.h"
#include "platform/tween/TweenComponent.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "services/LeaderBoardId.h"
#include "services/LeaderboardHandler.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

using bw::N_; // marks a text for the translation template

GameModeEnum StartGame::Mode = GameModeEnum::Menu;
int32_t StartGame::Score = 0;
bool StartGame::Retryed = false;
int32_t StartGame::Best = 0;
bool StartGame::NewBest = false;
int32_t StartGame::_multiplier = 1;
bw::Ref<bw::Animator> StartGame::CamAnim;
bw::Ref<bw::GameObject> StartGame::Wheel;
bw::Ref<bw::Text> StartGame::GameScore;
bw::Ref<bw::Text> StartGame::Motivation;
bw::Ref<bw::Text> StartGame::Multiplier;
bw::Ref<bw::Slider> StartGame::_bonusSlider;
bw::Ref<bw::GameObject> StartGame::_visibleOnPlay;
bw::Ref<bw::GameObject> StartGame::_playCam;
bw::Ref<bw::AudioSource> StartGame::_audio;
std::vector<std::string> StartGame::_motiTexts;

namespace {

bw::Engine& E() { return bw::Engine::Get(); }

// A named object the controller's set-up needs; its absence is the set-up's failure.
bw::GameObject& Require(const char* name) {
    bw::GameObject* o = E().Find(name);
    if (!o) throw std::runtime_error(std::string("object \"") + name + "\" not found");
    return *o;
}

// Throws like Require instead of returning null, so callers can use the result at once.
template <class T>
T& RequireOn(bw::GameObject& obj, const char* what) {
    T* c = obj.GetComponent<T>();
    if (!c) throw std::runtime_error("object \"" + obj.Name + "\" has no " + what);
    return *c;
}

FrontendCalls* Frontend() { return E().Find<FrontendCalls>(); }

// Takes the recorder's operation as a member pointer, so one null test serves starting the
// service, starting a recording and stopping it. Without a recorder in the engine nothing happens.
void Recorder(void (bw::GifRecorder::*op)()) {
    if (auto* r = E().Find<bw::GifRecorder>()) (r->*op)();
}

bw::Analytics* Events() { return E().Find<bw::Analytics>(); }

// The tween component of a named in-run element, restarted from its beginning.
void RestartTweens(bw::Component* c) {
    // Null is accepted, and so is an element without a tween component, so callers need not test
    // first.
    if (!c) return;
    if (auto* t = c->GetGameObject()->GetComponent<bw::TweenComponent>()) t->Restart();
}

const bw::Color BestColor{0.79f, 0.79f, 0.88f, 1.0f};    // as the card's captions
const bw::Color NewBestColor{0.96f, 0.77f, 0.26f, 1.0f}; // as the final score

} // namespace

bw::Slider* StartGame::BonusSlider() { return _bonusSlider.Get(); }

// OnCreate resets only part of this at a load of "main"; here Best, NewBest and the object
// references go as well. A new static member needs its line here too.
void StartGame::ResetStatics() {
    Mode = GameModeEnum::Menu;
    Score = 0;
    Retryed = false;
    Best = 0;
    NewBest = false;
    _multiplier = 1;
    CamAnim.Reset();
    Wheel.Reset();
    GameScore.Reset();
    Motivation.Reset();
    Multiplier.Reset();
    _bonusSlider.Reset();
    _visibleOnPlay.Reset();
    _playCam.Reset();
    _audio.Reset();
    _motiTexts.clear();
}

void StartGame::OnCreate() {
    // Before any text of the menu is laid out.
    if (FrontendCalls* f = Frontend()) f->ApplyLanguage();
    Retryed = false;
    _motiTexts.clear();
    _motiTexts = {N_("Nice"),        N_("Good job"),        N_("Wowzers"),       N_("Way to go"), N_("That was close"),
                  N_("Superb"),      N_("Amazing"),         N_("You can do it"), N_("Fantastic"), N_("You rock"),
                  N_("Such skillz"), N_("Keep 'em coming"), N_("Epic"),          N_("Great")};
    Mode = GameModeEnum::Menu;
    Score = 0;
    _multiplier = 1;
    // The menu is added only when a single scene is loaded; with a second one already there,
    // nothing is loaded or held.
    if (E().SceneCount() == 1) {
        E().LoadScene("menu", bw::LoadMode::Additive);
        // The window keeps its last picture until the menu has built itself
        // (MenuControls releases it at its start): no bare wheel, no empty preview.
        E().HoldPicture(MenuHoldFrames);
    }

    // The texts and the slider are looked up before "VisibleOnPlay" is hidden:
    // lookups by name find active objects only.
    try {
        GameScore = &RequireOn<bw::Text>(Require("ScoreGamePlay"), "text");
        Motivation = &RequireOn<bw::Text>(Require("MotivationText"), "text");
        Multiplier = &RequireOn<bw::Text>(Require("MultiplierText"), "text");
        GameScore->SetText("0");
        GameScore->GetGameObject()->SetActive(false);
        _visibleOnPlay = &Require("VisibleOnPlay");
        _bonusSlider = &RequireOn<bw::Slider>(Require("BonusSlider"), "slider");
        _bonusSlider->SetValue(0);
        _visibleOnPlay->SetActive(false);
        _playCam = &Require("cmPlayCam");
        _audio = &RequireOn<bw::AudioSource>(*GetGameObject(), "audio source");
    } catch (const std::exception& e) {
        // The first missing object ends the set-up at that point: the look-ups after it are
        // skipped, and the game goes on with a line in the log.
        bw::Log::Info(std::string("Start init failed: ") + e.what());
    }
}

void StartGame::OnStart() {
    Recorder(&bw::GifRecorder::StartService);
    if (FrontendCalls* f = Frontend()) f->MenuMusic();
    bw::Time& t = E().GetTime();
    // The target is 20 frames a second in the menu, 60 in play (ChangeToPlay, RestartGaming) and
    // 30 after a failure (QuitGaming).
    t.TargetFrameRate = 20;
    bw::GameObject* cam = E().Find("CamMan");
    CamAnim = cam ? cam->GetComponent<bw::Animator>() : nullptr;
    Wheel = E().Find("Wheel");
    // The time settings live in the engine, not in the scene, so they are put back here in case
    // the last run was left in slow motion.
    t.TimeScale = 1;
    t.FixedDeltaTime = 0.02f;
    _playCam = E().Find("cmPlayCam");
    if (StoredSettings::FirstRun())
        if (bw::Analytics* a = Events()) a->FirstInteraction();
}

void StartGame::StartGaming() { ChangeToPlay(); }

void StartGame::ChangeToPlay() {
    if (FrontendCalls* f = Frontend()) f->RunMusic();
    Launcher* launcher = Require("Launcher").GetComponent<Launcher>();
    // The pool is set up from the launcher's current template before InstantiateNext takes a knife
    // from it further down.
    launcher->Pool.Setup(launcher->LaunchFab);
    if (bw::Analytics* a = Events()) a->LevelStart("game");
    if (E().IsSceneLoaded("menu")) E().UnloadScene("menu");
    E().GetTime().TargetFrameRate = 60;
    CamAnim->SetTrigger("playcam");
    Wheel->GetComponent<WheelHandler>()->StartWheel();
    GameScore->GetGameObject()->SetActive(true);
    launcher->InstantiateNext();
    // For these 0.9 s Mode is not yet Play: the launcher ignores touches, the wheel turns without
    // counting towards a speed-up, and AddScore does nothing.
    bw::Scheduler::Of(E()).After(nullptr, 0.9f, bw::Segment::GameTime, [] {
        Mode = GameModeEnum::Play;
        if (bw::GameObject* v = _visibleOnPlay.Get()) v->SetActive(true);
        Recorder(&bw::GifRecorder::StartRecording);
    });
}

void StartGame::QuitGaming() {
    // This method is static but BreakClip belongs to the component, so the instance is looked up
    // through its object.
    bw::GameObject& gameMan = Require("GameMan");
    StartGame& self = RequireOn<StartGame>(gameMan, "StartGame");
    if (self.BreakClip) _audio->PlayOneShot(self.BreakClip);
    // Paused is what RunFailed reports. It stops throwing, scoring and the meter at once, half a
    // second before ChangeToGameOver runs.
    Mode = GameModeEnum::Paused;
    E().GetTime().TargetFrameRate = 30;
    _playCam = E().Find("cmPlayCam");
    RestartTweens(_playCam->GetComponent<bw::TweenComponent>());
    if (FrontendCalls* f = Frontend()) f->GameOverMusic();
    bw::Scheduler::Of(E()).After(nullptr, 0.5f, bw::Segment::GameTime, [] { ChangeToGameOver(); });
}

void StartGame::ChangeToGameOver() {
    Recorder(&bw::GifRecorder::StopRecording);
    if (bw::Analytics* a = Events()) a->LevelComplete("game");
    std::string board;
    if (LeaderBoardId* id = Wheel->GetComponentInChildren<LeaderBoardId>()) board = id->Id;
    Require("GameMan").GetComponent<LeaderboardHandler>()->SubmitScore(Score, board);
    // Every finished run counts on this device, whether the games service took it or not.
    NewBest = Score > 0 && StoredSettings::RaiseLocalBest(board, Score);
    // Read after RaiseLocalBest, so a best set by this run is included. With Score 0 the test
    // above stops before RaiseLocalBest and NewBest is false.
    Best = StoredSettings::GetLocalBest(board);
    CamAnim->SetTrigger("endcam");
    // The card's texts exist only once this scene is loaded, so the callback fills them in. Score,
    // Best and NewBest, which it reads, are already set by then.
    E().LoadScene("gameover", bw::LoadMode::Additive, &GameOverSceneLoaded);
    _visibleOnPlay->SetActive(false);
    _audio->Play();
}

void StartGame::GameOverSceneLoaded(const bw::AsyncOperation&) {
    bw::GameObject& final = Require("GameScoreFinal");
    RequireOn<bw::Text>(final, "text").SetText(std::to_string(Score));
    if (bw::GameObject* best = E().Find("GameBestText"))
        if (auto* text = best->GetComponent<bw::Text>()) {
            // The new-best caption carries no number; otherwise the stored best fills the
            // placeholder, so a Best of 42 reads "BEST 42" before translation.
            if (NewBest) text->SetMessage(N_("NEW BEST"));
            else text->SetMessage(N_("BEST {0}"), {std::to_string(Best)});
            text->Color = NewBest ? NewBestColor : BestColor;
            if (NewBest) RestartTweens(text);
        }
}

// Continues the failed run: Score is kept while the multiplier starts again at 1, and Retryed
// records that the continue is used. A run stopped at 12 points goes to 13 with its next knife.
void StartGame::RestartGaming() {
    if (FrontendCalls* f = Frontend()) f->RunMusic();
    if (bw::Scene* main = E().GetSceneByName("main"))
        for (bw::GameObject* root : main->GetRootObjects())
            if (root->Name == "Fractured") {
                E().Destroy(root);
                break;
            }
    _audio->Stop();
    Retryed = true;
    _visibleOnPlay->SetActive(true);
    // The old knives go first; the delayed call below sets the pool up again before it takes a new
    // one.
    for (bw::GameObject* knife : E().FindAllWithTag("Knife")) E().Destroy(knife);
    Mode = GameModeEnum::Play;
    if (E().IsSceneLoaded("gameover")) E().UnloadScene("gameover");
    E().GetTime().TargetFrameRate = 60;
    _multiplier = 1;
    CamAnim->SetTrigger("playcam");
    GameScore->GetGameObject()->SetActive(true);
    // The launcher owns the refill: a reload of "main" inside the delay takes
    // the launcher away, and the call with it.
    bw::Ref<Launcher> launcher = Require("Launcher").GetComponent<Launcher>();
    bw::Scheduler::Of(E()).After(launcher.Get(), 0.5f, bw::Segment::GameTime, [launcher] {
        launcher->Pool.Setup(launcher->LaunchFab);
        launcher->InstantiateNext();
        Recorder(&bw::GifRecorder::StartRecording);
    });
}

void StartGame::OnUpdate() {
    bw::Input& input = E().GetInput();
    // The back key acts once, on the frame it goes down, and then reads as up
    // until it is released: the reload of "main" takes two frames, and the
    // fresh controller must not take the same press for a quit.
    if (input.GetKeyDown(bw::Key::Escape)) {
        input.ConsumeKey(bw::Key::Escape);
        // One press does one thing: it closes a popup, leaves a live run for a fresh "main", or
        // quits. Modes other than Play, the game-over phase included, take the quit.
        if (FrontendCalls* f = Frontend(); f && f->CloseTopmostPopup()) {
            // a popup over the menu closes, nothing else
        } else if (Mode == GameModeEnum::Play) {
            if (bw::Analytics* a = Events()) a->LevelQuit("game");
            E().LoadScene("main", bw::LoadMode::Single);
        } else {
            E().Quit();
        }
    }
    MeterStep();
}

// Scoring

void StartGame::AddScore() {
    // A hit that lands after the failure, or before play has begun, scores nothing.
    if (Mode != GameModeEnum::Play) return;
    // The slider is only filled here and the multiplier rises in MeterStep, so the hit that fills
    // it still scores at the old rate. With multiplier 3, a score of 12 becomes 15 and a slider at
    // 0.45 goes to 0.55.
    _bonusSlider->SetValue(_bonusSlider->Value() + 0.1f);
    Score = Score + _multiplier;
    GameScore->SetText(std::to_string(Score));
    RestartTweens(GameScore.Get());
    std::string text = GetMoti();
    if (!text.empty()) {
        Motivation->SetMessage(text);
        bw::TweenPlayer::Of(E()).RestartById("motivation");
    }
}

std::string StartGame::GetMoti() {
    // For a value spread evenly from 0 to 1, about three hits in ten pass. The empty string tells
    // AddScore to leave the shown text alone.
    if (!(E().GetRandom().Value() > 0.7f)) return "";
    int i = E().GetRandom().Range(int(_motiTexts.size()));
    return _motiTexts[size_t(i)];
}

void StartGame::MeterStep() {
    if (Mode != GameModeEnum::Play) return;
    float v = _bonusSlider->Value();
    if (v >= 1.0f) {
        _multiplier = _multiplier + 1;
        Multiplier->SetText(std::to_string(_multiplier) + "x");
        RestartTweens(Multiplier.Get());
        // The slider starts again from empty; a surplus above 1 is not carried over.
        _bonusSlider->SetValue(0.0f);
        RestartTweens(_bonusSlider.Get());
    } else if (v > 0.0f) {
        float dt = E().GetTime().DeltaTime;
        // The drain per second grows with the multiplier: 0.07 at 1 and 0.10 at 4, so the 0.1 from
        // one hit lasts about 1.4 s at first and 1 s later. Multiplying by dt makes this
        // independent of the frame rate.
        float drained = v - dt * (float(_multiplier) / 100.0f + 0.06f);
        // The last step would go below 0; clamped to 0, the slider then rests until the next hit,
        // as neither branch applies.
        _bonusSlider->SetValue(std::clamp(drained, 0.0f, 1.0f));
    }
}

} // namespace bladewheel
