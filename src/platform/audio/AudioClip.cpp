#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/audio/Resampler.h"
#include "platform/audio/WavReader.h"
#include "platform/core/FileRead.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace bw {
namespace {

constexpr double MaxSeconds = 20.0 * 60.0;          // longer files are refused
// That is 536,870,912 bytes, which fits the 32-bit unsigned shift and stays below the INT32_MAX
// tests in the decoders.
constexpr std::uintmax_t MaxFileBytes = 512u << 20; // 512 MiB
constexpr int MinRate = 4000;
constexpr int MaxRate = 384000;

Result<std::vector<unsigned char>> ReadBytes(const std::filesystem::path& full, const std::string& relPath) {
    // A regular file only: a FIFO or a device at a content path would block or never end.
    if (Result<void> regular = CheckRegularFile(full, relPath, MaxFileBytes); !regular) return regular.GetError();
    // With an error code, file_size reports a failure here instead of throwing.
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(full, ec);
    if (ec) return MakeError(ErrorCode::MissingAsset, relPath + ": file not found");
    if (size == 0) return MakeError(ErrorCode::ParseError, relPath + ": the file is empty");
    if (size > MaxFileBytes) return MakeError(ErrorCode::InvalidValue, relPath + ": the file is larger than 512 MiB");
    std::ifstream in(full, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    // A file that shrank after it was measured fails here too, since a read that comes up short
    // sets the stream's fail state.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return MakeError(ErrorCode::Io, relPath + ": cannot read the file");
    return bytes;
}

Error CheckFormat(const std::string& relPath, int channels, int rate) {
    if (channels < 1 || channels > 2)
        return MakeError(ErrorCode::InvalidValue,
                         relPath + ": has " + std::to_string(channels) + " channels; a clip is mono or stereo");
    // Also keeps the rate above zero for the divisions by it that callers make after this check.
    if (rate < MinRate || rate > MaxRate)
        return MakeError(ErrorCode::InvalidValue,
                         relPath + ": sample rate " + std::to_string(rate) + " Hz is out of range");
    // A default Error stands for success; callers compare its Code with None.
    return {};
}

// A long 48 kHz file streams. Anything else is decoded whole, and so is a file
// the streaming reader does not take (a WAV encoding it leaves to the whole
// decode, or damage, which the whole decode then reports in its own words).
std::optional<Result<std::shared_ptr<AudioClip>>>
TryStream(Result<std::shared_ptr<EncodedClip>> parsed, std::vector<unsigned char>& bytes, const std::string& relPath) {
    if (!parsed) return std::nullopt;
    EncodedClip& e = *parsed.Value();
    if (Error err = CheckFormat(relPath, e.Channels, e.Rate); err.Code != ErrorCode::None)
        return Result<std::shared_ptr<AudioClip>>(err);
    if (double(e.Frames) / e.Rate > MaxSeconds)
        return Result<std::shared_ptr<AudioClip>>(
            MakeError(ErrorCode::InvalidValue, relPath + ": longer than 20 minutes"));
    if (e.Rate != AudioClip::SampleRate || double(e.Frames) / e.Rate < AudioClip::StreamSeconds) {
        bytes = std::move(e.Bytes); // back to the whole decode
        return std::nullopt;
    }
    return Result<std::shared_ptr<AudioClip>>(AudioClip::FromEncoded(parsed.Value()));
}

Result<std::shared_ptr<AudioClip>> DecodeWav(const std::vector<unsigned char>& bytes, const std::string& relPath) {
    Result<WavInfo> info = ReadWavInfo(bytes, relPath);
    if (!info) return info.GetError();
    const WavInfo& w = info.Value();
    if (Error e = CheckFormat(relPath, w.Channels, w.Rate); e.Code != ErrorCode::None) return e;
    // Before decoding: an 8-bit file takes four times its size as floats.
    if (double(w.Frames) / w.Rate > MaxSeconds)
        return MakeError(ErrorCode::InvalidValue, relPath + ": longer than 20 minutes");
    const std::vector<float> samples = DecodeWavSamples(bytes, w);
    return AudioClip::FromPcm(samples.data(), w.Frames, w.Channels, w.Rate);
}

// Whether an Ogg stream ends whole: page after page from the start, each complete, the
// last one marked as the end of the stream and ending the file. A cut-off file fails
// this; the decoder alone would play it up to the cut.
bool OggEndsWhole(const std::vector<unsigned char>& bytes) {
    constexpr size_t HeaderBytes = 27; // "OggS", version, flags, position, serial, sequence, CRC, segment count
    size_t at = 0;
    bool lastPage = false;
    while (at < bytes.size()) {
        if (bytes.size() - at < HeaderBytes || std::memcmp(bytes.data() + at, "OggS", 4) != 0) return false;
        const size_t segments = bytes[at + 26];
        // Checked before the loop reads the segment table. Comparing with the bytes left, and not
        // adding to the position, keeps the sum from overflowing.
        if (bytes.size() - at - HeaderBytes < segments) return false;
        size_t body = 0;
        // The table's bytes add up to the size of the page's body: two segments of 255 and 40 give
        // 295, so the page takes 27 + 2 + 295 = 324 bytes.
        for (size_t i = 0; i < segments; ++i) body += bytes[at + HeaderBytes + i];
        // Overwritten on each page, so an end mark counts only on the page that closes the file;
        // empty input leaves it false.
        lastPage = (bytes[at + 5] & 0x04) != 0;
        at += HeaderBytes + segments;
        if (bytes.size() - at < body) return false;
        at += body;
    }
    return lastPage;
}

Result<std::shared_ptr<AudioClip>> DecodeOgg(const std::vector<unsigned char>& bytes, const std::string& relPath) {
    if (bytes.size() > size_t(INT32_MAX))
        return MakeError(ErrorCode::InvalidValue, relPath + ": the file is too large");
    // As with WAV, a clip must be whole.
    if (!OggEndsWhole(bytes))
        return MakeError(ErrorCode::ParseError, relPath + ": the Ogg stream is cut off (no complete last page)");
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), int(bytes.size()), &error, nullptr);
    if (!vorbis)
        return MakeError(ErrorCode::ParseError,
                         relPath + ": not a readable Ogg Vorbis file (decoder error " + std::to_string(error) + ")");
    struct Close {
        stb_vorbis* v;
        ~Close() { stb_vorbis_close(v); }
    } guard{vorbis};
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (Error e = CheckFormat(relPath, info.channels, int(info.sample_rate)); e.Code != ErrorCode::None) return e;

    const int channels = info.channels;
    // At 44.1 kHz this is 1200 * 44,100 = 52,920,000 frames.
    const int64_t maxFrames = int64_t(MaxSeconds * info.sample_rate);
    std::vector<float> pcm;
    constexpr int Chunk = 4096;
    std::vector<float> buffer(size_t(Chunk * channels));
    for (;;) {
        // The last argument counts floats, but the return value counts frames per channel, hence
        // the multiplication by channels when appending.
        int got = stb_vorbis_get_samples_float_interleaved(vorbis, channels, buffer.data(), Chunk * channels);
        if (got <= 0) break;
        pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + long(got * channels));
        // Tested after each chunk, so a file that is too long is given up early instead of being
        // decoded to its end in memory.
        if (int64_t(pcm.size() / size_t(channels)) > maxFrames)
            return MakeError(ErrorCode::InvalidValue, relPath + ": longer than 20 minutes");
    }
    if (pcm.empty()) return MakeError(ErrorCode::ParseError, relPath + ": the Ogg Vorbis stream holds no audio");
    return AudioClip::FromPcm(pcm.data(), int64_t(pcm.size() / size_t(channels)), channels, int(info.sample_rate));
}

} // namespace

std::shared_ptr<AudioClip> AudioClip::FromEncoded(std::shared_ptr<const EncodedClip> encoded) {
    auto clip = std::make_shared<AudioClip>();
    // Rate and channels are copied first, because the move below leaves the pointer empty. The
    // clip gets no decoded samples here.
    clip->_sourceRate = encoded->Rate;
    clip->_sourceChannels = encoded->Channels;
    clip->_encoded = std::move(encoded);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(const float* interleaved, int64_t frames, int channels, int rate) {
    assert((channels == 1 || channels == 2) && "AudioClip::FromPcm: a clip is mono or stereo");
    auto clip = std::make_shared<AudioClip>();
    clip->_sourceRate = rate;
    clip->_sourceChannels = channels;
    if (rate == SampleRate) {
        // Kept as the file has it: a mono clip plays on both sides.
        clip->_samples.assign(interleaved, interleaved + channels * frames);
        clip->_heldChannels = channels;
        return clip;
    }
    // Resampled as stereo.
    std::vector<float> stereo;
    const float* src = interleaved;
    if (channels == 1) {
        stereo.resize(size_t(2 * frames));
        for (int64_t i = 0; i < frames; ++i) stereo[size_t(2 * i)] = stereo[size_t(2 * i + 1)] = interleaved[i];
        src = stereo.data();
    }
    clip->_samples = ResampleStereo(src, frames, rate, SampleRate);
    return clip;
}

Result<std::shared_ptr<AudioClip>> DecodeAudioFile(const std::filesystem::path& full, const std::string& relPath) {
    Result<std::vector<unsigned char>> bytes = ReadBytes(full, relPath);
    if (!bytes) return bytes.GetError();
    std::string ext = full.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".wav") {
        // Only a long file is worth a second look at its header.
        if (bytes.Value().size() >= size_t(AudioClip::StreamSeconds * AudioClip::SampleRate * 2))
            if (auto streamed = TryStream(ParseStreamableWav(bytes.Value(), relPath), bytes.Value(), relPath))
                return *streamed;
        return DecodeWav(bytes.Value(), relPath);
    }
    if (ext == ".ogg") {
        if (auto streamed = TryStream(ParseStreamableVorbis(bytes.Value(), relPath), bytes.Value(), relPath))
            return *streamed;
        return DecodeOgg(bytes.Value(), relPath);
    }
    return MakeError(ErrorCode::ParseError, relPath + ": not a WAV or Ogg Vorbis file");
}

void RegisterAudioLoaders(Assets& assets) {
    // One loader serves both extensions, because DecodeAudioFile chooses the decoder from the path
    // itself.
    Assets::LoaderFn loader = [](Assets&, const std::string& relPath, const std::filesystem::path& full,
                                 const Json*) -> Result<std::shared_ptr<Asset>> {
        auto clip = DecodeAudioFile(full, relPath);
        if (!clip) return clip.GetError();
        return std::shared_ptr<Asset>(clip.Value());
    };
    assets.RegisterLoader(".wav", loader);
    assets.RegisterLoader(".ogg", loader);
}

} // namespace bw
