// The game's mixer (assets/mixer.json) rendered into buffers: the music's
// low-pass, the two level parameters and their groups, smooth parameter
// changes, unknown names, the mute and pause switches and the voice limit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AudioTestSupport.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/Limiter.h"
#include "platform/core/Assets.h"
#include "support/LogCapture.h"

namespace bw {
namespace {

using namespace bw::testing;

constexpr float Amplitude = 0.5f;
const double SineLevelDb = 20.0 * std::log10(Amplitude / std::sqrt(2.0)); // RMS of the test sine

class GameMixerTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // A new mixer from the game's file.
    void Fresh() {
        Assets assets(std::filesystem::path(SourceMixerFile()).parent_path());
        auto def = LoadMixerFile(assets, "mixer.json");
        ASSERT_TRUE(def.Ok()) << def.GetError().Message;
        _mixer = std::make_unique<AudioMixer>(def.Value());
    }
    void TearDown() override { _mixer.reset(); }
    AudioMixerGroup& Group(const char* name) {
        AudioMixerGroup* g = _mixer->FindGroup(name);
        EXPECT_NE(g, nullptr) << name;
        return g ? *g : _mixer->Master();
    }
    VoiceId Tone(const char* group, double hz) {
        return _mixer->Play(SineClip(hz, Amplitude), Group(group), 1.0f, true);
    }

    LogCapture _log;
    std::unique_ptr<AudioMixer> _mixer;
};

TEST_F(GameMixerTest, StartsAtTheFileValues) {
    struct Case {
        const char* Name;
        float Value;
    } cases[] = {{"MusicVolume", 0.0f}, {"LPFilter", 20000.0f}, {"Volume", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        float v = -1.0f;
        ASSERT_TRUE(_mixer->GetFloat(c.Name, v));
        EXPECT_EQ(v, c.Value);
    }
    EXPECT_EQ(_mixer->Master().Name(), "Master");
    for (const char* g : {"Music", "SFX", "UI"}) EXPECT_EQ(Group(g).Parent(), &_mixer->Master()) << g;
}

TEST_F(GameMixerTest, LowPassOnMusicShapesTheTone) {
    struct Case {
        double Hz;
        float Cutoff;
        double MinDropDb, MaxDropDb; // level below the unfiltered tone
    } cases[] = {
        {5000.0, 200.0f, 30.0, 200.0},                               // well above the cutoff: strongly cut
        {100.0, 200.0f, -1.0, 1.0},                                  // below it: passes within 1 dB
        {1000.0, 20000.0f, -0.2, 0.2},                               // open filter: untouched
        {10000.0, 20000.0f, -0.5, 0.5}, {1000.0, 1000.0f, 2.5, 3.5}, // at the cutoff: -3 dB, no resonant peak
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Hz) + " Hz through " + std::to_string(c.Cutoff) + " Hz");
        Fresh();
        ASSERT_TRUE(_mixer->SetFloat("LPFilter", c.Cutoff));
        Tone("Music", c.Hz);
        RenderSeconds(*_mixer, 0.25); // the cutoff glide and the filter settle
        std::vector<float> out = RenderSeconds(*_mixer, 0.5);
        double drop = SineLevelDb - LevelDb(out);
        EXPECT_GE(drop, c.MinDropDb);
        EXPECT_LE(drop, c.MaxDropDb);
    }
}

TEST_F(GameMixerTest, LevelParametersSilenceTheirGroupsOnly) {
    struct Case {
        const char* Parameter;
        const char* Group;
        bool Silenced;
    } cases[] = {
        {"MusicVolume", "Music", true}, {"MusicVolume", "SFX", false}, {"MusicVolume", "UI", false},
        {"Volume", "SFX", true},        {"Volume", "UI", true},        {"Volume", "Music", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Parameter) + " at -100 dB, tone on " + c.Group);
        Fresh();
        Tone(c.Group, 440.0);
        RenderSeconds(*_mixer, 0.1);
        ASSERT_TRUE(_mixer->SetFloat(c.Parameter, -100.0f));
        RenderSeconds(*_mixer, 0.02); // the level glides for about 5 ms
        std::vector<float> off = RenderSeconds(*_mixer, 0.5);
        if (c.Silenced) EXPECT_TRUE(Silent(off)) << "level " << LevelDb(off) << " dB";
        else EXPECT_NEAR(LevelDb(off), SineLevelDb, 0.1);

        ASSERT_TRUE(_mixer->SetFloat(c.Parameter, 0.0f));
        RenderSeconds(*_mixer, 0.02);
        EXPECT_NEAR(LevelDb(RenderSeconds(*_mixer, 0.5)), SineLevelDb, 0.1) << "back on at 0 dB";
    }
}

TEST_F(GameMixerTest, IntermediateGainsScaleTheLevel) {
    Tone("SFX", 440.0);
    ASSERT_TRUE(_mixer->SetFloat("Volume", -6.0f));
    RenderSeconds(*_mixer, 0.05);
    EXPECT_NEAR(LevelDb(RenderSeconds(*_mixer, 0.5)), SineLevelDb - 6.0, 0.05);
    ASSERT_TRUE(_mixer->SetFloat("Volume", -79.0f)); // still audible, far down
    RenderSeconds(*_mixer, 0.05);
    EXPECT_NEAR(LevelDb(RenderSeconds(*_mixer, 0.5)), SineLevelDb - 79.0, 0.05);
}

// Changing a parameter every block for a second must never step the output
// much more than the tone itself moves between samples. A click is a jump of
// the order of the tone's amplitude (here 17 times its largest step); a glide
// of level or phase adds a little to the slope, hence the margin of 25 %.
TEST_F(GameMixerTest, ParameterChangesEveryBlockDoNotClick) {
    const double hz = 440.0;
    const float toneStep = float(Amplitude * 2.0 * M_PI * hz / AudioMixer::SampleRate);
    const float allowed = 1.25f * toneStep;
    struct Case {
        const char* Parameter;
        float Low, High;
        bool LogSweep;
    } cases[] = {
        {"LPFilter", 200.0f, 20000.0f, true},
        {"MusicVolume", -100.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Parameter);
        Fresh();
        Tone("Music", hz);
        RenderSeconds(*_mixer, 0.1);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pick(0.0f, 1.0f);
        std::vector<float> out(2 * AudioMixer::SampleRate);
        bool high = false;
        for (int done = 0; done < AudioMixer::SampleRate; done += 512) {
            // Alternate between the extremes, landing at a random point of the range.
            float t = high ? 1.0f : pick(rng) * 0.2f;
            high = !high;
            float value = c.LogSweep ? c.Low * std::pow(c.High / c.Low, t) : c.Low + (c.High - c.Low) * t;
            ASSERT_TRUE(_mixer->SetFloat(c.Parameter, value));
            _mixer->Render(out.data() + 2 * done, std::min(512, AudioMixer::SampleRate - done));
        }
        EXPECT_GT(LevelDb(out), SineLevelDb - 30.0) << "the tone is still heard";
        EXPECT_LE(MaxStep(out, 0), allowed);
        EXPECT_LE(MaxStep(out, 1), allowed);

        std::vector<float> clicked = out; // the measure does see a small click
        clicked[2 * 24000] += 0.1f;
        EXPECT_GT(MaxStep(clicked, 0), allowed);
    }
}

TEST_F(GameMixerTest, UnknownParameterLogsOnceAndChangesNothing) {
    Tone("SFX", 440.0);
    RenderSeconds(*_mixer, 0.05);
    const int before = Log::CapturedProblems();
    EXPECT_FALSE(_mixer->SetFloat("Volumee", -100.0f));
    EXPECT_EQ(Log::CapturedProblems(), before + 1);
    for (const char* name : {"MusicVolume", "Volume"}) {
        float v = 1.0f;
        ASSERT_TRUE(_mixer->GetFloat(name, v));
        EXPECT_EQ(v, 0.0f) << name;
    }
    float cutoff = 0.0f;
    ASSERT_TRUE(_mixer->GetFloat("LPFilter", cutoff));
    EXPECT_EQ(cutoff, 20000.0f);
    EXPECT_NEAR(LevelDb(RenderSeconds(*_mixer, 0.5)), SineLevelDb, 0.1);

    float untouched = 123.0f;
    EXPECT_FALSE(_mixer->GetFloat("Nope", untouched));
    EXPECT_EQ(untouched, 123.0f);
    EXPECT_FALSE(_mixer->SetFloat("Volume", std::nanf("")));
    float v = 1.0f;
    ASSERT_TRUE(_mixer->GetFloat("Volume", v));
    EXPECT_EQ(v, 0.0f);
}

// The cutoff ramp reads back what it wrote, even a value past the range the
// filter runs at, and sees no smoothing.
TEST_F(GameMixerTest, ParametersReadBackAsWritten) {
    for (float v : {20469.13f, 1475.0f, 200.0f, 30000.0f, 5.0f}) {
        ASSERT_TRUE(_mixer->SetFloat("LPFilter", v));
        float read = 0.0f;
        ASSERT_TRUE(_mixer->GetFloat("LPFilter", read));
        EXPECT_EQ(read, v);
    }
    RenderSeconds(*_mixer, 0.05); // out-of-range values are clamped for sound, not refused
}

TEST_F(GameMixerTest, MuteSilencesWhileVoicesPlayOn) {
    VoiceId shot = _mixer->Play(SineClip(440.0, Amplitude, 0.3), Group("SFX"), 1.0f, false);
    VoiceId music = Tone("Music", 220.0);
    _mixer->SetMuted(true);
    RenderSeconds(*_mixer, 0.02);
    EXPECT_TRUE(Silent(RenderSeconds(*_mixer, 0.5)));
    EXPECT_FALSE(_mixer->IsPlaying(shot)) << "time went on while muted";
    EXPECT_TRUE(_mixer->IsPlaying(music));
    _mixer->SetMuted(false);
    RenderSeconds(*_mixer, 0.02);
    EXPECT_NEAR(LevelDb(RenderSeconds(*_mixer, 0.5)), SineLevelDb, 0.1);
}

TEST_F(GameMixerTest, PauseSilencesAndHoldsVoices) {
    VoiceId shot = _mixer->Play(SineClip(440.0, Amplitude, 0.3), Group("UI"), 1.0f, false);
    RenderSeconds(*_mixer, 0.1);
    _mixer->SetPaused(true);
    RenderSeconds(*_mixer, 0.02);
    EXPECT_TRUE(Silent(RenderSeconds(*_mixer, 1.0)));
    EXPECT_TRUE(_mixer->IsPlaying(shot)) << "held while paused";
    _mixer->SetPaused(false);
    std::vector<float> rest = RenderSeconds(*_mixer, 0.3);
    EXPECT_FALSE(_mixer->IsPlaying(shot)) << "the rest played after the pause";
    EXPECT_GT(LevelDb(rest, 0, 4800), SineLevelDb - 1.0);
}

// Sounds that pile up past full scale are held under the ceiling, not squared
// off; the level comes back once the pile-up is over, and a mix below the
// ceiling passes untouched.
TEST_F(GameMixerTest, APileUpOfSoundsIsLimitedNotClipped) {
    for (const char* group : {"Music", "SFX", "UI"}) Tone(group, 440.0); // in phase: peaks add up to 1.5
    const std::vector<float> loud = RenderSeconds(*_mixer, 0.5);
    float peak = 0;
    for (float v : loud) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, Limiter::Ceiling + 1e-6f);
    EXPECT_GT(peak, Limiter::Ceiling * 0.95f) << "the limiter holds the level near the ceiling, not far below";

    Fresh();
    Tone("SFX", 440.0);
    EXPECT_NEAR(LevelDb(RenderSeconds(*_mixer, 0.5)), SineLevelDb, 0.01) << "a mix under the ceiling is untouched";
}

// A mono sound at the mixer's rate is kept mono, half the memory of a stereo copy, and
// plays on both sides exactly as that copy does: through the fade-in at its start,
// steady, and through the fade-out when stopped.
TEST(MixerVoices, MonoClipPlaysAsItsStereoCopy) {
    const std::vector<float> mono = Sine(440.0, AudioClip::SampleRate, 9600, 0.5f);
    std::vector<float> stereo;
    for (float v : mono) stereo.insert(stereo.end(), {v, v});
    const auto monoClip = MonoClip(mono);
    const auto stereoClip = AudioClip::FromPcm(stereo.data(), int64_t(mono.size()), 2, AudioClip::SampleRate);
    EXPECT_EQ(monoClip->HeldChannels(), 1);
    EXPECT_EQ(monoClip->Samples().size(), mono.size());
    EXPECT_EQ(monoClip->Frames(), stereoClip->Frames());

    std::vector<float> heard[2];
    for (int k = 0; k < 2; ++k) {
        AudioMixer mixer(DefaultMixerDef());
        VoiceId voice = mixer.Play(k == 0 ? monoClip : stereoClip, mixer.Master(), 0.8f, true);
        heard[k] = RenderSeconds(mixer, 0.05);
        mixer.Stop(voice);
        const std::vector<float> tail = RenderSeconds(mixer, 0.05);
        heard[k].insert(heard[k].end(), tail.begin(), tail.end());
    }
    ASSERT_EQ(heard[0].size(), heard[1].size());
    EXPECT_GT(LevelDb(heard[0], 0, 2400), -20.0) << "the sound is heard";
    for (size_t i = 0; i < heard[0].size(); ++i) ASSERT_EQ(heard[0][i], heard[1][i]) << "sample " << i;
}

TEST(MixerVoices, ExtraVoicesAreDroppedWithOneLine) {
    LogCapture log;
    {
        AudioMixer mixer(DefaultMixerDef(), 4);
        auto clip = SineClip(440.0, 0.1f, 0.1);
        std::vector<VoiceId> voices;
        for (int i = 0; i < 4; ++i) voices.push_back(mixer.Play(clip, mixer.Master(), 1.0f, false));
        for (VoiceId v : voices) EXPECT_TRUE(v.Valid());
        EXPECT_FALSE(mixer.Play(clip, mixer.Master(), 1.0f, false).Valid());
        EXPECT_FALSE(mixer.Play(clip, mixer.Master(), 1.0f, false).Valid());
        EXPECT_EQ(Log::CapturedProblems(), 1);
        RenderSeconds(mixer, 0.2);
        EXPECT_EQ(mixer.ActiveVoices(), 0);
        VoiceId again = mixer.Play(clip, mixer.Master(), 1.0f, false);
        EXPECT_TRUE(again.Valid());
        EXPECT_FALSE(mixer.IsPlaying(voices[0])) << "an old id never reaches a reused slot";
        EXPECT_TRUE(mixer.IsPlaying(again));
    }
}

} // namespace
} // namespace bw
