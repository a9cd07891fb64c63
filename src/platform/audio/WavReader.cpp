/*
 * Walks the chunks of a RIFF file held in memory, checks the format, finds the samples and turns
 * them into floats. ReadWavInfo needs the format chunk ahead of the data chunk and stops at the
 * data chunk, returning a WavInfo that locates the samples. DecodeWavSamples takes that WavInfo
 * with the same bytes and relies on the sample sizes having been checked. No state is kept between
 * calls, and failures come back as errors that start with relPath.
 */
#include "platform/audio/WavReader.h"

#include <cmath>
#include <cstring>

namespace bw {
namespace {

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
constexpr size_t ChunkHeaderBytes = 8; // four-character id, little-endian length

// Built byte by byte, so the result depends neither on the host's byte order nor on p being
// aligned: 44 AC 00 00 gives 44100. The caller makes sure that four bytes are there.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

Error Damaged(const std::string& relPath, const std::string& what) {
    return MakeError(ErrorCode::ParseError, relPath + ": not a readable WAV file (" + what + ")");
}

// Bytes outside printable ASCII become '?', so a damaged id cannot put control characters into the
// error message.
std::string ChunkName(const unsigned char* id) {
    std::string name;
    for (int i = 0; i < 4; ++i) name += id[i] >= 0x20 && id[i] < 0x7f ? char(id[i]) : '?';
    return name;
}

// The "fmt " chunk's body (length bytes, all inside the file) into info.
Result<void> ReadFormat(const unsigned char* body, uint32_t length, WavInfo& info, const std::string& relPath) {
    if (length < 16) return Damaged(relPath, "the format chunk is too short");
    uint16_t tag = Le16(body);
    const uint16_t channels = Le16(body + 2);
    const uint32_t rate = Le32(body + 4);
    const uint16_t blockAlign = Le16(body + 12);
    const uint16_t bits = Le16(body + 14);
    if (tag == FormatExtensible) {
        // The real tag is the first two bytes of the sub-format GUID.
        if (length < 40) return Damaged(relPath, "the extensible format chunk is too short");
        tag = Le16(body + 24);
    }
    if (tag != FormatPcm && tag != FormatFloat)
        return MakeError(ErrorCode::Unsupported, relPath + ": WAV encoding " + std::to_string(tag) +
                                                     " is not read (only integer PCM and IEEE float)");
    const bool pcm = tag == FormatPcm;
    // Whole-byte sizes only, since the decoder steps by BitsPerSample / 8; 12-bit or 20-bit PCM
    // ends here.
    if ((pcm && bits != 8 && bits != 16 && bits != 24 && bits != 32) || (!pcm && bits != 32 && bits != 64))
        return MakeError(ErrorCode::Unsupported, relPath + ": " + std::to_string(bits) + "-bit " +
                                                     (pcm ? "PCM" : "float") + " samples are not read");
    if (channels == 0) return Damaged(relPath, "no channels");
    // Rate is kept as an int, so a larger value would not survive the cast below.
    if (rate == 0 || rate > uint32_t(INT32_MAX)) return Damaged(relPath, "sample rate " + std::to_string(rate) + " Hz");
    // Has to match exactly: 2 channels of 16 bits need 4 bytes. Channels and bits are nonzero by
    // now, so FrameBytes is nonzero too and ReadWavInfo can divide by it.
    if (blockAlign != uint32_t(channels) * (bits / 8u))
        return Damaged(relPath, "a frame of " + std::to_string(blockAlign) + " bytes does not hold " +
                                    std::to_string(channels) + " samples of " + std::to_string(bits) + " bits");
    info.Kind = pcm ? WavInfo::Encoding::Pcm : WavInfo::Encoding::Float;
    info.BitsPerSample = bits;
    info.Channels = channels;
    info.Rate = int(rate);
    return {};
}

float Sanitised(double s) { return std::isfinite(s) && s >= -4.0 && s <= 4.0 ? float(s) : 0.0f; }

} // namespace

Result<WavInfo> ReadWavInfo(std::span<const unsigned char> bytes, const std::string& relPath) {
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Damaged(relPath, "no RIFF WAVE header");
    WavInfo info;
    bool haveFormat = false;
    // The RIFF length is not trusted (streaming writers leave it 0 or wrong): chunks
    // are walked to the end of the bytes, each checked against what is there.
    size_t pos = 12;
    // pos never passes size, so the unsigned subtraction cannot wrap. Fewer than 8 bytes left over
    // end the walk.
    while (size - pos >= ChunkHeaderBytes) {
        const unsigned char* id = bytes.data() + pos;
        const uint32_t length = Le32(id + 4);
        const size_t body = pos + ChunkHeaderBytes;
        const bool data = std::memcmp(id, "data", 4) == 0;
        // Compared with the bytes that are left instead of adding length to body, so a huge length
        // cannot overflow a sum.
        if (length > size - body) {
            if (data) return Damaged(relPath, "the samples are cut off");
            return Damaged(relPath, "the file is cut off inside its '" + ChunkName(id) + "' chunk");
        }
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (haveFormat) return Damaged(relPath, "two format chunks");
            if (Result<void> read = ReadFormat(bytes.data() + body, length, info, relPath); !read)
                return read.GetError();
            haveFormat = true;
        } else if (data) {
            if (!haveFormat) return Damaged(relPath, "samples before the format");
            // With 4-byte frames a length of 12 gives 3 frames, while 10 is refused.
            if (length % info.FrameBytes() != 0) return Damaged(relPath, "the samples end inside a frame");
            info.DataOffset = body;
            info.Frames = int64_t(length / info.FrameBytes());
            if (info.Frames == 0) return MakeError(ErrorCode::ParseError, relPath + ": the WAV file holds no samples");
            return info;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is harmless.
        pos = body + length;
        // A 5-byte body at offset 20 ends at 25, so the next header starts at 26.
        if ((length & 1u) && pos < size) ++pos;
    }
    return Damaged(relPath, haveFormat ? "no samples" : "no format chunk");
}

std::vector<float> DecodeWavSamples(std::span<const unsigned char> bytes, const WavInfo& info) {
    const size_t count = size_t(info.Frames) * size_t(info.Channels);
    const size_t sampleBytes = size_t(info.BitsPerSample / 8);
    std::vector<float> out(count);
    // ReadWavInfo made sure every sample lies inside bytes; stay safe if a caller mixes them up.
    if (info.DataOffset > bytes.size() || count * sampleBytes > bytes.size() - info.DataOffset) return {};
    const unsigned char* p = bytes.data() + info.DataOffset;
    if (info.Kind == WavInfo::Encoding::Float) {
        for (size_t i = 0; i < count; ++i, p += sampleBytes) {
            if (info.BitsPerSample == 32) {
                // The bits are assembled as an integer and copied over, which avoids an unaligned
                // or wrongly typed read through p.
                const uint32_t bits = Le32(p);
                float f = 0.0f;
                std::memcpy(&f, &bits, 4);
                out[i] = Sanitised(f);
            } else {
                const uint64_t bits = uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
                double d = 0.0;
                std::memcpy(&d, &bits, 8);
                out[i] = Sanitised(d);
            }
        }
        return out;
    }
    switch (info.BitsPerSample) {
    case 8: // unsigned, silence at 128
        // 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
        for (size_t i = 0; i < count; ++i) out[i] = float(int(p[i]) - 128) * (1.0f / 128.0f);
        break;
    case 16:
        // The cast to int16_t brings the sign back: 0x8000 is -32768 and gives -1, 0x4000 gives
        // 0.5.
        for (size_t i = 0; i < count; ++i, p += 2) out[i] = float(int16_t(Le16(p))) * (1.0f / 32768.0f);
        break;
    case 24:
        for (size_t i = 0; i < count; ++i, p += 3) {
            // The three bytes into the top of an int32, then back down with the sign kept.
            const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            // Bytes FF FF FF become 0xFFFFFF00, shifted down to -1, so v stays within 24 signed
            // bits and the divisor is 2 to the 23rd.
            out[i] = float(v) * (1.0f / 8388608.0f);
        }
        break;
    default: // 32
        // Scaled in double because a float cannot hold all 32 bits; the value is rounded once, at
        // the end.
        for (size_t i = 0; i < count; ++i, p += 4) out[i] = float(double(int32_t(Le32(p))) * (1.0 / 2147483648.0));
        break;
    }
    return out;
}

} // namespace bw
