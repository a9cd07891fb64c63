// Clips: WAV in its common sample formats, mono and stereo; files at other
// rates resampled to 48 kHz with the right length and a faithful waveform;
// Ogg Vorbis; and damaged files refused with a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AudioTestSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/Resampler.h"
#include "support/EngineFixture.h"

namespace bw {
namespace {

using namespace bw::testing;

// Checks how sound files become clips by generating the bytes in memory, writing them to a
// temporary directory and loading them through the asset system. What comes back is compared with
// the waveform it was made from, or, for damaged input, with the expected error code and message
// prefix. Short clips are read from their held samples, while long ones are pulled through a
// stream or played through a mixer. Loaders are registered in the fixture's setup, before a test's
// first load. The streaming fixture builds on the plain one and computes its signal from the frame
// index, so tests can recompute the expected values.
class AudioClipTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAudioLoaders(_assets); }
    // Writing comes first because the load reads the path from disk. Cases that expect different
    // clips use different paths, so an earlier clip cannot stand in for a later one.
    Result<std::shared_ptr<AudioClip>> LoadFile(const std::string& rel, const std::string& bytes) {
        _dir.Write(rel, bytes);
        return _assets.Load<AudioClip>(rel);
    }

    // Declared before the assets because members are initialised in this order and the assets take
    // the directory's path; destruction runs the other way, so the directory outlives them.
    TempDir _dir;
    Assets _assets{_dir.Path()};
};

TEST_F(AudioClipTest, WavFormatsDecodeToTheSameWaveform) {
    struct Case {
        const char* Name;
        WavFormat Format;
        int Channels;
        // Largest allowed error in one sample. An 8-bit step is 1/128, about 0.0078, and fits
        // within 1/100; a 16-bit step is 1/32768 and fits just within 1/30000; floats must come
        // back equal.
        float Tolerance;
    } cases[] = {
        {"u8 mono", WavFormat::U8, 1, 1.0f / 100.0f},
        {"s16 mono", WavFormat::S16, 1, 1.0f / 30000.0f},
        {"s16 stereo", WavFormat::S16, 2, 1.0f / 30000.0f},
        {"f32 mono", WavFormat::F32, 1, 0.0f},
        {"f32 stereo", WavFormat::F32, 2, 0.0f},
    };
    const int frames = 4800;
    // The two channels differ in both pitch and level, so swapped or duplicated channels exceed
    // the tolerance.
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
        // Fatal rather than an expectation, since the comparison below indexes samples by this
        // frame count.
        ASSERT_EQ((*clip)->Frames(), frames);
        EXPECT_EQ((*clip)->SourceChannels(), c.Channels);
        EXPECT_EQ((*clip)->HeldChannels(), c.Channels) << "a mono file at 48 kHz is kept mono";
        const std::vector<float>& s = (*clip)->Samples();
        float worst = 0.0f;
        for (int i = 0; i < frames; ++i) {
            // The stride follows the held channels: frame 3 is sample 3 in a mono clip, but
            // samples 6 and 7 in a stereo one.
            worst = std::max(worst, std::fabs(s[size_t(c.Channels * i)] - left[size_t(i)]));
            if (c.Channels == 2) worst = std::max(worst, std::fabs(s[size_t(2 * i + 1)] - right[size_t(i)]));
        }
        EXPECT_LE(worst, c.Tolerance);
    }
}

// The resampled tone must match the same tone made at 48 kHz, away from the
// clip's edges where the kernel runs out of input.
TEST_F(AudioClipTest, OtherRatesAreResampledFaithfully) {
    // 44100 to 48000 reduces to 147:160, while 44056 only reduces to 5507:6000, so a ratio with
    // large terms is covered too. 96000 is the one case that goes down in rate, and 15000 Hz lies
    // closest to its file's limit of half the rate.
    struct Case {
        int Rate;
        double Hz;
    } cases[] = {{44100, 1000.0}, {44100, 15000.0}, {22050, 440.0}, {32000, 3000.0}, {96000, 5000.0}, {44056, 1000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz file, " + std::to_string(c.Hz) + " Hz tone");
        std::vector<float> tone = Sine(c.Hz, c.Rate, c.Rate, 0.5f); // one second
        // The name carries rate and pitch because 44100 appears twice with different tones.
        auto clip = LoadFile("audio/tone" + std::to_string(c.Rate) + "_" + std::to_string(int(c.Hz)) + ".wav",
                             WavBytes(tone, 1, c.Rate, WavFormat::F32));
        ASSERT_TRUE(clip.Ok()) << clip.GetError().Message;
        EXPECT_EQ((*clip)->Frames(), 48000) << "one second at 48 kHz";
        EXPECT_EQ((*clip)->SourceRate(), c.Rate);
        std::vector<float> ideal = Sine(c.Hz, 48000, 48000, 0.5f);
        double errorPower = 0.0, signalPower = 0.0;
        // The index is doubled because a resampled clip is held as stereo pairs even when its file
        // is mono; this reads the left side.
        for (size_t i = 2000; i < 46000; ++i) {
            double e = (*clip)->Samples()[2 * i] - ideal[i];
            errorPower += e * e;
            signalPower += double(ideal[i]) * ideal[i];
        }
        // A power ratio of -70 dB is one in ten million, so the error's RMS must stay below about
        // 1/3162 of the tone's.
        EXPECT_LT(10.0 * std::log10(errorPower / signalPower), -70.0) << "error relative to the tone, dB";
    }
}

// The exact length is frames * to / from, rounded. One frame at 44100 gives 1.09 and stays 1, 147
// gives exactly 160, and 96001 at 96000 gives 48000.5, which shows that a half rounds up.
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
    // The resampler takes interleaved pairs, so each mono sample is written twice.
    for (float f : mono) stereo.insert(stereo.end(), {f, f});
    std::vector<float> out = ResampleStereo(stereo.data(), 96000, 96000, 48000);
    // The input's RMS level is about -9 dB, so the filter has to take away some 71 dB. The first
    // and last 2000 frames are left out because the kernel runs short of input there.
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
    // 48 frames is one millisecond of leeway on the decoded and resampled length.
    EXPECT_NEAR(double((*clip)->Frames()), 48000.0, 48.0) << "one second";
    // ffmpeg's test sine has an amplitude of 1/8.
    EXPECT_NEAR(LevelDb((*clip)->Samples(), 4800, 43200), 20.0 * std::log10(0.125 / std::sqrt(2.0)), 0.5);

    // Cut anywhere, even exactly between two pages past the headers, a file is refused as
    // a cut-off WAV is: the decoder alone would play what is left.
    const size_t lastPage = bytes.rfind("OggS");
    ASSERT_GT(lastPage, 200u);
    // The cuts fall inside the first 60 bytes, halfway, on a page boundary and one byte short of
    // the end.
    for (size_t keep : {size_t(60), bytes.size() / 2, lastPage, bytes.size() - 1}) {
        SCOPED_TRACE(keep);
        auto truncated = LoadFile("audio/truncated.ogg", bytes.substr(0, keep));
        ASSERT_FALSE(truncated.Ok());
        EXPECT_EQ(truncated.GetError().Code, ErrorCode::ParseError);
        EXPECT_EQ(truncated.GetError().Message.rfind("audio/truncated.ogg: ", 0), 0u) << truncated.GetError().Message;
    }
}

// Each case goes through the loader its extension selects, so a well-formed WAV under an .ogg name
// is refused as well. Three channels are a different failure: the file parses, but its channel
// count is not accepted, hence InvalidValue instead of ParseError.
TEST_F(AudioClipTest, DamagedFilesAreRefusedNamingTheFile) {
    std::string wav = WavBytes(Sine(440.0, 48000, 480, 0.5f), 1, 48000);
    // 300 samples over 3 channels make 100 whole frames, so only the channel count is at fault.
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
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the file's name.
        EXPECT_EQ(clip.GetError().Message.rfind(std::string(c.File) + ": ", 0), 0u) << clip.GetError().Message;
    }
}

// Long clips stream: the clip keeps the file's bytes, and a voice decodes
// what it plays in blocks, looping back to the start without a seam.
class StreamedClipTest : public AudioClipTest {
protected:
    static constexpr int Rate = 48000;
    static constexpr int64_t Frames = int64_t(AudioClip::StreamSeconds * Rate) + 4321; // just past the threshold
    // Left and right of a recognisable signal: a ramp of 1/4096 per frame with a sine on the right.
    static float Left(int64_t i) { return float(i % 4096) / 4096.0f - 0.5f; }
    // The angle is computed in double to keep its precision at high frame numbers. The ramp on the
    // left is made of exact multiples of 1/4096, and both sides return the same float on every
    // call, which lets float files be compared with zero tolerance.
    static float Right(int64_t i) { return 0.25f * float(std::sin(double(i) * 0.01)); }
    // The length is given in frames at the given rate, not in seconds: 64000 frames at 32000 last
    // two seconds.
    static std::string Wav(int channels, WavFormat format, int64_t frames = Frames, int rate = Rate) {
        std::vector<float> s;
        for (int64_t i = 0; i < frames; ++i) {
            s.push_back(Left(i));
            if (channels == 2) s.push_back(Right(i));
        }
        return WavBytes(s, channels, rate, format);
    }
    // Everything a fresh stream of the clip gives, read in uneven blocks.
    static std::vector<float> ReadAll(const AudioClip& clip) {
        std::unique_ptr<ClipStream> stream = clip.OpenStream();
        EXPECT_TRUE(stream);
        std::vector<float> out;
        // The fatal assertions of gtest need a function returning void, so a missing stream is
        // recorded above and then yields an empty result.
        if (!stream) return out;
        std::vector<float> block(2 * 777);
        // Read counts frames, so a return of 100 means 200 new floats. A short last block leaves
        // older samples behind them, which is why only that many are copied; zero ends the loop.
        for (int got; (got = stream->Read(block.data(), 777)) > 0;)
            out.insert(out.end(), block.begin(), block.begin() + 2 * got);
        return out;
    }
};

TEST_F(StreamedClipTest, LongWavFilesStreamTheSamplesTheyHold) {
    struct Case {
        const char* Name;
        int Channels;
        WavFormat Format;
        float Tolerance;
    } cases[] = {
        {"s16 stereo", 2, WavFormat::S16, 1.0f / 30000.0f},
        {"s16 mono", 1, WavFormat::S16, 1.0f / 30000.0f},
        {"f32 stereo", 2, WavFormat::F32, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = Wav(c.Channels, c.Format);
        auto clip = LoadFile(std::string("audio/long ") + c.Name + ".wav", bytes);
        ASSERT_TRUE(clip.Ok()) << clip.GetError().Message;
        const AudioClip& k = **clip;
        // Fatal, because the remaining checks only make sense for a clip that opens a stream.
        ASSERT_TRUE(k.Streamed());
        EXPECT_TRUE(k.Samples().empty()) << "no decoded copy is held";
        EXPECT_EQ(k.HeldBytes(), bytes.size());
        EXPECT_EQ(k.Frames(), Frames);
        std::vector<float> all = ReadAll(k);
        // A stream gives two floats per frame for mono files too, so the size does not depend on
        // the channel count. The loop below relies on it for its indices.
        ASSERT_EQ(int64_t(all.size()), 2 * Frames);
        float worst = 0.0f;
        for (int64_t i = 0; i < Frames; ++i) {
            worst = std::max(worst, std::fabs(all[size_t(2 * i)] - Left(i)));
            // For a mono file the right side must repeat the left.
            worst = std::max(worst, std::fabs(all[size_t(2 * i + 1)] - (c.Channels == 2 ? Right(i) : Left(i))));
        }
        EXPECT_LE(worst, c.Tolerance);
    }
}

// Each clip misses one condition for streaming: the first is too short, the second has 8-bit
// samples and the third is not at 48 kHz.
TEST_F(StreamedClipTest, ShortOrOtherRateClipsAreDecodedWhole) {
    auto shortClip = LoadFile("audio/short.wav", Wav(2, WavFormat::S16, Rate * 2));
    ASSERT_TRUE(shortClip.Ok());
    EXPECT_FALSE((*shortClip)->Streamed());
    EXPECT_EQ((*shortClip)->Frames(), Rate * 2);
    auto u8 = LoadFile("audio/long-u8.wav", Wav(1, WavFormat::U8));
    ASSERT_TRUE(u8.Ok()) << u8.GetError().Message;
    EXPECT_FALSE((*u8)->Streamed()) << "8-bit files are decoded whole";
    EXPECT_EQ((*u8)->Frames(), Frames);
    // 352000 frames at 32 kHz last eleven seconds and become 528000 frames at 48 kHz.
    auto other = LoadFile("audio/long-32k.wav", Wav(1, WavFormat::S16, 32000 * 11, 32000));
    ASSERT_TRUE(other.Ok()) << other.GetError().Message;
    EXPECT_FALSE((*other)->Streamed()) << "other rates are resampled at load";
    EXPECT_EQ((*other)->Frames(), Rate * 11);
}

TEST_F(StreamedClipTest, DamagedLongWavFilesAreRefused) {
    const std::string good = Wav(2, WavFormat::S16);
    std::string lying = good; // the data chunk claims more than the file holds
    const size_t data = lying.find("data");
    ASSERT_NE(data, std::string::npos);
    // The chunk's size is the four little-endian bytes after its name, so offset 7 is the highest
    // one. Setting it to 0x7f claims more than 2.1 billion bytes while the value stays positive as
    // a signed 32-bit number.
    lying[data + 7] = '\x7f';
    // The cut file loses 250 stereo frames that its header still promises. The last case swaps the
    // first 12 bytes for a RIFF header of another form type; the explicit length keeps the zero
    // bytes, where a plain C string would end.
    struct Case {
        const char* File;
        std::string Bytes;
    } cases[] = {
        {"audio/cut.wav", good.substr(0, good.size() - 1000)},
        {"audio/lying.wav", lying},
        {"audio/no-wave.wav", std::string("RIFF\x10\0\0\0JUNK", 12) + good.substr(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        auto clip = LoadFile(c.File, c.Bytes);
        ASSERT_FALSE(clip.Ok());
        EXPECT_EQ(clip.GetError().Code, ErrorCode::ParseError);
        EXPECT_EQ(clip.GetError().Message.rfind(std::string(c.File) + ": ", 0), 0u) << clip.GetError().Message;
    }
}

TEST_F(StreamedClipTest, LongOggVorbisStreamsAndRewinds) {
    const std::string source = BW_TEST_LONG_OGG;
    if (source.empty()) GTEST_SKIP() << "ffmpeg was not found at build time; no Ogg test file";
    std::ifstream in(source, std::ios::binary);
    ASSERT_TRUE(in) << source;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto clip = LoadFile("audio/long.ogg", bytes);
    ASSERT_TRUE(clip.Ok()) << clip.GetError().Message;
    const AudioClip& k = **clip;
    ASSERT_TRUE(k.Streamed());
    EXPECT_EQ(k.HeldBytes(), bytes.size());
    EXPECT_EQ(k.SourceChannels(), 1);
    std::vector<float> all = ReadAll(k);
    // The frame count announced at load must equal what decoding really delivers.
    EXPECT_EQ(int64_t(all.size()), 2 * k.Frames());
    EXPECT_NEAR(double(k.Frames()), 11.0 * Rate, 48.0) << "eleven seconds";
    // ffmpeg's test sine has an amplitude of 1/8; mono plays on both sides.
    EXPECT_NEAR(LevelDb(all, Rate, 10 * Rate), 20.0 * std::log10(0.125 / std::sqrt(2.0)), 0.5);
    for (int64_t i = Rate; i < Rate + 1000; ++i) ASSERT_EQ(all[size_t(2 * i)], all[size_t(2 * i + 1)]);

    std::unique_ptr<ClipStream> stream = k.OpenStream();
    // The skipped block moves the decoder on to frame 4500, so equal blocks afterwards show that
    // rewinding restarts the decoding and leaves nothing of the later position behind.
    std::vector<float> first(2 * 500), again(2 * 500), skip(2 * 4000);
    ASSERT_EQ(stream->Read(first.data(), 500), 500);
    ASSERT_EQ(stream->Read(skip.data(), 4000), 4000);
    stream->Rewind();
    ASSERT_EQ(stream->Read(again.data(), 500), 500);
    EXPECT_EQ(first, again);
}

TEST_F(StreamedClipTest, AStreamedLoopPlaysOnWithoutASeam) {
    // A second asset root, since the mixer file lies in the source tree and the clips in the
    // temporary directory.
    Assets assets(std::filesystem::path(SourceMixerFile()).parent_path());
    auto def = LoadMixerFile(assets, "mixer.json");
    ASSERT_TRUE(def.Ok()) << def.GetError().Message;
    AudioMixer mixer(def.Value());
    auto clip = LoadFile("audio/loop.wav", Wav(2, WavFormat::F32));
    ASSERT_TRUE(clip.Ok() && (*clip)->Streamed());
    ASSERT_TRUE(mixer.Play(*clip, mixer.Master(), 1.0f, true).Valid());
    // Two full lengths and half a second more, so playback crosses from the last frame to the
    // first twice.
    std::vector<float> out = RenderSeconds(mixer, 2.0 * double(Frames) / Rate + 0.5);
    // Past the 5 ms fade-in the output is the file, frame for frame, round and round.
    for (int64_t i = 512; i < int64_t(out.size() / 2); ++i) {
        // Frame Frames of the output must be frame 0 of the file again; a gap or a repeated frame
        // at the join would shift every later comparison.
        const int64_t at = i % Frames;
        ASSERT_NEAR(out[size_t(2 * i)], Left(at), 1e-6f) << "frame " << i;
        ASSERT_NEAR(out[size_t(2 * i + 1)], Right(at), 1e-6f) << "frame " << i;
    }
    auto once = LoadFile("audio/once.wav", Wav(2, WavFormat::F32));
    ASSERT_TRUE(once.Ok());
    // A mixer of its own, because the loop in the first one never ends and would hide the silence
    // checked below.
    AudioMixer fresh(def.Value());
    VoiceId v = fresh.Play(*once, fresh.Master(), 1.0f, false);
    // Rendering 0.1 s beyond the clip's length lets the voice reach the end of its stream.
    RenderSeconds(fresh, double(Frames) / Rate + 0.1);
    EXPECT_FALSE(fresh.IsPlaying(v)) << "a one-shot ends with its stream";
    EXPECT_TRUE(Silent(RenderSeconds(fresh, 0.1)));
}

} // namespace
} // namespace bw
