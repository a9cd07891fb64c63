// Sources in scenes on a headless engine: one-shots play to their end and
// overlap by summing, a source stops with its object, bad clips and bad
// fields fail the scene that names them, a source leads to the game's mixer,
// and without a device the mixer keeps step with the engine's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "AudioTestSupport.h"
#include "platform/audio/Audio.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw {
namespace {

using namespace bw::testing;

// Drives audio sources through real scenes on a headless engine and judges them by the samples the
// mixer produces. A test installs audio, writes a scene, loads it, then acts on the source and
// inspects the output. Installing comes before loading because it also writes the clips the scenes
// name. Time has two separate hands here: stepping runs engine frames, while rendering pulls sound
// from the mixer, and the two are tied together only when audio is installed to step with the
// clock. Stopped sounds fade briefly, so tests render a short stretch before they expect silence
// or count voices.
constexpr int ClipFrames = 1000;

// A ramp clip: sample i is 0.4 * i / ClipFrames, so sums and ends show exactly.
std::vector<float> RampSamples() {
    // Values run from 0 to 0.3996, and no two are alike, so a sound that starts a frame early or
    // late does not match.
    std::vector<float> s(ClipFrames);
    for (int i = 0; i < ClipFrames; ++i) s[size_t(i)] = 0.4f * float(i) / ClipFrames;
    return s;
}

class AudioSourceTest : public EngineFixture {
protected:
    void RegisterTypes() override {
        // Types must be registered before a scene that names them is loaded.
        RegisterTweenTypes();
        RegisterAudioTypes();
    }
    // Installs audio with the built-in mixer; rendering is left to the test unless stepped.
    AudioSystem& Install(bool stepWithClock = false) {
        // Float samples at 48 kHz are neither quantised nor resampled, which lets tests compare
        // output with the ramp exactly.
        WriteAsset("audio/ramp.wav", WavBytes(RampSamples(), 1, 48000, WavFormat::F32));
        // At 480 Hz a cycle is 100 frames, so the 4800 frames hold 48 whole cycles. The tone
        // therefore loops without a jump, and a 4800-frame render measures whole cycles wherever
        // it begins.
        WriteAsset("audio/tone.wav", WavBytes(Sine(480.0, 48000, 4800, 0.3f), 1, 48000, WavFormat::F32));
        auto audio = InstallAudio(E(), AudioDef{.MixerFile = "", .StepWithClock = stepWithClock});
        // The function returns a reference, so a fatal assertion cannot be used here. The error is
        // read only when there is one.
        EXPECT_TRUE(audio.Ok()) << (audio.Ok() ? "" : audio.GetError().Message);
        return *audio.Value();
    }
    // Looked up on each call, so no reference to an old mixer survives an engine reset.
    AudioMixer& Mixer() { return E().GetSystem<AudioSystem>()->Mixer(); }
    // Returns interleaved stereo, two floats per frame. Each call moves the mixer on, so the next
    // one continues where this one ended.
    std::vector<float> Render(int frames) {
        std::vector<float> out(size_t(2 * frames));
        Mixer().Render(out.data(), frames);
        return out;
    }
    // A scene of one object "Speaker" (under "Stand") with one source.
    void WriteSpeakerScene(const std::string& source) {
        WriteAsset("scenes/s.json", R"({"objects": [{"name": "Stand", "children": [
            {"name": "Speaker", "components": [)" +
                                        source + R"(]}]}]})");
    }
    // Searches the scene anew each time and gives null once the object or its source is gone, so
    // tests that destroy things hold no stale pointer.
    AudioSource* Speaker() {
        GameObject* o = E().Find("Speaker");
        return o ? o->GetComponent<AudioSource>() : nullptr;
    }
};

TEST_F(AudioSourceTest, OneShotPlaysToItsEnd) {
    Install();
    WriteSpeakerScene(R"({"type": "AudioSource", "Output": "UI", "PlayOnCreate": false})");
    Load("s");
    auto clip = E().GetAssets().Load<AudioClip>("audio/ramp.wav");
    ASSERT_TRUE(clip.Ok());
    ASSERT_FALSE(Speaker()->IsPlaying());
    Speaker()->PlayOneShot(clip.Value());
    EXPECT_TRUE(Speaker()->IsPlaying());
    // Twice the clip's length, so the second half shows that nothing follows the last sample.
    std::vector<float> out = Render(2 * ClipFrames);
    std::vector<float> ramp = RampSamples();
    for (int i = 0; i < 2 * ClipFrames; ++i) {
        float expected = i < ClipFrames ? ramp[size_t(i)] : 0.0f;
        // Exact equality: the mono clip must reach both sides at full level, with no gain, pan or
        // fade changing it.
        ASSERT_EQ(out[size_t(2 * i)], expected) << "frame " << i;
        ASSERT_EQ(out[size_t(2 * i + 1)], expected) << "frame " << i;
    }
    EXPECT_FALSE(Speaker()->IsPlaying());
    EXPECT_EQ(Mixer().ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, OverlappingOneShotsSum) {
    Install();
    WriteSpeakerScene(R"({"type": "AudioSource", "Output": "SFX", "PlayOnCreate": false})");
    Load("s");
    auto clip = E().GetAssets().Load<AudioClip>("audio/ramp.wav").Value();
    // The first shot is 300 frames in when the other two start together.
    const int offset = 300;
    Speaker()->PlayOneShot(clip);
    Render(offset);
    Speaker()->PlayOneShot(clip);
    Speaker()->PlayOneShot(clip, 0.5f);
    std::vector<float> out = Render(ClipFrames);
    std::vector<float> ramp = RampSamples();
    for (int i = 0; i < ClipFrames; ++i) {
        float first = i + offset < ClipFrames ? ramp[size_t(i + offset)] : 0.0f;
        // The later shots add 1 + 0.5 times the ramp. At frame 100 that is 0.16 from the first
        // shot plus 0.06, so 0.22. The highest sum, at frame 699, is about 0.82 and stays below
        // full scale. The comparison allows for float rounding in the sums.
        EXPECT_FLOAT_EQ(out[size_t(2 * i)], first + 1.5f * ramp[size_t(i)]) << "frame " << i;
    }
    EXPECT_FALSE(Speaker()->IsPlaying());
}

TEST_F(AudioSourceTest, SourceStopsWithItsObject) {
    // The actions find their objects when they run, not when the table is built, because each case
    // gets a new engine and scene.
    struct Case {
        const char* Name;
        std::function<void()> Act;
    } cases[] = {
        {"object destroyed", [this] { E().Destroy(E().Find("Speaker")); }},
        {"component destroyed", [this] { E().Destroy(Speaker()); }},
        {"parent destroyed at once", [this] { E().DestroyImmediate(E().Find("Stand")); }},
        {"scene unloaded", [this] { E().UnloadScene("s"); }},
        {"object hidden", [this] { E().Find("Speaker")->SetActive(false); }},
        {"parent hidden", [this] { E().Find("Stand")->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts every case from an empty engine, so audio has to be installed and the scene
        // written again.
        ResetEngine();
        Install();
        WriteSpeakerScene(R"({"type": "AudioSource", "Clip": "audio/tone.wav", "Loop": true, "Output": "Music"})");
        Load("s");
        ASSERT_TRUE(Speaker() && Speaker()->IsPlaying()) << "PlayOnCreate starts the clip";
        // Sound must be heard first, otherwise the silence afterwards would prove nothing.
        EXPECT_FALSE(Silent(Render(4800)));
        c.Act();
        // Engine frames come before rendering so that a removal carried out by the frame loop has
        // reached the mixer.
        Step(2);
        Render(512); // the stop's short fade
        // One second is ten rounds of the looping tone, so a voice that survived would be heard.
        EXPECT_TRUE(Silent(Render(48000)));
        EXPECT_EQ(Mixer().ActiveVoices(), 0);
    }
}

// Both sources are playing when their objects are hidden, and only the setting differs. Being
// hidden ends a sound for good; coming back does not resume it but applies PlayOnCreate afresh.
TEST_F(AudioSourceTest, ReactivatedSourceStartsAgainOnlyIfItPlaysOnCreate) {
    Install();
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Auto", "components": [{"type": "AudioSource", "Clip": "audio/tone.wav", "Loop": true}]},
        {"name": "Manual", "components": [{"type": "AudioSource", "Clip": "audio/tone.wav", "Loop": true, "PlayOnCreate": false}]}]})");
    Load("s");
    // These pointers may be kept across the test because the objects are only hidden, never
    // destroyed.
    AudioSource* autoSource = E().Find("Auto")->GetComponent<AudioSource>();
    AudioSource* manual = E().Find("Manual")->GetComponent<AudioSource>();
    manual->Play();
    ASSERT_TRUE(autoSource->IsPlaying() && manual->IsPlaying());
    GameObject* autoObject = autoSource->GetGameObject();
    GameObject* manualObject = manual->GetGameObject();
    autoObject->SetActive(false);
    manualObject->SetActive(false);
    Step(1);
    EXPECT_FALSE(autoSource->IsPlaying());
    EXPECT_FALSE(manual->IsPlaying());
    // Counted beforehand so that the refused call must add exactly one reported problem.
    const int problems = Problems();
    manual->Play(); // an inactive source cannot play
    EXPECT_EQ(Problems(), problems + 1);
    EXPECT_FALSE(manual->IsPlaying());
    autoObject->SetActive(true);
    manualObject->SetActive(true);
    // Checked with no frame in between: activation itself starts the source.
    EXPECT_TRUE(autoSource->IsPlaying());
    EXPECT_FALSE(manual->IsPlaying());
    Render(512); // the stopped sounds' fades
    // The single voice is the restarted one; both sounds cut off by hiding have faded out by now.
    EXPECT_EQ(Mixer().ActiveVoices(), 1);
}

TEST_F(AudioSourceTest, StopEndsTheClipAndEveryOneShot) {
    Install();
    WriteSpeakerScene(R"({"type": "AudioSource", "Clip": "audio/tone.wav", "Loop": true})");
    Load("s");
    Speaker()->PlayOneShot(Speaker()->Clip);
    Speaker()->PlayOneShot(Speaker()->Clip);
    // The looping clip and two one-shots are separate voices, although all three play the same
    // clip.
    EXPECT_EQ(Mixer().ActiveVoices(), 3);
    Speaker()->Stop();
    EXPECT_FALSE(Speaker()->IsPlaying()) << "stopped at once for the game";
    // The source already reports that it is not playing, yet its voices remain in the mixer until
    // their fade has been rendered.
    Render(512);
    EXPECT_TRUE(Silent(Render(4800)));
    EXPECT_EQ(Mixer().ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, VolumeReachesPlayingSounds) {
    Install();
    WriteSpeakerScene(R"({"type": "AudioSource", "Clip": "audio/tone.wav", "Loop": true, "Volume": 0.5})");
    Load("s");
    // RMS level of the tone at volume 1: 0.3 / sqrt(2) is 0.212, or about -13.5 dB. Each halving
    // of the volume takes off 6.02 dB, giving about -19.5 at 0.5 and -25.5 at 0.25.
    const double full = 20.0 * std::log10(0.3 / std::sqrt(2.0));
    EXPECT_NEAR(LevelDb(Render(4800)), full - 6.02, 0.05);
    Speaker()->Volume = 0.25f;
    Step(2); // the change travels in the source's update
    // Thrown away so that the passage from the old volume to the new one stays out of the
    // measurement.
    Render(512);
    EXPECT_NEAR(LevelDb(Render(4800)), full - 12.04, 0.05);
}

// Content that arrives after the start (the browser's music): a silent stand-in plays
// until the real file is written over it and reloaded; sources that played the stand-in
// play the new clip, the others only hold it; a damaged arrival changes nothing.
TEST_F(AudioSourceTest, AReloadedClipReplacesTheOldOneInItsSources) {
    Install();
    // Ten milliseconds of silence; its 480 frames also tell it apart from the ramp's 1000.
    WriteAsset("audio/late.wav", WavBytes(std::vector<float>(480, 0.0f), 1, 48000, WavFormat::F32));
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "Clip": "audio/late.wav", "Loop": true}]},
        {"name": "Held", "components": [{"type": "AudioSource", "Clip": "audio/late.wav", "PlayOnCreate": false}]},
        {"name": "Other", "components": [{"type": "AudioSource", "Clip": "audio/tone.wav", "Loop": true}]}]})");
    Load("s");
    auto source = [this](const char* name) { return E().Find(name)->GetComponent<AudioSource>(); };
    // These shared pointers keep the first clips alive, so the identity checks below stay
    // meaningful after a source has switched to another clip.
    const std::shared_ptr<AudioClip> standIn = source("Music")->Clip;
    const std::shared_ptr<AudioClip> tone = source("Other")->Clip;
    ASSERT_EQ(standIn->Frames(), 480);

    WriteAsset("audio/late.wav", std::string(1000, '#'));
    EXPECT_FALSE(E().GetSystem<AudioSystem>()->ReloadClip("audio/late.wav").Ok());
    EXPECT_EQ(source("Music")->Clip, standIn) << "a damaged arrival keeps the stand-in";
    // The asset cache must keep the old clip as well, or sources loaded later would differ from
    // those already in the scene.
    EXPECT_EQ(E().GetAssets().Load<AudioClip>("audio/late.wav").Value(), standIn);

    WriteAsset("audio/late.wav", WavBytes(RampSamples(), 1, 48000, WavFormat::F32));
    auto fresh = E().GetSystem<AudioSystem>()->ReloadClip("audio/late.wav");
    ASSERT_TRUE(fresh.Ok()) << fresh.GetError().Message;
    EXPECT_EQ((*fresh)->Frames(), ClipFrames);
    EXPECT_EQ(source("Music")->Clip, *fresh);
    EXPECT_EQ(source("Held")->Clip, *fresh);
    // A source playing another file keeps the very same clip object.
    EXPECT_EQ(source("Other")->Clip, tone);
    EXPECT_EQ(E().GetAssets().Load<AudioClip>("audio/late.wav").Value(), *fresh) << "later loads get the new clip";
    EXPECT_TRUE(source("Music")->IsPlaying());
    EXPECT_FALSE(source("Held")->IsPlaying()) << "a source that did not play the stand-in stays quiet";
    Render(512); // the stand-in's stop fades out
    // What sounds now: the ramp (looping, from its start) and the tone, nothing of the stand-in.
    EXPECT_EQ(Mixer().ActiveVoices(), 2);
    // With the tone gone, only the ramp can be in the output measured below.
    source("Other")->Stop();
    Render(512);
    // A render of one clip length covers the whole ramp wherever the loop stands, so its peak of
    // 0.3996 is included. The tone reaches only 0.3 and could not pass the 0.35 limit.
    const std::vector<float> out = Render(ClipFrames);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.35f) << "the ramp plays";
}

// Absent files, undecodable ones and a path leading out of the asset root all surface as
// MissingAsset. The scene's error wraps the clip's own, so the code is the same whatever the
// cause.
TEST_F(AudioSourceTest, BadClipFailsTheSceneThatNamesIt) {
    Install();
    WriteAsset("audio/garbage.wav", std::string(1000, '#'));
    WriteAsset("audio/garbage.ogg", std::string(1000, '#'));
    for (const char* clip : {"audio/missing.wav", "audio/garbage.wav", "audio/garbage.ogg", "../outside.wav"}) {
        SCOPED_TRACE(clip);
        WriteSpeakerScene(std::string(R"({"type": "AudioSource", "Clip": ")") + clip + "\"}");
        auto loaded = E().LoadSceneNow("s");
        ASSERT_FALSE(loaded.Ok());
        EXPECT_EQ(loaded.GetError().Code, ErrorCode::MissingAsset);
        const std::string& m = loaded.GetError().Message;
        // The path runs through Stand (objects/0) and Speaker (children/0) to its only component,
        // so it depends on the layout that WriteSpeakerScene builds.
        EXPECT_EQ(m.rfind("scenes/s.json: /objects/0/children/0/components/0/Clip: ", 0), 0u) << m;
        EXPECT_NE(m.find(clip), std::string::npos) << m;
    }
    // A failed load must leave no half-built scene behind.
    EXPECT_EQ(E().SceneCount(), 0);
}

// Covers an unknown group name, a value of the wrong type, and volumes just above and below the
// accepted range.
TEST_F(AudioSourceTest, BadFieldsFailTheScene) {
    Install();
    struct Case {
        const char* Source;
        const char* Field;
    } cases[] = {
        {R"({"type": "AudioSource", "Output": "Voices"})", "Output"},
        {R"({"type": "AudioSource", "Output": 3})", "Output"},
        {R"({"type": "AudioSource", "Volume": 1.5})", "Volume"},
        {R"({"type": "AudioSource", "Volume": -0.1})", "Volume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        WriteSpeakerScene(c.Source);
        auto loaded = E().LoadSceneNow("s");
        ASSERT_FALSE(loaded.Ok());
        // Either code will do, since the table mixes wrong types with values out of range.
        EXPECT_TRUE(loaded.GetError().Code == ErrorCode::InvalidValue ||
                    loaded.GetError().Code == ErrorCode::WrongType);
        // The colon after the field name makes sure the whole name ends the path.
        EXPECT_NE(loaded.GetError().Message.find(std::string("/components/0/") + c.Field + ": "), std::string::npos)
            << loaded.GetError().Message;
    }
}

TEST_F(AudioSourceTest, OutputGroupLeadsToTheGameMixer) {
    std::ifstream in(SourceMixerFile());
    std::stringstream text;
    text << in.rdbuf();
    // Copies the game's own mixer file into the test's assets, where the install below reads it
    // with default settings.
    WriteAsset("mixer.json", text.str());
    auto audio = InstallAudio(E());
    ASSERT_TRUE(audio.Ok()) << audio.GetError().Message;
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "MusicMan", "components": [{"type": "AudioSource", "Output": "Music"}]},
        {"name": "Button", "components": [{"type": "AudioSource", "Output": "UI"}]},
        {"name": "Plain", "components": [{"type": "AudioSource"}]}]})");
    Load("s");
    AudioMixerGroup* music = E().Find("MusicMan")->GetComponent<AudioSource>()->OutputGroup();
    AudioMixerGroup* ui = E().Find("Button")->GetComponent<AudioSource>()->OutputGroup();
    ASSERT_TRUE(music && ui);
    EXPECT_EQ(music->Name(), "Music");
    // A source that names no output goes to the master group.
    EXPECT_EQ(E().Find("Plain")->GetComponent<AudioSource>()->OutputGroup(), &(*audio)->Mixer().Master());
    EXPECT_EQ(&music->Mixer(), &ui->Mixer()) << "every source reaches the same mixer";
    // Written through one group and read through the other, so the value can only arrive if both
    // lead to the same mixer.
    ASSERT_TRUE(ui->Mixer().SetFloat("LPFilter", 1000.0f));
    float cutoff = 0.0f;
    ASSERT_TRUE(music->Mixer().GetFloat("LPFilter", cutoff));
    EXPECT_EQ(cutoff, 1000.0f);
}

// No mixer file is written here, so the default install cannot find one. The failed install must
// not leave an audio system registered in the engine.
TEST_F(AudioSourceTest, MissingMixerFileFailsTheInstall) {
    auto audio = InstallAudio(E());
    ASSERT_FALSE(audio.Ok());
    EXPECT_EQ(audio.GetError().Code, ErrorCode::FileNotFound);
    EXPECT_EQ(E().GetSystem<AudioSystem>(), nullptr);
}

// Headless, the mixer renders what each frame's time covers, so a 0.1 s
// one-shot ends after six frames at 60 frames per second, and a paused
// engine holds it.
TEST_F(AudioSourceTest, HeadlessMixerKeepsStepWithTheClock) {
    AudioSystem& audio = Install(true);
    EXPECT_FALSE(audio.HasDevice());
    WriteSpeakerScene(R"({"type": "AudioSource", "Clip": "audio/tone.wav"})");
    Load("s");
    ASSERT_TRUE(Speaker()->IsPlaying());
    Step(1);
    EXPECT_EQ(audio.LastOutput().size(), 2u * 800u) << "one frame is 800 frames of sound";
    EXPECT_FALSE(Silent(audio.LastOutput()));
    // Losing focus pauses the engine; the 30 frames that follow must neither render sound nor use
    // up the clip.
    Backend().SetFocused(false);
    Step(30);
    EXPECT_TRUE(Speaker()->IsPlaying()) << "held while the engine is paused";
    Backend().SetFocused(true);
    // Five unpaused frames have now rendered 4000 of the clip's 4800 frames, so it still has one
    // frame's worth left.
    Step(4);
    EXPECT_TRUE(Speaker()->IsPlaying());
    Step(1);
    EXPECT_FALSE(Speaker()->IsPlaying());
    // Six frames of 800 make 4800; any sound rendered during the pause would raise the total.
    EXPECT_EQ(audio.RenderedFrames(), 6 * 800);

    // Muting silences what is put out even though a clip has just been started again.
    audio.SetMuted(true);
    Speaker()->Play();
    Step(2);
    EXPECT_TRUE(Silent(audio.LastOutput()));
}

} // namespace
} // namespace bw
