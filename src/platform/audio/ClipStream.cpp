/*
 * Prepares WAV and Ogg Vorbis files for block-wise playback. The two Parse functions check a file,
 * record its layout in an EncodedClip and move the bytes into it; OpenClipStream then picks a
 * reader by codec. Each stream keeps its own position or decoder but shares the clip's bytes, so
 * several voices can play one clip independently. Both readers output two floats per frame and
 * copy mono to both sides, but neither converts the sample rate.
 */
#include "platform/audio/ClipStream.h"

#include <algorithm>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace bw {
namespace {

uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
// With this tag the real format code sits in the sub-format field further into the chunk.
constexpr uint16_t FormatExtensible = 0xFFFE;

// PCM straight out of the file's bytes: 16-bit or float, mono or stereo.
class PcmStream : public ClipStream {
  public:
    explicit PcmStream(std::shared_ptr<const EncodedClip> clip) : _clip(std::move(clip)) {}

    int Read(float* out, int frames) override {
        const EncodedClip& c = *_clip;
        // The minimum is taken in 64 bits before narrowing, so a long remainder cannot overflow
        // int. At the end of the clip it is 0 and Read returns 0 until Rewind.
        const int n = int(std::min<int64_t>(frames, c.Frames - _position));
        if (n <= 0) return 0;
        const unsigned char* base = c.Bytes.data() + c.DataOffset;
        const size_t sampleBytes = c.Kind == EncodedClip::Codec::Pcm16 ? 2 : 4;
        // A frame holds one sample per channel: position 100 in a stereo 16-bit clip is 100 * 2 *
        // 2 = 400 bytes past the first sample.
        const unsigned char* src = base + size_t(_position) * size_t(c.Channels) * sampleBytes;
        for (int i = 0; i < n; ++i) {
            float s[2] = {0.0f, 0.0f};
            for (int ch = 0; ch < c.Channels; ++ch) {
                const unsigned char* p = src + (size_t(i) * size_t(c.Channels) + size_t(ch)) * sampleBytes;
                if (c.Kind == EncodedClip::Codec::Pcm16) {
                    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
                    s[ch] = float(int16_t(Le16(p))) * (1.0f / 32768.0f);
                } else {
                    // The value is assembled from single bytes and copied as bits, because the
                    // samples may start at an address that is not aligned for a float.
                    uint32_t bits = Le32(p);
                    std::memcpy(&s[ch], &bits, 4);
                    if (!(s[ch] >= -4.0f && s[ch] <= 4.0f)) s[ch] = 0.0f; // NaN or wild: silence, not noise
                }
            }
            out[2 * i] = s[0];
            out[2 * i + 1] = c.Channels == 1 ? s[0] : s[1];
        }
        _position += n;
        return n;
    }
    void Rewind() override { _position = 0; }

  private:
    std::shared_ptr<const EncodedClip> _clip;
    int64_t _position = 0;
};

// Ogg Vorbis through stb_vorbis's pull interface; its memory is all taken at open.
class VorbisStream : public ClipStream {
  public:
    VorbisStream(std::shared_ptr<const EncodedClip> clip, stb_vorbis* vorbis) : _clip(std::move(clip)), _vorbis(vorbis) {}
    // The decoder reads from _clip's bytes without copying them. This body runs before the members
    // are released, so the bytes are still there while it closes.
    ~VorbisStream() override { stb_vorbis_close(_vorbis); }

    int Read(float* out, int frames) override {
        int done = 0;
        while (done < frames) {
            // The decoder is asked for at most 1024 frames at a time; it takes its limit in floats
            // (2 * want) but returns frames per channel.
            const int want = std::min(frames - done, 1024);
            const int got = stb_vorbis_get_samples_float_interleaved(_vorbis, 2, out + 2 * done, 2 * want);
            // Zero means the end of the stream or data that cannot be decoded; the caller sees it
            // as a short count.
            if (got <= 0) break;
            if (_clip->Channels == 1) // stb leaves the second channel of a mono stream silent
                for (int i = done; i < done + got; ++i) out[2 * i + 1] = out[2 * i];
            done += got;
        }
        return done;
    }
    void Rewind() override { stb_vorbis_seek_start(_vorbis); }

  private:
    std::shared_ptr<const EncodedClip> _clip;
    stb_vorbis* _vorbis;
};

} // namespace

// Walks the RIFF chunks from byte 12 until the data chunk, skipping those it does not know. The
// format chunk has to come first, because the sample layout is needed to judge the data.
Result<std::shared_ptr<EncodedClip>> ParseStreamableWav(std::vector<unsigned char>& bytes, const std::string& relPath) {
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return MakeError(ErrorCode::ParseError, relPath + ": not a readable WAV file (no RIFF WAVE header)");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t pos = 12;
    // A chunk header takes 8 bytes; fewer left over means the end of the file.
    while (pos + 8 <= size) {
        const unsigned char* chunk = bytes.data() + pos;
        const uint32_t length = Le32(chunk + 4);
        const size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || body + length > size)
                return MakeError(ErrorCode::ParseError, relPath + ": not a readable WAV file (damaged format chunk)");
            format = Le16(bytes.data() + body);
            channels = Le16(bytes.data() + body + 2);
            rate = Le32(bytes.data() + body + 4);
            bits = Le16(bytes.data() + body + 14);
            // The sub-format field starts 24 bytes into the chunk body, and its first two bytes
            // are the plain format code (1 or 3).
            if (format == FormatExtensible && length >= 40) format = Le16(bytes.data() + body + 24);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return MakeError(ErrorCode::ParseError, relPath + ": not a readable WAV file (samples before the format)");
            const bool pcm16 = format == FormatPcm && bits == 16;
            const bool float32 = format == FormatFloat && bits == 32;
            // This encoding may still be valid, so it gets its own error code and the caller can
            // tell it from a damaged file.
            if ((!pcm16 && !float32) || channels < 1 || channels > 2)
                return MakeError(ErrorCode::Unavailable, relPath + ": not 16-bit or float PCM; decoded whole");
            if (uint64_t(body) + length > size)
                return MakeError(ErrorCode::ParseError, relPath + ": not a readable WAV file (the samples are cut off)");
            auto clip = std::make_shared<EncodedClip>();
            clip->Kind = pcm16 ? EncodedClip::Codec::Pcm16 : EncodedClip::Codec::Float32;
            clip->DataOffset = body;
            clip->Channels = channels;
            // The cap keeps the unsigned rate within int, so it cannot turn negative.
            clip->Rate = int(std::min<uint32_t>(rate, 1u << 30));
            // Integer division drops an incomplete last frame: 10 bytes of stereo 16-bit samples,
            // at 4 bytes a frame, give 2 frames.
            clip->Frames = int64_t(length / (uint32_t(channels) * (bits / 8u)));
            if (clip->Frames == 0) return MakeError(ErrorCode::ParseError, relPath + ": the WAV file holds no samples");
            // Moved only after the last check, so on an error the caller still has the bytes for
            // another decoder.
            clip->Bytes = std::move(bytes);
            return clip;
        }
        // For example, a 5-byte chunk at 12 has its body at 20 and the next chunk at 20 + 5 + 1 =
        // 26.
        pos = body + length + (length & 1u); // chunks are padded to an even length
    }
    return MakeError(ErrorCode::ParseError, relPath + ": not a readable WAV file (no samples)");
}

Result<std::shared_ptr<EncodedClip>> ParseStreamableVorbis(std::vector<unsigned char>& bytes,
                                                           const std::string& relPath) {
    // stb_vorbis takes the size as an int.
    if (bytes.size() > size_t(INT32_MAX)) return MakeError(ErrorCode::InvalidValue, relPath + ": the file is too large");
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), int(bytes.size()), &error, nullptr);
    if (!vorbis)
        return MakeError(ErrorCode::ParseError,
                         relPath + ": not a readable Ogg Vorbis file (decoder error " + std::to_string(error) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const unsigned length = stb_vorbis_stream_length_in_samples(vorbis);
    // A first block proves the stream decodes at all, without decoding it whole.
    float probe[2 * 64];
    const int got = stb_vorbis_get_samples_float_interleaved(vorbis, 2, probe, 2 * 64);
    // This decoder served only the checks and points into bytes, so it is closed before they are
    // moved away.
    stb_vorbis_close(vorbis);
    if (length == 0 || got <= 0)
        return MakeError(ErrorCode::ParseError, relPath + ": the Ogg Vorbis stream holds no audio");
    auto clip = std::make_shared<EncodedClip>();
    clip->Kind = EncodedClip::Codec::Vorbis;
    clip->Channels = info.channels;
    clip->Rate = int(info.sample_rate);
    clip->Frames = int64_t(length);
    clip->Bytes = std::move(bytes);
    return clip;
}

std::unique_ptr<ClipStream> OpenClipStream(std::shared_ptr<const EncodedClip> clip) {
    if (!clip) return nullptr;
    if (clip->Kind != EncodedClip::Codec::Vorbis) return std::make_unique<PcmStream>(std::move(clip));
    int error = 0;
    // The pointer stays valid when clip is moved into the stream below: moving the shared pointer
    // does not move the EncodedClip or its bytes.
    stb_vorbis* vorbis = stb_vorbis_open_memory(clip->Bytes.data(), int(clip->Bytes.size()), &error, nullptr);
    if (!vorbis) return nullptr;
    return std::make_unique<VorbisStream>(std::move(clip), vorbis);
}

} // namespace bw
