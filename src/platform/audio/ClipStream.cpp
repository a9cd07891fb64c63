/*
 * Checks encoded audio files and decodes them block by block into stereo floats. The two parse
 * functions examine a file and move its bytes into an EncodedClip; OpenClipStream then picks a
 * decoder by the clip's Kind. Each stream shares those bytes but has a read position of its own,
 * so several voices can play one clip at different places.
 */
#include "platform/audio/ClipStream.h"

#include <algorithm>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "platform/audio/WavReader.h"

namespace bw {
namespace {

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters: the
// bytes 01 02 00 00 give 513.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// PCM straight out of the file's bytes: 16-bit or float, mono or stereo.
class PcmStream : public ClipStream {
public:
    explicit PcmStream(std::shared_ptr<const EncodedClip> clip) : _clip(std::move(clip)) {}

    int Read(float* out, int frames) override {
        const EncodedClip& c = *_clip;
        // The minimum is taken in 64 bits, since the rest of a long clip may not fit an int. With
        // 1000 frames, position 900 and a request for 256, n is 100; at the end it is 0.
        const int n = int(std::min<int64_t>(frames, c.Frames - _position));
        if (n <= 0) return 0;
        const unsigned char* base = c.Bytes.data() + c.DataOffset;
        const size_t sampleBytes = c.Kind == EncodedClip::Codec::Pcm16 ? 2 : 4;
        // For 16-bit stereo, position 100 lies 100 * 2 * 2 = 400 bytes after the start of the
        // samples.
        const unsigned char* src = base + size_t(_position) * size_t(c.Channels) * sampleBytes;
        for (int i = 0; i < n; ++i) {
            // Two entries suffice because ParseStreamableWav refuses files with more than two
            // channels.
            float s[2] = {0.0f, 0.0f};
            for (int ch = 0; ch < c.Channels; ++ch) {
                const unsigned char* p = src + (size_t(i) * size_t(c.Channels) + size_t(ch)) * sampleBytes;
                if (c.Kind == EncodedClip::Codec::Pcm16) {
                    // The cast to int16_t restores the sign: 0x8000 becomes -32768 and so exactly
                    // -1, while 0x4000 becomes 0.5.
                    s[ch] = float(int16_t(Le16(p))) * (1.0f / 32768.0f);
                } else {
                    uint32_t bits = Le32(p);
                    std::memcpy(&s[ch], &bits, 4);
                    // Written as a negated range because comparisons with NaN are false; testing
                    // for "below -4 or above 4" would let NaN through.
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
    // Takes over the open decoder and closes it in the destructor. The clip is held as well,
    // because stb_vorbis keeps reading from the memory it was opened on.
    VorbisStream(std::shared_ptr<const EncodedClip> clip, stb_vorbis* vorbis)
        : _clip(std::move(clip)), _vorbis(vorbis) {}
    ~VorbisStream() override { stb_vorbis_close(_vorbis); }

    int Read(float* out, int frames) override {
        int done = 0;
        while (done < frames) {
            const int want = std::min(frames - done, 1024);
            // The buffer size is counted in floats but the result in frames: a want of 1024 passes
            // 2048 and returns at most 1024.
            const int got = stb_vorbis_get_samples_float_interleaved(_vorbis, 2, out + 2 * done, 2 * want);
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

Result<std::shared_ptr<EncodedClip>> ParseStreamableWav(std::vector<unsigned char>& bytes, const std::string& relPath) {
    Result<WavInfo> info = ReadWavInfo(bytes, relPath);
    if (!info) return info.GetError();
    const WavInfo& w = info.Value();
    const bool pcm16 = w.Kind == WavInfo::Encoding::Pcm && w.BitsPerSample == 16;
    const bool float32 = w.Kind == WavInfo::Encoding::Float && w.BitsPerSample == 32;
    // Nothing has been moved yet, so the caller still has the bytes to decode the file whole.
    if ((!pcm16 && !float32) || w.Channels > 2)
        return MakeError(ErrorCode::Unavailable, relPath + ": not 16-bit or float PCM; decoded whole");
    auto clip = std::make_shared<EncodedClip>();
    clip->Kind = pcm16 ? EncodedClip::Codec::Pcm16 : EncodedClip::Codec::Float32;
    clip->DataOffset = w.DataOffset;
    clip->Channels = w.Channels;
    clip->Rate = w.Rate;
    clip->Frames = w.Frames;
    // DataOffset is an index and not a pointer, so it stays right when the bytes change owner.
    clip->Bytes = std::move(bytes);
    return clip;
}

Result<std::shared_ptr<EncodedClip>> ParseStreamableVorbis(std::vector<unsigned char>& bytes,
                                                           const std::string& relPath) {
    // The decoder takes its length as an int. OpenClipStream makes the same cast without a test
    // and relies on this one.
    if (bytes.size() > size_t(INT32_MAX))
        return MakeError(ErrorCode::InvalidValue, relPath + ": the file is too large");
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
    // This decoder only serves the checks, and it is closed before their outcome is judged so that
    // the error return does not leak it.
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
    stb_vorbis* vorbis = stb_vorbis_open_memory(clip->Bytes.data(), int(clip->Bytes.size()), &error, nullptr);
    if (!vorbis) return nullptr;
    // Moving the shared pointer leaves the bytes where they are, so the decoder's view of them
    // stays valid.
    return std::make_unique<VorbisStream>(std::move(clip), vorbis);
}

} // namespace bw
