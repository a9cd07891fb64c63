// The menu's carousels and what each choice is applied to: normalisation past
// either end (not modular), stored selections brought back into range, choice
// by catalogue key, the help for a lone item, the wheel's colour scheme drawn
// from the engine's generator onto the shared material, the knife preview and
// the launcher's template, the target mounted on the wheel and armed, and the
// sound levels applied at start on both screens.
#include <gtest/gtest.h>

#include <set>

#include <climits>
#include <functional>

#include "content/AssetManager.h"
#include "content/ColorSchemeScriptable.h"
#include "frontend/MenuControls.h"
#include "frontend/MenuSupport.h"
#include "gameplay/Exploder.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/TweenComponent.h"
#include "platform/ui/UiModelView.h"
#include "services/LeaderboardHandler.h"

namespace bladewheel::testing {
namespace {

// One of the three carousels, seen from a test.
struct Kind {
    const char* Name;
    const char* Key;                                     // stored under
    // The two numbers are the step and the catalogue key, in that order.
    std::function<void(MenuControls&, int, int)> Change; // the carousel step
    std::function<int(const MenuControls&)> Position;
};

// The order is relied on: tests that deal with the target alone pick it as Kinds[2].
const Kind Kinds[] = {
    {"wheel", "Wheel", [](MenuControls& m, int i, int k) { m.ChangeWheelMaterial(i, k); },
     [](const MenuControls& m) { return m.CurrentWheelMaterial(); }},
    {"knife", "Knife", [](MenuControls& m, int i, int k) { m.ChangeKnife(i, k); },
     [](const MenuControls& m) { return m.CurrentKnife(); }},
    {"target", "Target", [](MenuControls& m, int i, int k) { m.ChangeTarget(i, k); },
     [](const MenuControls& m) { return m.CurrentTarget(); }},
};

// The lookups below dereference what they find, so a test calls them once the scenes holding
// Launcher and Wheel are loaded.
class MenuControlsTest : public MenuFixture {
protected:
    Launcher& TheLauncher() { return *Game().Find("Launcher")->GetComponent<Launcher>(); }
    bw::GameObject& Wheel() { return *Game().Find("Wheel"); }
    std::vector<bw::GameObject*> Tagged(const char* tag) { return Game().FindAllWithTag(tag); }
    bw::GameObject* HelpObject() { return FindAny("Help"); }

    // What the menu shows for a kind at position p, checked against the live objects.
    void ExpectShown(const Kind& kind, int p) {
        SCOPED_TRACE(std::string(kind.Name) + " at " + std::to_string(p));
        if (std::string(kind.Key) == "Wheel") {
            // Pointers are compared, so an equal-looking copy of the material would fail.
            EXPECT_EQ(Wheel().GetComponent<bw::MeshRenderer>()->GetMaterial(),
                      (*AssetManager::WheelMaterials)[size_t(p)]);
        } else if (std::string(kind.Key) == "Knife") {
            EXPECT_EQ(TheLauncher().LaunchFab, (*AssetManager::Knives)[size_t(p)]);
        } else {
            // One copy and no more: a replaced target is destroyed at the end of the frame, so
            // callers step once after a change before they ask.
            auto targets = Tagged("Target");
            ASSERT_EQ(targets.size(), 1u);
            EXPECT_EQ(targets[0]->Name, "Target_" + std::to_string(p));
        }
    }
};

// A position above the last becomes 0 and one below 0 becomes the last, however far it overshoots.
// With five items, 3 + 3 is 6, above 4, and lands on 0, where a modulus would give 1; 1 - 3 is -2
// and lands on 4, where it would give 3. Steps that stay inside, such as 4 - 4, are plain sums.
TEST_F(MenuControlsTest, StepsPastEitherEndLandOnTheOtherEndWhateverTheirSize) {
    struct Case {
        int From, Step, Expected;
    } cases[] = {
        {4, 1, 0}, {0, -1, 4}, {3, 3, 0},  {1, -3, 4}, // not modular: 3 + 3 gives 0, 1 - 3 gives 4
        {1, 1, 2}, {2, -2, 0}, {4, -4, 0}, {0, 9, 0},  {2, 0, 2},
    };
    for (const Kind& kind : Kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.Name) + ": " + std::to_string(c.From) + " by " + std::to_string(c.Step));
            // Each of the 27 combinations starts afresh, and the selection is stored before the
            // menu opens because that is when it is read.
            Restart();
            WriteContent({.Wheels = 5, .Knives = 5, .Targets = 5});
            Store().SetInt(kind.Key, c.From);
            MenuControls& menu = OpenMenu();
            ASSERT_EQ(kind.Position(menu), c.From);
            kind.Change(menu, c.Step, 0);
            Step(); // the previous knife or target goes at the end of the frame
            EXPECT_EQ(kind.Position(menu), c.Expected);
            EXPECT_EQ(Stored(kind.Key), c.Expected);
            ExpectShown(kind, c.Expected);
        }
    }
    EXPECT_EQ(Problems(), 0);
}

// Four items make 0 to 3 the valid range. 4 and 7 lie above it and become 0, -1 and -3 lie below
// it and become 3, and 3 stays. INT_MAX and INT_MIN go the same two ways, so the extremes must not
// wrap around.
TEST_F(MenuControlsTest, StoredSelectionsOutOfRangeAreBroughtBackAndSavedAtStart) {
    struct Case {
        int Stored, Expected;
    } cases[] = {{7, 0}, {4, 0}, {3, 3}, {-1, 3}, {-3, 3}, {INT_MAX, 0}, {INT_MIN, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.Stored));
        Restart();
        WriteContent({.Wheels = 4, .Knives = 4, .Targets = 4});
        for (const Kind& kind : Kinds) Store().SetInt(kind.Key, c.Stored);
        MenuControls& menu = OpenMenu();
        for (const Kind& kind : Kinds) {
            SCOPED_TRACE(kind.Name);
            EXPECT_EQ(kind.Position(menu), c.Expected);
            EXPECT_EQ(Stored(kind.Key), c.Expected);
            ExpectShown(kind, c.Expected);
        }
        // The corrected values must have been saved and not merely set: a store with pending
        // changes fails here.
        EXPECT_FALSE(Store().HasUnsavedChanges());
    }
}

TEST_F(MenuControlsTest, AKeyOfOneOrMoreSelectsByCatalogueIndex) {
    WriteContent({.Targets = 5});
    MenuControls& menu = OpenMenu();
    // The rows run in sequence on one menu, each from where the last one ended: 0, 2, 3, 4, 0, 4,
    // 1. The fourth row steps from 4 to 5, past the end, and gives 0; the fifth goes from 0 to -1
    // and gives 4. In the last, a step of 3 from 4 would have given 0, so landing on 1 shows that
    // the key was used.
    struct Case {
        int I, ToKey, Expected;
    } steps[] = {
        {2, 0, 2},   // a key of 0 never selects: a step of 2
        {0, 3, 3},   // the key 3
        {0, 9, 4},   // no key 9: the last target
        {1, 0, 0},   // then a step of 1 from the last
        {-1, -5, 4}, // a negative key steps too
        {3, 1, 1},   // a key wins over the step
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(std::to_string(c.I) + ", " + std::to_string(c.ToKey));
        menu.ChangeTarget(c.I, c.ToKey);
        Step();
        EXPECT_EQ(menu.CurrentTarget(), c.Expected);
        EXPECT_EQ(Stored("Target"), c.Expected);
        ExpectShown(Kinds[2], c.Expected);
    }
    EXPECT_FALSE(HelpObject()->ActiveSelf()) << "five targets: no help";
}

TEST_F(MenuControlsTest, AStepAmongOneItemShowsTheHelpAndAppliesTheItemAgain) {
    WriteContent({.Wheels = 1, .Knives = 1, .Targets = 1, .Schemes = 3});
    MenuControls& menu = OpenMenu();
    bw::TweenComponent& helpTween = *HelpObject()->GetComponent<bw::TweenComponent>();
    EXPECT_FALSE(HelpObject()->ActiveSelf()) << "hidden at start";

    menu.KnifeChangePressed(0);
    EXPECT_FALSE(HelpObject()->ActiveSelf()) << "a step of 0 never shows the help";

    // With a single knife, 0 + 1 is past the end and comes back to 0, so the choice cannot change;
    // the help appears and the same knife is set up again.
    menu.KnifeChangePressed(1);
    EXPECT_TRUE(HelpObject()->ActiveSelf());
    EXPECT_TRUE(helpTween.IsPlaying());
    Step();
    EXPECT_EQ(menu.CurrentKnife(), 0);
    EXPECT_EQ(TheLauncher().LaunchFab, (*AssetManager::Knives)[0]);
    ASSERT_EQ(Tagged("Knife").size(), 1u);
    // The name carries the step of 1, although the position is 0.
    EXPECT_EQ(Tagged("Knife")[0]->Name, "UIKnife_1");

    Step(30); // the help's tween runs out...
    EXPECT_FALSE(helpTween.IsPlaying());
    // A Ref turns false once its object is destroyed, which is how the check after the next step
    // tells a fresh copy from the old one.
    bw::Ref<bw::GameObject> oldTarget = Tagged("Target")[0];
    menu.TargetChangePressed(-1); // ...and starts again from its beginning
    EXPECT_TRUE(helpTween.IsPlaying());
    // Read before another frame runs, while the restarted tween is still at its first value.
    EXPECT_EQ(HelpObject()->GetTransform().LocalScale(), bw::Vec3(1.0f)) << "rewound";
    Step();
    EXPECT_FALSE(oldTarget) << "the same target is mounted afresh";
    ExpectShown(Kinds[2], 0);

    menu.HideHelpCanvas();
    EXPECT_FALSE(HelpObject()->ActiveSelf());
    // A copy of the generator, taken right before the press: it yields the number the menu will
    // draw without moving the engine's own sequence on. Taken earlier, it would lag behind by any
    // draw made in between.
    bw::Random predict = Game().GetRandom();
    const int scheme = predict.Range(3);
    menu.WheelChangePressed(1);
    EXPECT_TRUE(HelpObject()->ActiveSelf());
    const bw::Material& material = *(*AssetManager::WheelMaterials)[0];
    EXPECT_EQ(material.GetColor("_ColorG"), SchemeColor(scheme, 1)) << "a new scheme is drawn";
    EXPECT_EQ(Problems(), 0);
}

TEST_F(MenuControlsTest, TheColourBlindSafeOptionDrawsOnlyTheSafeSchemes) {
    for (bool anySafe : {true, false}) {
        SCOPED_TRACE(anySafe ? "two safe schemes" : "none marked safe");
        Restart();
        // Schemes 1 and 3 carry the mark in the first round. In the second none does, and the menu
        // has to fall back to all four and report a problem.
        WriteContent({.Wheels = 2, .Schemes = 4, .SafeSchemes = anySafe ? std::vector<int>{1, 3} : std::vector<int>{}});
        Store().SetInt("SafeColors", 1);
        LoadScene("main");
        LoadScene("menu");
        Step();
        MenuControls& menu = *Menu();
        std::set<int> drawn;
        // Forty draws make a miss unlikely: if the four schemes are equally likely, the chance
        // that one of them never comes up is about 4 in 100,000.
        for (int i = 0; i < 40; ++i) {
            menu.WheelChangePressed(1);
            const bw::Color r =
                (*AssetManager::WheelMaterials)[size_t(menu.CurrentWheelMaterial())]->GetColor("_ColorR");
            // Turns the colour back into a scheme number, which relies on the test's schemes
            // differing in their first colour.
            for (int k = 0; k < 4; ++k)
                if (r == SchemeColor(k, 0)) drawn.insert(k);
        }
        if (anySafe) {
            EXPECT_EQ(drawn, (std::set<int>{1, 3}));
            EXPECT_EQ(Problems(), 0);
        } else {
            EXPECT_EQ(drawn.size(), 4u) << "with no safe scheme the wheel still gets colours";
            EXPECT_GE(Problems(), 1);
        }
    }
}

TEST_F(MenuControlsTest, TheSchemeComesFromTheEngineGeneratorAndTintsTheSharedMaterial) {
    WriteContent({.Wheels = 2, .Schemes = 3});
    LoadScene("main");
    LoadScene("menu");
    // Copied after the loads and before the step in which the menu starts and makes its first
    // draw. From here on predict has to be advanced once for each draw of the menu, in the same
    // order.
    bw::Random predict = Game().GetRandom();
    Step();
    MenuControls& menu = *Menu();
    auto expectTinted = [&](int wheel, int scheme) {
        SCOPED_TRACE("wheel " + std::to_string(wheel) + ", scheme " + std::to_string(scheme));
        const std::shared_ptr<bw::Material>& material = (*AssetManager::WheelMaterials)[size_t(wheel)];
        EXPECT_EQ(material->GetColor("_ColorR"), SchemeColor(scheme, 0));
        EXPECT_EQ(material->GetColor("_ColorG"), SchemeColor(scheme, 1));
        EXPECT_EQ(material->GetColor("_ColorB"), SchemeColor(scheme, 2));
        // The catalogue's material itself, not a copy.
        EXPECT_EQ(Wheel().GetComponent<bw::MeshRenderer>()->GetMaterial().get(), material.get());
    };
    expectTinted(0, predict.Range(3));
    menu.WheelChangePressed(1);
    expectTinted(1, predict.Range(3));
    menu.WheelChangePressed(1);
    expectTinted(0, predict.Range(3));

    // Every start of the menu draws again, even with no choice changed.
    Game().UnloadScene("menu");
    Step();
    LoadScene("menu");
    Step();
    // predict has been advanced once per draw so far, so the scheme expected here is the very next
    // number after the last press.
    expectTinted(0, predict.Range(3));
    EXPECT_EQ(Stored("Wheel"), 0);
}

TEST_F(MenuControlsTest, TheKnifePreviewIsAStrippedCopyNamedByTheStep) {
    WriteContent({.Knives = 3, .KnifeUi = true});
    MenuControls& menu = OpenMenu();
    bw::UiModelView& view = *Game().Find("KnifeUI")->GetComponent<bw::UiModelView>();
    bw::Ref<bw::GameObject> first = view.Shown();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name, "UIKnife_0");

    menu.KnifeChangePressed(-1);
    Step();
    EXPECT_FALSE(first) << "the previous preview is destroyed";
    EXPECT_EQ(menu.CurrentKnife(), 2);
    EXPECT_EQ(TheLauncher().LaunchFab, (*AssetManager::Knives)[2]) << "the template itself, not a copy";
    std::vector<bw::GameObject*> knives = Tagged("Knife");
    ASSERT_EQ(knives.size(), 1u);
    bw::GameObject& preview = *knives[0];
    EXPECT_EQ(preview.Name, "UIKnife_-1") << "named by the step, not the position";
    EXPECT_EQ(view.Shown(), &preview);
    // The three parts must be gone from the copy. The same three are looked up on the template
    // further down, where they must remain, so stripping that reached the shared object would
    // fail.
    EXPECT_EQ(preview.GetComponent<bw::TweenComponent>(), nullptr);
    EXPECT_EQ(preview.GetComponent<Reparent>(), nullptr);
    EXPECT_EQ(preview.GetComponentByTypeName("BoxCollider"), nullptr);
    const bw::GameObject& fab = *(*AssetManager::Knives)[2];
    EXPECT_NE(fab.GetComponent<Reparent>(), nullptr) << "the template keeps its parts";
    EXPECT_NE(fab.GetComponentByTypeName("BoxCollider"), nullptr);
    EXPECT_NE(fab.GetComponent<bw::TweenComponent>(), nullptr);
    EXPECT_EQ(Stored("Knife"), 2);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(MenuControlsTest, WithoutKnifeUiTheKnifeIsStillAppliedAndSaved) {
    WriteContent({.Knives = 3, .KnifeUi = false});
    MenuControls& menu = OpenMenu();
    menu.KnifeChangePressed(1);
    Step();
    EXPECT_EQ(TheLauncher().LaunchFab, (*AssetManager::Knives)[1]);
    EXPECT_EQ(Stored("Knife"), 1);
    std::vector<bw::GameObject*> knives = Tagged("Knife");
    ASSERT_EQ(knives.size(), 1u);
    const bw::Transform& t = knives[0]->GetTransform();
    EXPECT_EQ(knives[0]->Name, "UIKnife_1");
    EXPECT_EQ(knives[0]->Parent(), nullptr) << "a root, without a parent";
    EXPECT_EQ(t.Position(), bw::Vec3(0.0f));
    bw::Quat expected = bw::QuatFromEuler({0.0f, 0.0f, 90.0f});
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1; a direct comparison could fail on the sign alone.
    EXPECT_NEAR(std::fabs(glm::dot(t.Rotation(), expected)), 1.0f, 1e-6f) << "a quarter turn about z";
    EXPECT_EQ(Problems(), 0);
}

TEST_F(MenuControlsTest, TheTargetCopyIsMountedUnderTheWheelAndArmsItsExploder) {
    WriteContent({.Targets = 3});
    MenuControls& menu = OpenMenu();
    for (const bw::Ref<bw::GameObject>& t : *AssetManager::Targets)
        EXPECT_FALSE(t->ActiveSelf()) << "templates are deactivated, so copies start inactive";

    menu.TargetChangePressed(2);
    Step();
    std::vector<bw::GameObject*> targets = Tagged("Target");
    ASSERT_EQ(targets.size(), 1u);
    bw::GameObject& copy = *targets[0];
    EXPECT_EQ(copy.Name, "Target_2");
    EXPECT_EQ(copy.Parent(), &Wheel());
    EXPECT_TRUE(copy.ActiveSelf());
    // The copy hangs under the wheel, so local values are compared; world values would also
    // contain the wheel's own placement.
    const bw::Transform& fab = (*AssetManager::Targets)[2]->GetTransform();
    EXPECT_EQ(copy.GetTransform().LocalPosition(), fab.LocalPosition()) << "the template's local placement";
    EXPECT_EQ(copy.GetTransform().LocalScale(), fab.LocalScale());
    EXPECT_NEAR(std::fabs(glm::dot(copy.GetTransform().LocalRotation(), fab.LocalRotation())), 1.0f, 1e-6f);

    // The wheel's exploder has to point into the new copy: Root at its Fractured child and
    // Original at its Model child. Pointers left on a previous target would have another parent
    // and fail.
    const Exploder& exploder = *Wheel().GetComponent<Exploder>();
    ASSERT_TRUE(exploder.Root);
    EXPECT_EQ(exploder.Root->Parent(), &copy);
    EXPECT_EQ(exploder.Root->Name, "Fractured");
    EXPECT_EQ(exploder.Original->Parent(), &copy);
    EXPECT_EQ(exploder.Original->Name, "Model");
    EXPECT_EQ(Stored("Target"), 2);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(MenuControlsTest, BothScreensApplyTheStoredSwitchesToTheMixer) {
    struct Case {
        const char* Name;
        int Sound, Music; // -1: never stored
        // 0 dB is on and -100 dB is off. A stored 1 alone means on, so 2 and 7 read as off. A
        // missing music switch depends on the sound: with neither stored both are on, but with
        // sound stored as 0 and music missing both are off.
        float Volume, MusicVolume;
    } cases[] = {
        {"fresh installation", -1, -1, 0.0f, 0.0f},
        {"sound off, music never stored", 0, -1, -100.0f, -100.0f},
        {"sound on, music off", 1, 0, 0.0f, -100.0f},
        {"sound off, music on", 0, 1, -100.0f, 0.0f},
        {"values other than 1 read as off", 2, 7, -100.0f, -100.0f},
    };
    for (bool overlay : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(overlay ? "overlay: " : "menu: ") + c.Name);
            Restart();
            WriteContent();
            if (c.Sound >= 0) Store().SetInt("SoundOn", c.Sound);
            if (c.Music >= 0) Store().SetInt("MusicOn", c.Music);
            // -7 is not among the expected values, so a parameter that the screen never sets is
            // caught instead of passing by its default.
            ASSERT_TRUE(Mixer().SetFloat("Volume", -7.0f));
            ASSERT_TRUE(Mixer().SetFloat("MusicVolume", -7.0f));
            if (overlay) {
                LoadScene("main");
                Step();
                OpenOverlay();
            } else {
                OpenMenu();
            }
            EXPECT_EQ(Param("Volume"), c.Volume);
            EXPECT_EQ(Param("MusicVolume"), c.MusicVolume);
        }
    }
}

TEST_F(MenuControlsTest, TheOverlayKeepsTheSelectionsAndTouchesNoCarousel) {
    WriteContent();
    Store().SetInt("Knife", 9);
    LoadScene("main");
    Step();
    MenuControls& overlay = OpenOverlay();
    EXPECT_EQ(overlay.CurrentKnife(), 9) << "read as stored; only a carousel step normalises";
    EXPECT_EQ(Stored("Knife"), 9);
    EXPECT_TRUE(Tagged("Knife").empty());
    EXPECT_TRUE(Tagged("Target").empty());
}

TEST_F(MenuControlsTest, OpenSceneMakesTheLoadedSceneActive) {
    WriteContent();
    WriteAsset("scenes/settings.json", R"({ "objects": [ { "name": "SettingsRoot" } ] })");
    WriteAsset("scenes/notice.json", R"({ "objects": [ { "name": "NoticeRoot" } ] })");
    MenuControls& menu = OpenMenu();
    bw::Scene* before = Game().ActiveScene();
    menu.OpenScene("settings");
    EXPECT_FALSE(Game().IsSceneLoaded("settings")) << "the load completes in a later frame";
    EXPECT_EQ(Game().ActiveScene(), before);
    Step();
    ASSERT_TRUE(Game().IsSceneLoaded("settings"));
    EXPECT_EQ(Game().ActiveScene()->Name(), "settings");
    EXPECT_EQ(Game().SceneCount(), 3) << "loaded additively";

    // Two requests before either completes: the name remembered last is made active.
    Game().UnloadScene("settings");
    Step();
    menu.OpenScene("settings");
    menu.OpenScene("notice");
    Step();
    EXPECT_EQ(Game().ActiveScene()->Name(), "notice");
}

TEST_F(MenuControlsTest, TheLeaderboardHandlerIsTheOneOnTheFirstRootNamedGameMan) {
    // Root 2 is the one to find. Root 0 differs in case, root 1 holds a GameMan merely as a child,
    // and root 3 has a trailing space. A search that ignored case or went down into children would
    // return another handler.
    WriteAsset("scenes/main.json", R"({ "objects": [
        { "name": "gameman", "components": [ { "type": "LeaderboardHandler" } ] },
        { "name": "Holder", "children": [ { "name": "GameMan", "components": [ { "type": "LeaderboardHandler" } ] } ] },
        { "name": "GameMan", "id": "a", "components": [ { "type": "LeaderboardHandler" } ] },
        { "name": "GameMan ", "components": [ { "type": "LeaderboardHandler" } ] } ] })");
    LoadScene("main");
    bw::GameObject* roots[4];
    for (int i = 0; i < 4; ++i) roots[i] = Game().GetSceneByName("main")->Root(i);
    EXPECT_EQ(MenuControls::GetLeaderBoardRef(), roots[2]->GetComponent<LeaderboardHandler>());

    Restart();
    // The second GameMan has a handler and must not be used: the search stops at the first root of
    // that name.
    WriteAsset("scenes/main.json", R"({ "objects": [
        { "name": "GameMan" }, { "name": "GameMan", "components": [ { "type": "LeaderboardHandler" } ] } ] })");
    WriteAsset("scenes/other.json",
               R"({ "objects": [ { "name": "GameMan", "components": [ { "type": "LeaderboardHandler" } ] } ] })");
    // Loaded without main at first, to show that a GameMan in another scene does not count.
    LoadScene("other");
    EXPECT_EQ(MenuControls::GetLeaderBoardRef(), nullptr) << "no scene main";
    LoadScene("main");
    EXPECT_EQ(MenuControls::GetLeaderBoardRef(), nullptr) << "the first GameMan of main has no handler";
}

TEST_F(MenuControlsTest, ClicksAreOneShotsThatOverlap) {
    WriteContent();
    MenuControls& menu = OpenMenu();
    // 9600 samples at 48000 per second last 0.2 s. No frame is stepped between the clicks, so both
    // are still sounding when the voices are counted.
    menu.ClickFx = bw::AudioClip::FromPcm(std::vector<float>(9600, 0.1f).data(), 9600, 1, 48000);
    bw::AudioSource& source = *menu.GetGameObject()->GetComponent<bw::AudioSource>();
    // Voices that already sound are the base, so the comparison measures the two clicks alone.
    const int voices = Mixer().ActiveVoices();
    menu.PlayClick();
    menu.PlayClick();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(Mixer().ActiveVoices(), voices + 2);
}

// An empty list and a null entry are invalid values, a path with no file behind it is a missing
// asset, and a bare string where a list belongs is a wrong type.
TEST_F(MenuControlsTest, EmptyOrBrokenSchemeListsFailTheMenuScene) {
    struct Case {
        const char* Schemes;
        bw::ErrorCode Code;
    } cases[] = {
        {"[]", bw::ErrorCode::InvalidValue},
        {R"([ null ])", bw::ErrorCode::InvalidValue},
        {R"([ "schemes/missing.json" ])", bw::ErrorCode::MissingAsset},
        {R"("schemes/s0.json")", bw::ErrorCode::WrongType},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Schemes);
        // Each case gets a scene name of its own, badmenu0 to badmenu3, so none can meet the file
        // of an earlier one.
        const std::string scene = "badmenu" + std::to_string(n++);
        WriteAsset("scenes/" + scene + ".json", std::string(R"({ "objects": [ { "name": "M", "components": [
            { "type": "MenuControls", "ColorSchemes": )") +
                                                    c.Schemes + " } ] } ] }");
        // LoadSceneNow hands the error back as a result, so its code can be compared; the
        // fixture's LoadScene would fail the test instead.
        auto r = Game().LoadSceneNow(scene);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Code) << r.GetError().Message;
    }
}

} // namespace
} // namespace bladewheel::testing
