// The WAV reader: every sample format it takes decodes to the same waveform,
// chunks it does not know are stepped over, and damaged files are refused with
// the error code that says why, without reading past the end of the bytes (the
// sanitizer build holds the last point: every case is an exact-sized buffer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/WavReader.h"

namespace bw {
namespace {

// Takes 32 bits so that Put32 can pass its halves without casts; anything above the low 16 bits is
// dropped.
void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}
// The size field counts the body alone, while the pad byte keeps the next chunk on an even offset.
// A body of "abc" therefore stores size 3 but takes 8 + 3 + 1 = 12 bytes.
std::string Chunk(const char* id, const std::string& body) {
    std::string s(id, 4);
    Put32(s, uint32_t(body.size()));
    s += body;
    if (body.size() & 1u) s += '\0';
    return s;
}
// The length covers what follows the field itself: the 4 bytes of "WAVE" and the chunks with their
// padding.
std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    Put32(s, uint32_t(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

enum class Kind { Pcm, Float };

// A "fmt " body; extensible puts the real tag in the sub-format GUID.
std::string Format(uint16_t tag, int channels, int rate, int bits, bool extensible = false) {
    // The fields land at fixed offsets that the damaged-file cases patch: tag at 0, channels at 2,
    // rate at 4, byte rate at 8, frame size at 12, bits at 14. The plain body is 16 bytes, the
    // extensible one 40.
    std::string f;
    Put16(f, extensible ? 0xFFFE : tag);
    Put16(f, uint16_t(channels));
    Put32(f, uint32_t(rate));
    Put32(f, uint32_t(rate * channels * bits / 8));
    Put16(f, uint16_t(channels * bits / 8));
    Put16(f, uint16_t(bits));
    if (extensible) {
        // Size of the extension that follows: valid bits (2), channel mask (4) and GUID (16).
        Put16(f, 22);
        Put16(f, uint16_t(bits));
        // Speaker mask: 3 is front left plus front right, 4 is front centre.
        Put32(f, channels == 2 ? 3u : 4u);
        Put16(f, tag);
        // The tag just written is the GUID's first two bytes and these 14 complete it. The
        // explicit length is needed because the literal contains zero bytes, which would otherwise
        // end the string early.
        f += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return f;
}

// Samples in [-1, 1) encoded as the format stores them.
std::string Samples(const std::vector<double>& values, Kind kind, int bits) {
    std::string d;
    for (double v : values) {
        if (kind == Kind::Float && bits == 32) {
            float f = float(v);
            uint32_t u = 0;
            std::memcpy(&u, &f, 4);
            Put32(d, u);
        } else if (kind == Kind::Float) {
            uint64_t u = 0;
            std::memcpy(&u, &v, 8);
            // Low word first, then high, so the eight bytes come out in little-endian order.
            Put32(d, uint32_t(u));
            Put32(d, uint32_t(u >> 32));
        } else if (bits == 8) {
            // 8-bit WAV is unsigned around 128: -1.0 is stored as 0 and 0.5 as 192. A value of 1.0
            // would give 256 and wrap to 0, which is why the range excludes it.
            d += char(uint8_t(std::lround(v * 128.0) + 128));
        } else {
            // Scales to signed full range in 64 bits, so even the 32-bit case cannot overflow. At
            // 16 bits, -0.5 becomes -16384, or 0xC000 in two's complement, and the loop emits 00
            // then C0.
            const int64_t scaled = std::llround(v * double(int64_t(1) << (bits - 1)));
            for (int b = 0; b < bits; b += 8) d += char(uint8_t(uint64_t(scaled) >> b));
        }
    }
    return d;
}

// Each value is a multiple of 1/16, so even 8 bits hold it exactly, and -1.0 exercises the lowest
// integer code. The even count lets the same list serve as 8 mono frames or 4 interleaved stereo
// frames.
const std::vector<double> Wave = {0.0, 0.5, -0.5, 0.25, -1.0, 0.75, -0.125, 0.0625};

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(WavReader, EverySampleFormatDecodesToTheSameWaveform) {
    // The length of 17 keeps the embedded zeros. Chunk adds a pad byte, so a reader that steps
    // over only the 17 stated bytes would look for "data" one byte too early.
    const std::string list = Chunk("LIST", std::string("INFOISFT\x05\0\0\0tool\0", 17)); // odd-sized, padded
    struct Case {
        const char* Name;
        Kind Encoding;
        int Bits;
        int Channels;
        bool Extensible;
        std::string Before; // chunks between "fmt " and "data"
        // One quantization step for integer formats up to 24 bits; zero for floats, which must
        // come back exactly.
        double Tolerance;
    } cases[] = {
        {"u8 mono", Kind::Pcm, 8, 1, false, "", 1.0 / 128},
        {"s16 stereo", Kind::Pcm, 16, 2, false, "", 1.0 / 32768},
        {"s24 mono", Kind::Pcm, 24, 1, false, "", 1.0 / 8388608},
        {"s24 stereo extensible", Kind::Pcm, 24, 2, true, "", 1.0 / 8388608},
        {"s32 stereo", Kind::Pcm, 32, 2, false, "", 1e-7},
        {"f32 mono", Kind::Float, 32, 1, false, "", 0.0},
        {"f32 stereo extensible", Kind::Float, 32, 2, true, "", 0.0},
        {"f64 mono", Kind::Float, 64, 1, false, "", 0.0},
        {"s16 mono after an odd LIST chunk", Kind::Pcm, 16, 1, false, list, 1.0 / 32768},
        {"s16 mono after an odd fact chunk", Kind::Pcm, 16, 1, false, Chunk("fact", "abc"), 1.0 / 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint16_t tag = c.Encoding == Kind::Float ? 3 : 1;
        const std::vector<unsigned char> file =
            Bytes(Riff(Chunk("fmt ", Format(tag, c.Channels, 22050, c.Bits, c.Extensible)) + c.Before +
                       Chunk("data", Samples(Wave, c.Encoding, c.Bits))));
        Result<WavInfo> info = ReadWavInfo(file, "audio/t.wav");
        ASSERT_TRUE(info.Ok()) << info.GetError().Message;
        EXPECT_EQ(info->Channels, c.Channels);
        EXPECT_EQ(info->Rate, 22050);
        EXPECT_EQ(info->Frames, int64_t(Wave.size()) / c.Channels);
        const std::vector<float> decoded = DecodeWavSamples(file, *info);
        // Must stop the test on a mismatch, because the loop below indexes decoded by the length
        // of Wave.
        ASSERT_EQ(decoded.size(), Wave.size());
        for (size_t i = 0; i < Wave.size(); ++i) EXPECT_NEAR(decoded[i], Wave[i], c.Tolerance) << "sample " << i;
    }
}

TEST(WavReader, TheRiffLengthIsNotTrusted) {
    // Writers that stream leave the RIFF length at 0 or at its largest value.
    std::string file = Riff(Chunk("fmt ", Format(1, 1, 48000, 16)) + Chunk("data", Samples(Wave, Kind::Pcm, 16)));
    for (uint32_t length : {0u, 0xffffffffu}) {
        SCOPED_TRACE(length);
        std::string field;
        Put32(field, length);
        std::string lying = file;
        // The length sits right after the "RIFF" tag; swapping four bytes for four leaves every
        // later offset alone.
        lying.replace(4, 4, field);
        Result<WavInfo> info = ReadWavInfo(Bytes(lying), "audio/t.wav");
        ASSERT_TRUE(info.Ok()) << info.GetError().Message;
        EXPECT_EQ(info->Frames, int64_t(Wave.size()));
    }
}

TEST(WavReader, WildFloatSamplesBecomeSilence) {
    // 1e30 still fits in a 32-bit float, so it reaches the decoder as a finite number and must
    // become 0 rather than be clamped to 1. The 0.5 and -0.5 at the ends show that ordinary
    // samples around the wild ones survive.
    const std::vector<double> wild = {0.5, std::nan(""), INFINITY, 1e30, -0.5};
    const std::vector<unsigned char> file =
        Bytes(Riff(Chunk("fmt ", Format(3, 1, 48000, 32)) + Chunk("data", Samples(wild, Kind::Float, 32))));
    Result<WavInfo> info = ReadWavInfo(file, "audio/t.wav");
    ASSERT_TRUE(info.Ok());
    EXPECT_EQ(DecodeWavSamples(file, *info), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f, -0.5f}));
}

TEST(WavReader, DamagedFilesAreRefusedSayingWhy) {
    // 16-bit stereo, so the 8 values of Wave make 4 frames in 16 bytes. The six-byte data case
    // below is then one and a half frames.
    const std::string fmt = Chunk("fmt ", Format(1, 2, 48000, 16));
    const std::string data = Chunk("data", Samples(Wave, Kind::Pcm, 16));
    const std::string good = Riff(fmt + data);
    std::string badAlign = Format(1, 2, 48000, 16);
    badAlign[12] = 3; // a stereo 16-bit frame is 4 bytes
    std::string noChannels = Format(1, 2, 48000, 16);
    // Clearing the low byte is enough, since the high byte of a count of 2 is already 0.
    noChannels[2] = 0;
    std::string noRate = Format(1, 2, 48000, 16);
    noRate.replace(4, 4, std::string(4, '\0'));
    struct Case {
        const char* Name;
        std::string Bytes;
        // ParseError marks a broken structure or contradictory fields; Unsupported marks a
        // readable format whose encoding or bit depth the reader does not take.
        ErrorCode Code;
    } cases[] = {
        {"empty", "", ErrorCode::ParseError},
        {"no RIFF", "RIFX" + good.substr(4), ErrorCode::ParseError},
        {"no WAVE", good.substr(0, 8) + "AVI " + good.substr(12), ErrorCode::ParseError},
        {"header only", good.substr(0, 12), ErrorCode::ParseError},
        {"cut inside a chunk header", good.substr(0, 12 + 5), ErrorCode::ParseError},
        {"cut inside the format", good.substr(0, 12 + 8 + 10), ErrorCode::ParseError},
        {"cut inside the samples", good.substr(0, good.size() - 3), ErrorCode::ParseError},
        {"cut inside a LIST chunk", Riff(fmt + Chunk("LIST", std::string(40, 'x'))).substr(0, 12 + fmt.size() + 20),
         ErrorCode::ParseError},
        {"samples end inside a frame", Riff(fmt + Chunk("data", std::string(6, '\0'))), ErrorCode::ParseError},
        {"no samples", Riff(fmt + Chunk("data", "")), ErrorCode::ParseError},
        {"no data chunk", Riff(fmt + Chunk("LIST", "INFO")), ErrorCode::ParseError},
        {"samples before the format", Riff(data + fmt), ErrorCode::ParseError},
        {"no format chunk", Riff(data), ErrorCode::ParseError},
        {"two format chunks", Riff(fmt + fmt + data), ErrorCode::ParseError},
        {"short format", Riff(Chunk("fmt ", Format(1, 2, 48000, 16).substr(0, 14)) + data), ErrorCode::ParseError},
        {"short extensible format", Riff(Chunk("fmt ", Format(1, 2, 48000, 16, true).substr(0, 30)) + data),
         ErrorCode::ParseError},
        {"frame size disagrees", Riff(Chunk("fmt ", badAlign) + data), ErrorCode::ParseError},
        {"no channels", Riff(Chunk("fmt ", noChannels) + data), ErrorCode::ParseError},
        {"no rate", Riff(Chunk("fmt ", noRate) + data), ErrorCode::ParseError},
        {"ADPCM", Riff(Chunk("fmt ", Format(2, 2, 48000, 16)) + data), ErrorCode::Unsupported},
        {"12-bit PCM", Riff(Chunk("fmt ", Format(1, 1, 48000, 12)) + data), ErrorCode::Unsupported},
        {"16-bit float", Riff(Chunk("fmt ", Format(3, 2, 48000, 16)) + data), ErrorCode::Unsupported},
        {"extensible A-law", Riff(Chunk("fmt ", Format(6, 2, 48000, 16, true)) + data), ErrorCode::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Result<WavInfo> info = ReadWavInfo(Bytes(c.Bytes), "audio/bad.wav");
        ASSERT_FALSE(info.Ok());
        EXPECT_EQ(info.GetError().Code, c.Code) << info.GetError().Message;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the file's name.
        EXPECT_EQ(info.GetError().Message.rfind("audio/bad.wav: ", 0), 0u) << info.GetError().Message;
    }
    // Control case: without it, a reader that refused everything with the right codes would pass.
    ASSERT_TRUE(ReadWavInfo(Bytes(good), "audio/good.wav").Ok()) << "the cases above differ from a good file";
}

} // namespace
} // namespace bw
