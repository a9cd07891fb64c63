// The settings pages: the levels beside the sound and music switches (stored,
// and in the mixer in dB while the switch is on), and the second page's
// options, each stored under its key, put into effect at once and shown in
// its row; the key rows bind the next key pressed.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/FrontendFixture.h"
#include "frontend/MixerLevels.h"
#include "frontend/PopupMenuScripts.h"
#include "frontend/SettingsPage.h"
#include "platform/core/Engine.h"
#include "platform/core/Translation.h"
#include "platform/input/Input.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Text.h"

namespace bladewheel::testing {
namespace {

// Each test loads one of two small scenes written here as JSON: the popup with the two levels, or
// the second page. Rows are pressed by calling their handlers directly, so layout and focus play
// no part.
class SettingsPageTest : public FrontendFixture {
protected:
    // The value labels are given no text here, so what a test reads from them was put there by the
    // popup. The frame stepped before returning lets a test read them at once.
    PopupMenuScripts& OpenSettings() {
        WriteAsset("scenes/settings.json", R"({ "objects": [
            { "name": "Popup", "components": [
                { "type": "AudioSource", "Output": "UI", "PlayOnCreate": false },
                { "type": "PopupMenuScripts", "Mode": 2 } ] },
            { "name": "SoundDisabled" }, { "name": "MusicDisabled" },
            { "name": "SoundLevelValue", "components": [ { "type": "Text" } ] },
            { "name": "MusicLevelValue", "components": [ { "type": "Text" } ] } ] })");
        LoadScene("settings");
        Step();
        return *Game().Find("Popup")->GetComponent<PopupMenuScripts>();
    }
    // Each row gets a Text object named after it with Value added: Motion gives MotionValue. A new
    // row must join this list, or Shown has no label to read for it.
    SettingsPage& OpenPage() {
        std::string objects = R"({ "name": "Page", "components": [ { "type": "SettingsPage" } ] })";
        for (const char* row :
             {"Motion", "Contrast", "Colours", "TextSize", "OneSwitch", "ThrowKey", "BackKey", "Language"})
            objects += std::string(R"(, { "name": ")") + row + R"(Value", "components": [ { "type": "Text" } ] })";
        WriteAsset("scenes/page.json", R"({ "objects": [ )" + objects + " ] }");
        LoadScene("page");
        Step();
        return *Game().Find("Page")->GetComponent<SettingsPage>();
    }
    // The name must belong to an object of the loaded scene that carries a Text, as neither lookup
    // is checked for null.
    std::string Shown(const char* name) { return Game().Find(name)->GetComponent<bw::Text>()->GetText(); }
};

TEST_F(SettingsPageTest, LevelsAreStoredShownAndSetInDecibelsWhileTheSwitchIsOn) {
    PopupMenuScripts& popup = OpenSettings();
    EXPECT_EQ(Shown("SoundLevelValue"), "100%");
    popup.SoundLevelPressed(-10);
    EXPECT_EQ(Stored("SoundLevel"), 90);
    EXPECT_EQ(Shown("SoundLevelValue"), "90%");
    // The argument is a change in percent, so 100 - 10 leaves 90. The mixer gets 40 log10 of the
    // fraction: 0.9 gives about -1.8 dB.
    EXPECT_NEAR(Param("Volume"), 40.0f * std::log10(0.9f), 1e-4f);
    popup.SoundLevelPressed(-100);
    EXPECT_EQ(Stored("SoundLevel"), 0) << "kept within 0 to 100";
    // Zero needs a floor of its own, since log10(0) is minus infinity. The music gets the same
    // -100 dB below when its switch is off.
    EXPECT_EQ(Param("Volume"), -100.0f);

    popup.MusicLevelPressed(-50);
    EXPECT_NEAR(Param("MusicVolume"), 40.0f * std::log10(0.5f), 1e-4f) << "50 %: about -12 dB";
    popup.ToggleMusic(); // off
    EXPECT_EQ(Param("MusicVolume"), -100.0f);
    popup.MusicLevelPressed(20);
    EXPECT_EQ(Stored("MusicLevel"), 70);
    EXPECT_EQ(Param("MusicVolume"), -100.0f) << "the switch still silences the music";
    popup.ToggleMusic(); // on again, at the level chosen meanwhile
    // The press made while the switch was off counted: 50 + 20 is 70 %, about -6.2 dB. Had it been
    // lost, this would still be -12 dB.
    EXPECT_NEAR(Param("MusicVolume"), 40.0f * std::log10(0.7f), 1e-4f);
}

TEST_F(SettingsPageTest, ALevelCyclesUpAndComesRoundToSilence) {
    PopupMenuScripts& popup = OpenSettings();
    // Written straight to the store, so the first press passes only if the popup steps from the
    // stored level and not from one it kept at opening.
    Store().SetInt("SoundLevel", 95);
    // From 95 a step of 10 would reach 105 and stops at 100; only a press at 100 itself comes
    // round to 0.
    const int expected[] = {100, 0, 10, 20};
    for (int e : expected) {
        popup.SoundLevelCycle();
        EXPECT_EQ(Stored("SoundLevel"), e);
    }
    EXPECT_NEAR(Param("Volume"), PercentDb(20), 1e-6f);
}

TEST_F(SettingsPageTest, EachOptionIsStoredAppliedAndShown) {
    SettingsPage& page = OpenPage();
    const bw::Accessibility& a = Game().GetAccessibility();
    EXPECT_EQ(Shown("MotionValue"), "FULL");
    EXPECT_EQ(Shown("TextSizeValue"), "100%");
    EXPECT_EQ(Shown("ThrowKeyValue"), "SPACE");

    // One case per two-state option: StoredAfter is what the first press leaves under Key, and
    // Value names the label that must then show Text. A null Applied skips the check of the
    // engine's setting.
    const struct {
        const char* Name;
        void (SettingsPage::*Press)(int);
        const char* Key;
        int StoredAfter;
        const char* Value;
        const char* Text;
        bool (*Applied)(const bw::Accessibility&);
    } cases[] = {
        {"motion", &SettingsPage::MotionPressed, "ReducedMotion", 1, "MotionValue", "REDUCED",
         [](const bw::Accessibility& x) { return x.ReducedMotion; }},
        {"contrast", &SettingsPage::ContrastPressed, "HighContrast", 1, "ContrastValue", "HIGH",
         [](const bw::Accessibility& x) { return x.HighContrast; }},
        {"colours", &SettingsPage::ColoursPressed, "SafeColors", 1, "ColoursValue", "SAFE", nullptr},
        {"one switch", &SettingsPage::OneSwitchPressed, "OneSwitch", 1, "OneSwitchValue", "ON",
         [](const bw::Accessibility& x) { return x.ScanInterval > 0.0f; }},
    };
    // Each case presses twice, 1 and then -1, so it ends with 1 - 1 = 0 stored and the option off
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        (page.*c.Press)(1);
        EXPECT_EQ(Stored(c.Key), c.StoredAfter);
        EXPECT_EQ(Shown(c.Value), c.Text);
        if (c.Applied) {
            EXPECT_TRUE(c.Applied(a));
        }
        (page.*c.Press)(-1);
        EXPECT_EQ(Stored(c.Key), 1 - c.StoredAfter) << "Left flips it back";
        if (c.Applied) {
            EXPECT_FALSE(c.Applied(a));
        }
    }

    // The page starts at 100, so the third press also tests the wrap from 150. A size is stored as
    // a percentage and applied as a factor: 125 becomes 1.25.
    const int sizes[] = {125, 150, 100};
    for (int s : sizes) {
        page.TextSizePressed(1);
        EXPECT_EQ(Stored("TextSize"), s);
        EXPECT_FLOAT_EQ(a.TextScale, float(s) / 100.0f);
    }
    page.TextSizePressed(-1);
    EXPECT_EQ(Stored("TextSize"), 150) << "Left from the smallest comes round to the largest";
    EXPECT_EQ(Shown("TextSizeValue"), "150%");
}

TEST_F(SettingsPageTest, AKeyRowBindsTheNextKeyAndTheOtherActionsKeyCancels) {
    SettingsPage& page = OpenPage();
    bw::Input& input = Game().GetInput();
    page.ThrowKeyPressed();
    EXPECT_EQ(Shown("ThrowKeyValue"), "PRESS A KEY");
    Step();
    EXPECT_EQ(input.PushPhysicalKey(bw::Key::Z, true), bw::Key::Count) << "the waiting row takes it, not the game";
    Step();
    EXPECT_EQ(input.Bindings().Throw, bw::Key::Z);
    EXPECT_EQ(Shown("ThrowKeyValue"), "Z");
    EXPECT_EQ(page.Waiting(), "");

    // Z is already bound here, so a cancel that fell back to the default would show SPACE and
    // fail.
    const struct {
        const char* Name;
        bw::Key Pressed;
    } cancels[] = {{"the back key", bw::Key::Escape}, {"a focus key", bw::Key::Tab}};
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.Name);
        page.ThrowKeyPressed();
        Step();
        input.PushPhysicalKey(c.Pressed, true);
        Step();
        EXPECT_EQ(input.Bindings().Throw, bw::Key::Z) << "unchanged";
        EXPECT_EQ(Shown("ThrowKeyValue"), "Z");
        EXPECT_FALSE(input.Capturing());
        input.PushPhysicalKey(c.Pressed, false);
        Step();
    }

    page.BackKeyPressed();
    Step();
    input.PushPhysicalKey(bw::Key::Num1, true);
    Step();
    EXPECT_EQ(input.Bindings().Back, bw::Key::Num1);
    EXPECT_EQ(Shown("BackKeyValue"), "1");
}

TEST_F(SettingsPageTest, TheLanguageRowStepsRoundTheLanguagesAndShowsEachAtOnce) {
    // The scratch content gets the build's catalogues.
    std::filesystem::copy(std::filesystem::path(BW_BUILD_ASSETS_DIR) / "locale", Game().GetAssets().Root() / "locale",
                          std::filesystem::copy_options::recursive);
    SettingsPage& page = OpenPage();
    const auto& languages = bw::ShippedLanguages();
    // Choice 0 is the system's language and choice i is languages[i - 1], hence one choice more
    // than there are languages.
    const int choices = int(languages.size()) + 1;
    EXPECT_EQ(Shown("LanguageValue"), "SYSTEM");
    // Forward through every language; each is stored, made current and named in itself.
    for (int i = 1; i < choices; ++i) {
        SCOPED_TRACE(languages[size_t(i - 1)].Code);
        page.LanguagePressed(1);
        EXPECT_EQ(Stored("Language"), i);
        EXPECT_EQ(bw::Translation::Language(), languages[size_t(i - 1)].Code);
        EXPECT_EQ(Shown("LanguageValue"), languages[size_t(i - 1)].NativeName);
        // The other rows' values are in the new language too, the keys' names among them.
        EXPECT_EQ(Shown("OneSwitchValue"), bw::Tr("OFF"));
        EXPECT_EQ(Shown("ThrowKeyValue"), bw::Tr("SPACE"));
        EXPECT_EQ(Shown("BackKeyValue"), bw::Tr("ESCAPE"));
    }
    // The checks through Tr would also agree if no catalogue had been loaded, so two labels are
    // compared with the Arabic words themselves. Arabic must be the last language listed, as the
    // loop ends on it.
    EXPECT_EQ(Shown("OneSwitchValue"), "إيقاف");
    EXPECT_EQ(Shown("ThrowKeyValue"), "المسافة");
    // Past the last comes the system's language again, and back the other way.
    page.LanguagePressed(1);
    EXPECT_EQ(Stored("Language"), 0);
    EXPECT_EQ(bw::Translation::Language(), "en") << "the tests' environment asks for English";
    page.LanguagePressed(-1);
    EXPECT_EQ(Stored("Language"), choices - 1);
    page.LanguagePressed(-1);
    page.LanguagePressed(-1);
    // Two steps back from the last choice: with five languages there are 6 choices, so 5 goes to
    // 3, whose entry is languages[2], that is choices - 4. The list needs at least three languages
    // for this.
    EXPECT_EQ(Stored("Language"), choices - 3);
    EXPECT_EQ(Shown("LanguageValue"), languages[size_t(choices - 4)].NativeName);
}

} // namespace
} // namespace bladewheel::testing
