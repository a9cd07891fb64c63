// The content contract: the real scenes and templates of the build carry every
// object, tag, component, child and binding the game's code looks up, and load
// without a warning. A renamed object or a dropped component in the content
// data fails here, by name, instead of as a silent no-op in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/ColorSchemeScriptable.h"
#include "frontend/MenuControls.h"
#include "frontend/MusicManager.h"
#include "frontend/PopupMenuScripts.h"
#include "gameplay/ContentRules.h"
#include "gameplay/ExplodeOnContact.h"
#include "gameplay/Exploder.h"
#include "gameplay/HitRegister.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "gameplay/SlowdownEffect.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMatrix.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TweenComponent.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModelView.h"
#include "platform/ui/UiTree.h"
#include "services/LeaderBoardId.h"
#include "services/LeaderboardHandler.h"
#include "support/ColourVision.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

using namespace bladewheel;

// Lookups over the loaded scenes and the template folders, shared by the tests below.
class Contract : public GameFixture {
protected:
    // Loads "main" as the game does and waits for the menu it brings.
    void LoadMain() {
        Game();
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu") && E().Find("MenuMan"); }, 30));
        Step(2);
    }
    // An object of a loaded scene by name, active or not.
    GameObject* Any(const std::string& name) {
        GameObject* found = nullptr;
        // The closing false takes inactive objects into the walk. A hit does not end the walk; the
        // check on found keeps the first match, so a later object of the same name never replaces
        // it.
        E().ForEachObject(
            [&](GameObject& o) {
                if (!found && o.Name == name) found = &o;
            },
            false);
        return found;
    }
    // Null stands for two failures, no object of that name and an object without the component, so
    // one EXPECT_TRUE on the result covers both.
    template <class T>
    T* On(const std::string& name) {
        GameObject* o = Any(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Looks at direct children only; a grandchild of that name is not found.
    static GameObject* ChildNamed(GameObject* o, const std::string& name) {
        for (int i = 0; i < o->ChildCount(); ++i)
            if (o->Child(i)->Name == name) return o->Child(i);
        return nullptr;
    }
    static std::string Output(const AudioSource* s) { return s->Output; }
    template <class T>
    std::vector<std::shared_ptr<T>> All(const char* folder) {
        // A folder that fails to load is reported with its path and error, then handed back as an
        // empty list. The caller needs no error path of its own, and its minimum count fails as
        // well.
        auto r = Game().GetAssets().LoadAll<T>(folder);
        EXPECT_TRUE(r.Ok()) << folder << ": " << (r.Ok() ? "" : r.GetError().Message);
        return r.Ok() ? r.Value() : std::vector<std::shared_ptr<T>>{};
    }
    // Every component and child of a template object, found anywhere below it.
    template <class T>
    static void Below(GameObject* o, const std::function<void(GameObject&, T&)>& fn) {
        // The object itself is visited before its children, so a component on the template's root
        // counts too.
        for (T* c : o->GetComponents<T>()) fn(*o, *c);
        for (int i = 0; i < o->ChildCount(); ++i) Below<T>(o->Child(i), fn);
    }
};

TEST_F(Contract, MainHoldsTheObjectsTheGameFindsByName) {
    LoadMain();
    EXPECT_EQ(Problems(), 0) << "main and menu load with every binding resolved";

    auto* start = On<StartGame>("GameMan");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->BreakClip);
    EXPECT_TRUE(On<LeaderboardHandler>("GameMan"));
    auto* gameAudio = On<AudioSource>("GameMan");
    ASSERT_NE(gameAudio, nullptr);
    EXPECT_TRUE(gameAudio->Clip);
    EXPECT_EQ(Output(gameAudio), "SFX");

    EXPECT_TRUE(On<MusicManager>("MusicMan"));
    auto* music = On<AudioSource>("MusicMan");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->Clip);
    EXPECT_TRUE(music->Loop);
    EXPECT_TRUE(music->PlayOnCreate);
    EXPECT_EQ(Output(music), "Music");

    auto* anim = On<Animator>("CamMan");
    ASSERT_NE(anim, nullptr);
    std::set<std::string> triggers, states;
    for (const auto& t : anim->Transitions) triggers.insert(t.Trigger);
    for (const auto& s : anim->States) states.insert(s.Name);
    for (const char* t : {"playcam", "endcam"}) EXPECT_TRUE(triggers.count(t)) << t;
    // Every To must match a declared state. Renaming a state but not the transition that leads to
    // it fails here, with the old name in the message.
    for (const auto& t : anim->Transitions) EXPECT_TRUE(states.count(t.To)) << "transition to unknown state " << t.To;
    EXPECT_TRUE(On<TweenComponent>("cmPlayCam"));

    for (const char* c : {"Wheel", "Launcher"}) EXPECT_NE(Any(c), nullptr) << c;
    EXPECT_TRUE(On<WheelHandler>("Wheel"));
    EXPECT_TRUE(On<Exploder>("Wheel"));
    EXPECT_TRUE(On<SlowdownEffect>("Wheel"));
    EXPECT_TRUE(On<MeshRenderer>("Wheel"));
    EXPECT_TRUE(On<Launcher>("Launcher"));
    auto* launcherAudio = On<AudioSource>("Launcher");
    ASSERT_NE(launcherAudio, nullptr);
    EXPECT_EQ(Output(launcherAudio), "SFX");

    for (const char* t : {"ScoreGamePlay", "MotivationText", "MultiplierText"}) {
        EXPECT_TRUE(On<Text>(t)) << t;
        EXPECT_TRUE(On<TweenComponent>(t)) << t;
    }
    EXPECT_TRUE(On<Slider>("BonusSlider"));
    EXPECT_TRUE(On<TweenComponent>("BonusSlider"));
    EXPECT_NE(Any("VisibleOnPlay"), nullptr);
}

// The schemes marked colour-blind safe keep their three colours apart for
// viewers with each of the three dichromacies; enough of them for variety.
TEST_F(Contract, SchemesMarkedColourBlindSafeStayApartUnderEveryDeficiency) {
    LoadMain();
    auto* menu = On<MenuControls>("MenuMan");
    ASSERT_NE(menu, nullptr);
    int safe = 0;
    for (const auto& s : menu->ColorSchemes) {
        if (!s->ColorBlindSafe) continue;
        ++safe;
        SCOPED_TRACE(s->Name);
        const Color c[3] = {s->ColorR, s->ColorG, s->ColorB};
        // Three colours give the pairs 0-1, 0-2 and 1-2, each measured under every deficiency.
        // With three deficiencies that makes nine comparisons for one scheme.
        for (Deficiency d : AllDeficiencies)
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b) {
                    // The components are converted to linear light before the simulation, and both
                    // colours pass through the same deficiency before they are compared. Alpha is
                    // dropped.
                    const Rgb x = Simulate(ToLinear(Rgb{c[a].r, c[a].g, c[a].b}), d);
                    const Rgb y = Simulate(ToLinear(Rgb{c[b].r, c[b].g, c[b].b}), d);
                    EXPECT_GE(DeltaE(x, y), SafeSeparation) << Name(d) << ", colours " << a << " and " << b;
                }
    }
    // Without a minimum the loop would also pass when no scheme is marked at all.
    EXPECT_GE(safe, 4);
}

// At the largest text size, on the smallest phone layout (540 x 960), every
// text of every screen still fits its box and every box stays on screen.
TEST_F(Contract, EveryScreenFitsAt540By960WithTheLargestText) {
    LoadMain();
    E().GetAccessibility().TextScale = 1.5f;
    // The empty name stands for the menu with nothing loaded over it. Each other screen is loaded
    // over the menu, measured and unloaded before the next, so popups are not measured on top of
    // one another.
    for (const char* popup : {"", "settings", "moresettings", "notice", "gameover"}) {
        SCOPED_TRACE(*popup ? popup : "menu");
        if (*popup) {
            ASSERT_TRUE(Load(popup, LoadMode::Additive));
            Step(2);
        }
        UiTree tree;
        tree.Build(E(), {540, 960});
        int texts = 0;
        for (const UiCanvasSnapshot& c : tree.Canvases()) {
            // Canvases in another render mode are not held against the phone's edges. They are
            // skipped whole, so their texts are not counted either.
            if (c.Root->RenderMode != CanvasRenderMode::Screen) continue;
            for (const UiElement& el : c.Elements) {
                auto* text = el.Object->GetComponent<Text>();
                if (!text || text->GetText().empty()) continue;
                ++texts;
                // Two separate checks follow. The text is laid out for its own box and must fit
                // it; then the box is carried through ToCanvas and multiplied by the canvas scale,
                // which gives pixels on the phone.
                const Vec2 box = el.Place.Rect.Size();
                EXPECT_TRUE(text->Layout(box).Fits(box)) << el.Object->Name << " overflows its box";
                const UiRect onScreen = Bounds(el.Place.ToCanvas, el.Place.Rect);
                // Half a pixel of rounding is allowed at each edge. With a scale of 0.5, a right
                // edge at canvas x 1080 lands on 540 and passes, while 1082 lands on 541 and fails
                // against 540.5.
                EXPECT_GE(onScreen.Min.x * c.Scale, -0.5f) << el.Object->Name;
                EXPECT_GE(onScreen.Min.y * c.Scale, -0.5f) << el.Object->Name;
                EXPECT_LE(onScreen.Max.x * c.Scale, 540.5f) << el.Object->Name;
                EXPECT_LE(onScreen.Max.y * c.Scale, 960.5f) << el.Object->Name;
            }
        }
        // At least four texts must have been measured; a screen that came up empty would otherwise
        // pass the checks above.
        EXPECT_GT(texts, 3);
        if (*popup) {
            E().UnloadScene(popup);
            Step(2);
        }
    }
    E().GetAccessibility().TextScale = 1.0f;
}

TEST_F(Contract, TheMenuCarriesItsControlsSchemesHelpAndPreview) {
    LoadMain();
    auto* menu = On<MenuControls>("MenuMan");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->MainMenuActive);
    EXPECT_GE(menu->ColorSchemes.size(), 8u);
    std::set<std::string> schemes;
    for (const auto& s : menu->ColorSchemes) {
        ASSERT_TRUE(s);
        schemes.insert(s->Name);
    }
    // The set drops repeats, so the sizes match only when no two schemes share a name: eight
    // schemes with one name used twice leave seven.
    EXPECT_EQ(schemes.size(), menu->ColorSchemes.size()) << "every scheme differs";
    ASSERT_TRUE(menu->HelpCanvas);
    EXPECT_TRUE(menu->HelpCanvas->GetGameObject()->GetComponent<TweenComponent>());
    EXPECT_TRUE(menu->ClickFx);
    EXPECT_EQ(Output(On<AudioSource>("MenuMan")), "UI");
    EXPECT_TRUE(On<UiModelView>("KnifeUI"));
    EXPECT_NE(Any("PlayButton"), nullptr);
}

TEST_F(Contract, TheGameOverOverlayCarriesScoreContinueAndQuit) {
    LoadMain();
    ASSERT_TRUE(Load("gameover", LoadMode::Additive));
    Step(2);
    EXPECT_EQ(Problems(), 0);
    auto* overlay = On<MenuControls>("OverlayMan");
    ASSERT_NE(overlay, nullptr);
    // The overlay runs the same MenuControls as the menu. This flag tells them apart: off here, on
    // in the menu scene.
    EXPECT_FALSE(overlay->MainMenuActive);
    EXPECT_GE(overlay->ColorSchemes.size(), 1u);
    EXPECT_EQ(Output(On<AudioSource>("OverlayMan")), "UI");
    EXPECT_TRUE(On<Text>("GameScoreFinal"));
    for (const char* b : {"FreeContinueButton", "QuitButton"}) EXPECT_NE(Any(b), nullptr) << b;
}

// What one popup scene has to hold: the Mode of its PopupMenuScripts, and the names of objects
// that must exist, active or not.
struct PopupCase {
    const char* Scene;
    int Mode;
    std::vector<const char*> Objects;
};

TEST_F(Contract, PopupsCarryTheirModeAndMarkers) {
    const PopupCase cases[] = {{"settings", PopupMenuScripts::SettingsMode, {"SoundDisabled", "MusicDisabled"}},
                               {"notice", PopupMenuScripts::NoticeMode, {"NoGiftsText"}},
                               // the second settings page: closed and backed out of as a popup, no content of its own
                               {"moresettings",
                                0,
                                {"MotionValue", "ContrastValue", "ColoursValue", "TextSizeValue", "OneSwitchValue",
                                 "ThrowKeyValue", "BackKeyValue"}}};
    LoadMain();
    // One popup at a time, because each scene brings a PopupMan of its own: with two loaded, the
    // lookup would return the first one found and could check the wrong scene. The steps after
    // UnloadScene let the old one go.
    for (const PopupCase& c : cases) {
        SCOPED_TRACE(c.Scene);
        ASSERT_TRUE(Load(c.Scene, LoadMode::Additive));
        Step(2);
        EXPECT_EQ(Problems(), 0);
        auto* popup = On<PopupMenuScripts>("PopupMan");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Mode, c.Mode);
        EXPECT_EQ(Output(On<AudioSource>("PopupMan")), "UI");
        for (const char* o : c.Objects) EXPECT_NE(Any(o), nullptr) << o;
        E().UnloadScene(c.Scene);
        Step(2);
    }
}

// A source that plays by itself sounds at every load of its scene: only the
// looping music may. Jingles, clicks and hits are started by the game.
TEST_F(Contract, OnlyTheMusicPlaysByItself) {
    Game();
    for (const char* scene : {"splash", "main", "menu", "gameover", "settings", "moresettings", "notice"}) {
        SCOPED_TRACE(scene);
        // Splash replaces what is loaded and the other six join it, so the single walk below sees
        // the sources of all seven scenes. The std::string makes the comparison one of text and
        // not of pointers.
        ASSERT_TRUE(Load(scene, scene == std::string("splash") ? LoadMode::Single : LoadMode::Additive));
    }
    int music = 0;
    E().ForEachObject(
        [&](GameObject& o) {
            for (AudioSource* s : o.GetComponents<AudioSource>()) {
                if (!s->Clip || !s->PlayOnCreate) continue;
                EXPECT_EQ(Output(s), "Music") << o.Name << " plays its clip at every load of its scene";
                EXPECT_TRUE(s->Loop) << o.Name;
                ++music;
            }
        },
        false);
    // The walk accepts any number of looping sources on the Music output; the count is what
    // catches a second one, or none.
    EXPECT_EQ(music, 1) << "the music on \"MusicMan\"";
}

TEST_F(Contract, TheSplashBurstsOnContactAndHandsOverToMain) {
    Game();
    ASSERT_TRUE(Load("splash", LoadMode::Single));
    int exploders = 0;
    E().ForEachObject([&](GameObject& o) { exploders += o.GetComponent<ExplodeOnContact>() != nullptr; }, false);
    EXPECT_EQ(exploders, 1);
    EXPECT_EQ(Problems(), 0);
    EXPECT_TRUE(StepUntil([&] { return E().IsSceneLoaded("main"); }, 400)) << "main follows after 2.5 s";
}

// The rules themselves live with the game (gameplay/ContentRules), which checks every
// item as the catalogue loads; here they run over the shipped content, with the
// counts and uniqueness the content itself promises.
TEST_F(Contract, EveryKnifeTemplateCarriesItsThrowStickAndHitParts) {
    auto knives = All<Template>("resources/Knives");
    EXPECT_GE(knives.size(), 6u);
    LayerMatrix layers = LayerMatrix::Load(E().GetAssets(), E().LayerNames()).Value();
    for (const auto& t : knives) {
        GameObject* root = t->Root.get();
        SCOPED_TRACE(root->Name);
        // An empty string means that no rule is broken; otherwise the failed comparison prints the
        // text that was returned.
        EXPECT_EQ(KnifeRuleBreach(*root, E().LayerNames(), layers), "");
        int hitParts = 0;
        Below<HitRegister>(root, [&](GameObject& part, HitRegister&) {
            ++hitParts;
            // An ASSERT in this lambda ends only the current part's checks; the walk then goes on
            // to the next HitRegister.
            auto* trigger = part.GetComponent<BoxCollider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->IsTrigger);
            EXPECT_TRUE(part.GetComponent<RigidBody>());
            // In flight it meets stuck knives only; once stuck, flying knives only.
            const int stuck = E().LayerIndex(Reparent::StuckLayer);
            ASSERT_GE(stuck, 0) << "physics.json names the stuck knives' layer";
            EXPECT_NE(part.Layer, stuck);
            // The matrix is read in both directions over all layers. With six layers, the hit part
            // on 3 and stuck knives on 4, just Touch(3, 4) and Touch(4, 3) may be true and the
            // other ten answers must be false. The rule needs two different layers, hence the
            // check before it.
            for (int other = 0; other < int(E().LayerNames().size()); ++other) {
                SCOPED_TRACE(E().LayerNames()[other]);
                EXPECT_EQ(layers.Touch(part.Layer, other), other == stuck);
                EXPECT_EQ(layers.Touch(stuck, other), other == part.Layer);
            }
        });
        // The checks on each part would also pass for a template with no hit part, so the count is
        // tested on its own.
        EXPECT_EQ(hitParts, 1);
    }
    EXPECT_EQ(Problems(), 0) << "the knife templates load with every binding resolved";
}

TEST_F(Contract, EveryTargetTemplateBurstsIntoPiecesAndHasItsOwnBoard) {
    auto targets = All<Template>("resources/Targets");
    EXPECT_GE(targets.size(), 6u);
    std::set<std::string> ids;
    for (const auto& t : targets) {
        GameObject* root = t->Root.get();
        SCOPED_TRACE(root->Name);
        EXPECT_EQ(TargetRuleBreach(*root, E().LayerNames()), "");
        auto* id = root->GetComponent<LeaderBoardId>();
        ASSERT_NE(id, nullptr);
        // insert gives false in second when the id is already in the set, so the trace names the
        // later of the two targets that share it.
        EXPECT_TRUE(ids.insert(id->Id).second) << "board id " << id->Id << " is used twice";
        // Sought among the root's direct children. Its own children are the pieces, and 8 to 16 of
        // them are accepted.
        GameObject* fractured = ChildNamed(root, "Fractured");
        ASSERT_NE(fractured, nullptr);
        EXPECT_GE(fractured->ChildCount(), 8);
        EXPECT_LE(fractured->ChildCount(), 16);
    }
    EXPECT_EQ(Problems(), 0) << "the target templates load without a warning";
}

TEST_F(Contract, WheelMaterialsTakeTheSchemeColours) {
    auto materials = All<Material>("resources/WheelMaterials");
    EXPECT_GE(materials.size(), 4u);
    for (const auto& m : materials) EXPECT_EQ(WheelMaterialRuleBreach(*m), "") << m->Name;
    EXPECT_EQ(Problems(), 0);
}

} // namespace
} // namespace bw::testing
