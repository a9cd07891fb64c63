// Popups: the settings popup's markers follow the stored flags when it opens;
// each switch decides from its stored flag and changes marker, flag and its
// own mixer level; other modes set nothing up; closing destroys the 3D-in-UI
// entries in "main" whose names contain "Gift" (case-sensitive) at the end of
// the frame and unloads the popup whatever "main" holds.
#include <gtest/gtest.h>

#include <optional>

#include "frontend/FrontendFixture.h"
#include "frontend/PopupMenuScripts.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/UiModelView.h"

namespace bladewheel::testing {
namespace {

// One scene holds the content of every mode, and Mode alone decides what the popup does with it.
// The two markers are authored without an "active" field and so start shown: a hidden marker means
// the popup hid it.
class PopupTest : public FrontendFixture {
protected:
    // The popup scene; the notice text starts shown or hidden as authored.
    PopupMenuScripts& Open(int mode, bool noticeTextShown = true) {
        WriteAsset("scenes/popup.json", R"({ "objects": [
            { "name": "Popup", "id": "popup", "components": [
                { "type": "AudioSource", "Output": "UI", "PlayOnCreate": false },
                { "type": "PopupMenuScripts", "Mode": )" +
                                            std::to_string(mode) + R"( } ] },
            { "name": "SoundDisabled" }, { "name": "MusicDisabled" }, { "name": "NoGiftsText", "active": )" +
                                            std::string(noticeTextShown ? "true" : "false") + R"( },
            { "name": "PopupCanvas", "components": [ { "type": "Canvas", "SortOrder": 10 } ], "children": [
                { "name": "SoundButton", "components": [
                    { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0, 0], "Pivot": [0, 0], "SizeDelta": [200, 200] },
                    { "type": "Image" },
                    { "type": "Button", "OnClick": [
                        { "target": "#popup", "component": "PopupMenuScripts", "method": "ToggleSound" } ] } ] } ] } ] })");
        LoadScene("popup");
        // The popup sets up its markers and text when it starts, so a frame has to run before the
        // caller checks them.
        Step();
        return *Game().Find("Popup")->GetComponent<PopupMenuScripts>();
    }
    // Reads the object's own active flag. A missing object fails the test and counts as hidden, so
    // a misspelt name cannot pass as a hidden marker.
    bool Shown(const char* name) {
        bw::GameObject* o = FindAny(name);
        EXPECT_NE(o, nullptr) << name;
        return o && o->ActiveSelf();
    }
    // Sentinel levels, so a level a switch must not touch shows as untouched.
    void MarkLevels() {
        // -7 is neither 0 nor -100, the levels the switches write for on and off.
        ASSERT_TRUE(Mixer().SetFloat("Volume", -7.0f));
        ASSERT_TRUE(Mixer().SetFloat("MusicVolume", -7.0f));
    }
};

// A marker shows when its flag reads as off. With nothing stored both flags read as on; with sound
// 0 and no music flag, music takes the 0 from sound and both markers show; 2 counts as off because
// it is not 1.
TEST_F(PopupTest, SettingsMarkersShowWhatIsOffWhenThePopupOpens) {
    struct Case {
        const char* Name;
        std::optional<int> Sound, Music;
        bool SoundMarker, MusicMarker;
    } cases[] = {
        {"fresh installation", std::nullopt, std::nullopt, false, false},
        {"sound on, music off", 1, 0, false, true},
        {"sound off, music never stored: music follows sound", 0, std::nullopt, true, true},
        {"sound off, music on", 0, 1, true, false},
        {"sound stored as 2 reads as off", 2, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        // The flags go in before the popup opens, since it reads them then. An empty optional
        // stores nothing, which is different from storing 0.
        if (c.Sound) Store().SetInt("SoundOn", *c.Sound);
        if (c.Music) Store().SetInt("MusicOn", *c.Music);
        // Set before opening, so a level written while the popup starts would replace the -7 and
        // be noticed.
        MarkLevels();
        Open(PopupMenuScripts::SettingsMode);
        EXPECT_EQ(Shown("SoundDisabled"), c.SoundMarker);
        EXPECT_EQ(Shown("MusicDisabled"), c.MusicMarker);
        EXPECT_EQ(Param("Volume"), -7.0f) << "opening does not touch the mixer";
        EXPECT_EQ(Param("MusicVolume"), -7.0f);
    }
}

TEST_F(PopupTest, SoundSwitchLeavesMusicAloneAndMusicThenStartsFromItsStoredFlag) {
    MarkLevels();
    PopupMenuScripts& popup = Open(PopupMenuScripts::SettingsMode);

    // Sound has no stored flag and reads as on, so the first press turns it off.
    popup.ToggleSound();
    EXPECT_TRUE(Shown("SoundDisabled"));
    EXPECT_EQ(Stored("SoundOn"), 0);
    EXPECT_EQ(Param("Volume"), -100.0f);
    EXPECT_FALSE(Shown("MusicDisabled")) << "the music marker stays as it was";
    EXPECT_EQ(Param("MusicVolume"), -7.0f);
    EXPECT_EQ(Stored("MusicOn"), -12345) << "music not stored yet";

    // Music now reads off (it follows sound), so the first tap switches it on.
    popup.ToggleMusic();
    EXPECT_EQ(Stored("MusicOn"), 1);
    EXPECT_FALSE(Shown("MusicDisabled"));
    EXPECT_EQ(Param("MusicVolume"), 0.0f);
    EXPECT_EQ(Param("Volume"), -100.0f);

    // Music now has its own stored 1, so this press turns it off whatever sound says; sound is
    // still off at this point.
    popup.ToggleMusic();
    EXPECT_EQ(Stored("MusicOn"), 0);
    EXPECT_TRUE(Shown("MusicDisabled"));
    EXPECT_EQ(Param("MusicVolume"), -100.0f);

    // Sound returns to 0 while music keeps its own -100: neither switch restores or mutes the
    // other's level.
    popup.ToggleSound();
    EXPECT_EQ(Stored("SoundOn"), 1);
    EXPECT_FALSE(Shown("SoundDisabled"));
    EXPECT_EQ(Param("Volume"), 0.0f);
    EXPECT_EQ(Param("MusicVolume"), -100.0f);
    EXPECT_FALSE(Store().HasUnsavedChanges()) << "every switch saves at once";
    EXPECT_EQ(Problems(), 0);
}

TEST_F(PopupTest, ATapOnTheSoundSwitchTogglesIt) {
    Open(PopupMenuScripts::SettingsMode);
    // The button spans 200 by 200 units from its corner, so this point is inside it, and the press
    // reaches ToggleSound through the OnClick entry in the scene. The second tap covers the way
    // back from off to on.
    Tap({100.0f, 100.0f});
    Step(2);
    EXPECT_EQ(Stored("SoundOn"), 0);
    EXPECT_TRUE(Shown("SoundDisabled"));
    EXPECT_EQ(Param("Volume"), -100.0f);
    Tap({100.0f, 100.0f});
    Step(2);
    EXPECT_EQ(Stored("SoundOn"), 1);
    EXPECT_FALSE(Shown("SoundDisabled"));
    EXPECT_EQ(Param("Volume"), 0.0f);
}

TEST_F(PopupTest, SwitchesDecideFromTheStoredFlagNotTheMarker) {
    PopupMenuScripts& popup = Open(PopupMenuScripts::SettingsMode);
    // Someone else switches sound off behind the popup's back; its marker still says on.
    Store().SetInt("SoundOn", 0);
    // The stored 0 flips to 1. Going by the hidden marker, which says on, would have stored 0 and
    // set the level to -100.
    popup.ToggleSound();
    EXPECT_EQ(Stored("SoundOn"), 1);
    EXPECT_EQ(Param("Volume"), 0.0f);
    EXPECT_FALSE(Shown("SoundDisabled"));
}

TEST_F(PopupTest, OtherModesOnlyFetchTheirAudioSource) {
    // 4800 mono samples at 48000 Hz last 0.1 s. No frame runs between PlayClick and the IsPlaying
    // check, so the clip has no time to run out.
    auto click = bw::AudioClip::FromPcm(std::vector<float>(4800, 0.1f).data(), 4800, 1, 48000);
    for (int mode : {0, 3}) {
        SCOPED_TRACE("Mode " + std::to_string(mode));
        Restart();
        Store().SetInt("SoundOn", 1); // a settings popup would hide its marker
        PopupMenuScripts& popup = Open(mode);
        EXPECT_TRUE(Shown("SoundDisabled"));
        EXPECT_TRUE(Shown("MusicDisabled"));
        EXPECT_EQ(popup.SoundDisabled.Get(), nullptr) << "no lookup";
        // The scene text names no clip, so the test supplies one. Playing it shows that the audio
        // source is fetched even in a mode that sets up nothing else.
        popup.ClickFx = click;
        popup.PlayClick();
        popup.PlayClick();
        EXPECT_TRUE(popup.GetGameObject()->GetComponent<bw::AudioSource>()->IsPlaying());
        EXPECT_EQ(Problems(), 0);
    }
}

// The settings row starts with the text hidden, so it would fail if the popup showed the text in
// every mode.
TEST_F(PopupTest, NoticePopupShowsItsText) {
    struct Case {
        const char* Name;
        int Mode;
        bool AuthoredShown, Shown;
    } cases[] = {
        {"notice, text authored hidden: shown when the popup starts", PopupMenuScripts::NoticeMode, false, true},
        {"notice, text authored shown: stays shown", PopupMenuScripts::NoticeMode, true, true},
        {"settings popup: the text is not its content", PopupMenuScripts::SettingsMode, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        PopupMenuScripts& popup = Open(c.Mode, c.AuthoredShown);
        EXPECT_EQ(Shown("NoGiftsText"), c.Shown);
        // Checked for the notice only, because a settings popup does need its sound marker.
        if (c.Mode == PopupMenuScripts::NoticeMode) {
            EXPECT_EQ(popup.SoundDisabled.Get(), nullptr);
        }
        EXPECT_EQ(Problems(), 0);
    }
}

// Adds a scene "main" beneath the popup, holding the containers that closing the popup cleans up.
class PopupCloseTest : public PopupTest {
protected:
    // Takes the root objects as JSON text already joined by commas. Call it before Open, so that
    // "main" is there when the popup closes.
    void WriteMain(const std::string& roots) {
        WriteAsset("scenes/main.json", R"({ "objects": [ )" + roots + R"( ] })");
        LoadScene("main");
    }
    // Builds one root under the name UiModelView uses, so the tests follow that constant if it
    // changes. Children A and B become { "name": "A" }, { "name": "B" }. Names are inserted
    // unescaped and must not contain quotes or backslashes.
    static std::string Container(const std::vector<std::string>& children) {
        std::string s = std::string(R"({ "name": ")") + bw::UiModelView::ContainerName + R"(", "children": [)";
        for (size_t i = 0; i < children.size(); ++i) s += (i ? ", " : "") + (R"({ "name": ")" + children[i] + R"(" })");
        return s + "] }";
    }
    bool Exists(const char* name) { return FindAny(name) != nullptr; }
};

TEST_F(PopupCloseTest, EntriesNamedWithGiftGoAtTheEndOfTheFrameAndThePopupUnloads) {
    // The names probe the edges of the match: Render_gift differs only in case, Render_Gif lacks
    // the last letter, and GiftGift contains the word twice. Gift2 sits in a second container, so
    // a cleanup that stopped at the first would leave it, and Gift3 sits under an unrelated root.
    WriteMain(Container({"Render_GiftBox", "Render_gift", "Render_UIKnife_0", "GiftGift", "Render_Gif"}) + ", " +
              Container({"Gift2", "Render_Knife"}) + R"(, { "name": "Other", "children": [ { "name": "Gift3" } ] })");
    PopupMenuScripts& popup = Open(PopupMenuScripts::SettingsMode);
    // A Ref tests false once its object is destroyed, so it can be checked on both sides of the
    // destruction.
    bw::Ref<bw::GameObject> box = FindAny("Render_GiftBox");
    popup.CloseScene("popup");
    EXPECT_TRUE(box) << "destruction waits for the end of the frame";
    EXPECT_TRUE(Game().IsSceneLoaded("popup"));
    Step();
    EXPECT_FALSE(Exists("Render_GiftBox"));
    EXPECT_FALSE(Exists("GiftGift"));
    EXPECT_FALSE(Exists("Gift2")) << "every container root of that name is cleaned";
    EXPECT_TRUE(Exists("Render_gift")) << "the test for \"Gift\" is case-sensitive";
    EXPECT_TRUE(Exists("Render_UIKnife_0"));
    EXPECT_TRUE(Exists("Render_Gif"));
    EXPECT_TRUE(Exists("Render_Knife"));
    EXPECT_TRUE(Exists("Gift3")) << "only entries under the renderer's container";
    EXPECT_FALSE(Game().IsSceneLoaded("popup"));
    EXPECT_EQ(Problems(), 0);
}

TEST_F(PopupCloseTest, ClosingStillUnloadsWhenThereIsNothingToCleanUp) {
    struct Case {
        const char* Name;
        const char* Main; // null: no scene "main"
    } cases[] = {
        {"no scene main", nullptr},
        {"no container root", R"({ "name": "GiftShop" })"},
        {"a container without gifts", nullptr},
    };
    std::string noGifts = Container({"Render_UIKnife_0"});
    // The table holds plain pointers, so the text lives in noGifts, which lasts as long as the
    // loop. The index refers to the last row and must follow it if rows are added or moved.
    cases[2].Main = noGifts.c_str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        if (c.Main) WriteMain(c.Main);
        PopupMenuScripts& popup = Open(PopupMenuScripts::NoticeMode);
        size_t before = Game().LiveObjectCount();
        size_t own = 0;
        // Counted before closing, while the popup's scene can still be looked up; each match adds
        // 1.
        Game().ForEachObject([&](bw::GameObject& o) { own += o.GetScene() == Game().GetSceneByName("popup"); }, false);
        popup.CloseScene("popup");
        Step();
        EXPECT_FALSE(Game().IsSceneLoaded("popup"));
        // The popup scene is written with six objects, so the total should fall by six. GiftShop
        // has to survive: its name matches, but it is not inside a container.
        EXPECT_EQ(Game().LiveObjectCount(), before - own) << "only the popup's own objects went";
        EXPECT_EQ(Problems(), 0);
    }
}

} // namespace
} // namespace bladewheel::testing
