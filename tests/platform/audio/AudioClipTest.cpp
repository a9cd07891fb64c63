// Clips: WAV in its common sample formats, mono and stereo; files at other
// rates resampled to 48 kHz with the right length and a faithful waveform;
// Ogg Vorbis; and damaged files refused with a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AudioTestSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/Resampler.h"
#include "support/EngineFixture.h"

namespace bw {
namespace {

using namespace bw::testing;

class AudioClipTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterAudioLoaders(_assets); }
    Result<std::shared_ptr<AudioClip>> LoadFile(const std::string& rel, const std::string& bytes) {
        _dir.Write(rel, bytes);
        return _assets.Load<AudioClip>(rel);
    }

    TempDir _dir;
    Assets _assets{_dir.Path()};
};

TEST_F(AudioClipTest, WavFormatsDecodeToTheSameWaveform) {
    struct Case {
        const char* Name;
        WavFormat Format;
        int Channels;
        float Tolerance;
    } cases[] = {
        {"u8 mono", WavFormat::U8, 1, 1.0f / 100.0f},
        {"s16 mono", WavFormat::S16, 1, 1.0f / 30000.0f},
        {"s16 stereo", WavFormat::S16, 2, 1.0f / 30000.0f},
        {"f32 mono", WavFormat::F32, 1, 0.0f},
        {"f32 stereo", WavFormat::F32, 2, 0.0f},
    };
    const int frames = 4800;
    std::vector<float> left = Sine(440.0, 48000, frames, 0.5f), right = Sine(660.0, 48000, frames, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<float> interleaved;
        for (int i = 0; i < frames; ++i) {
            interleaved.push_back(left[size_t(i)]);
            if (c.Channels == 2) interleaved.push_back(right[size_t(i)]);
        }
        auto clip =
            LoadFile(std::string("audio/") + c.Name + ".wav", WavBytes(interleaved, c.Channels, 48000, c.Format));
        ASSERT_TRUE(clip.Ok()) << clip.GetError().Message;
        ASSERT_EQ((*clip)->Frames(), frames);
        EXPECT_EQ((*clip)->SourceChannels(), c.Channels);
        const std::vector<float>& s = (*clip)->Samples();
        float worst = 0.0f;
        for (int i = 0; i < frames; ++i) {
            worst = std::max(worst, std::fabs(s[size_t(2 * i)] - left[size_t(i)]));
            float expectRight = c.Channels == 2 ? right[size_t(i)] : left[size_t(i)]; // mono plays on both sides
            worst = std::max(worst, std::fabs(s[size_t(2 * i + 1)] - expectRight));
        }
        EXPECT_LE(worst, c.Tolerance);
    }
}

// The resampled tone must match the same tone made at 48 kHz, away from the
// clip's edges where the kernel runs out of input.
TEST_F(AudioClipTest, OtherRatesAreResampledFaithfully) {
    struct Case {
        int Rate;
        double Hz;
    } cases[] = {{44100, 1000.0}, {44100, 15000.0}, {22050, 440.0}, {32000, 3000.0}, {96000, 5000.0}, {44056, 1000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz file, " + std::to_string(c.Hz) + " Hz tone");
        std::vector<float> tone = Sine(c.Hz, c.Rate, c.Rate, 0.5f); // one second
        auto clip = LoadFile("audio/tone" + std::to_string(c.Rate) + "_" + std::to_string(int(c.Hz)) + ".wav",
                             WavBytes(tone, 1, c.Rate, WavFormat::F32));
        ASSERT_TRUE(clip.Ok()) << clip.GetError().Message;
        EXPECT_EQ((*clip)->Frames(), 48000) << "one second at 48 kHz";
        EXPECT_EQ((*clip)->SourceRate(), c.Rate);
        std::vector<float> ideal = Sine(c.Hz, 48000, 48000, 0.5f);
        double errorPower = 0.0, signalPower = 0.0;
        for (size_t i = 2000; i < 46000; ++i) {
            double e = (*clip)->Samples()[2 * i] - ideal[i];
            errorPower += e * e;
            signalPower += double(ideal[i]) * ideal[i];
        }
        EXPECT_LT(10.0 * std::log10(errorPower / signalPower), -70.0) << "error relative to the tone, dB";
    }
}

TEST(Resampler, LengthsRoundToTheNearestFrame) {
    EXPECT_EQ(ResampledLength(44100, 44100, 48000), 48000);
    EXPECT_EQ(ResampledLength(1, 44100, 48000), 1);
    EXPECT_EQ(ResampledLength(147, 44100, 48000), 160);
    EXPECT_EQ(ResampledLength(0, 22050, 48000), 0);
    EXPECT_EQ(ResampledLength(96001, 96000, 48000), 48001);
}

TEST(Resampler, DownsamplingRemovesWhatTheNewRateCannotHold) {
    // 30 kHz at 96 kHz would fold back to 18 kHz at 48 kHz.
    std::vector<float> mono = Sine(30000.0, 96000, 96000, 0.5f);
    std::vector<float> stereo;
    for (float f : mono)
        stereo.insert(stereo.end(), {f, f});
    std::vector<float> out = ResampleStereo(stereo.data(), 96000, 96000, 48000);
    EXPECT_LT(LevelDb(out, 2000, 46000), -80.0);
}

TEST_F(AudioClipTest, OggVorbisDecodesAndResamples) {
    const std::string source = BW_TEST_OGG;
    if (source.empty()) GTEST_SKIP() << "ffmpeg was not found at build time; no Ogg test file";
    std::ifstream in(source, std::ios::binary);
    ASSERT_TRUE(in) << source;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto clip = LoadFile("audio/tone.ogg", bytes);
    ASSERT_TRUE(clip.Ok()) << clip.GetError().Message;
    EXPECT_EQ((*clip)->SourceRate(), 44100);
    EXPECT_EQ((*clip)->SourceChannels(), 1);
    EXPECT_NEAR(double((*clip)->Frames()), 48000.0, 48.0) << "one second";
    // ffmpeg's test sine has an amplitude of 1/8.
    EXPECT_NEAR(LevelDb((*clip)->Samples(), 4800, 43200), 20.0 * std::log10(0.125 / std::sqrt(2.0)), 0.5);

    // Cut anywhere, even exactly between two pages past the headers, a file is refused as
    // a cut-off WAV is: the decoder alone would play what is left.
    const size_t lastPage = bytes.rfind("OggS");
    ASSERT_GT(lastPage, 200u);
    for (size_t keep : {size_t(60), bytes.size() / 2, lastPage, bytes.size() - 1}) {
        SCOPED_TRACE(keep);
        auto truncated = LoadFile("audio/truncated.ogg", bytes.substr(0, keep));
        ASSERT_FALSE(truncated.Ok());
        EXPECT_EQ(truncated.GetError().Code, ErrorCode::ParseError);
        EXPECT_EQ(truncated.GetError().Message.rfind("audio/truncated.ogg: ", 0), 0u) << truncated.GetError().Message;
    }
}

TEST_F(AudioClipTest, DamagedFilesAreRefusedNamingTheFile) {
    std::string wav = WavBytes(Sine(440.0, 48000, 480, 0.5f), 1, 48000);
    std::string threeChannels = WavBytes(std::vector<float>(300, 0.1f), 3, 48000);
    struct Case {
        const char* File;
        std::string Bytes;
        ErrorCode Code;
    } cases[] = {
        {"audio/garbage.wav", std::string(2000, 'x'), ErrorCode::ParseError},
        {"audio/empty.wav", "", ErrorCode::ParseError},
        {"audio/header-only.wav", wav.substr(0, 20), ErrorCode::ParseError},
        {"audio/surround.wav", threeChannels, ErrorCode::InvalidValue},
        {"audio/garbage.ogg", std::string(2000, '\x4f'), ErrorCode::ParseError},
        {"audio/empty.ogg", "", ErrorCode::ParseError},
        {"audio/wav-named.ogg", wav, ErrorCode::ParseError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        auto clip = LoadFile(c.File, c.Bytes);
        ASSERT_FALSE(clip.Ok());
        EXPECT_EQ(clip.GetError().Code, c.Code);
        EXPECT_EQ(clip.GetError().Message.rfind(std::string(c.File) + ": ", 0), 0u) << clip.GetError().Message;
    }
}

} // namespace
} // namespace bw
