/*
 * Turns raw captures into a held clip and the clip into a file. AddFrame settles the clip size,
 * scales if needed, encodes the change since the previous frame and pushes it to the ring; Write
 * reads the ring without emptying it. The encoder's remembered picture and the ring must describe
 * the same stream, so they are reset together.
 */
#include "platform/services/gif/GifClipEncoder.h"

#include "platform/core/Log.h"
#include "platform/services/gif/GifClip.h"
#include "platform/services/gif/GifDownscale.h"
#include "platform/services/gif/GifFileWriter.h"

#include <algorithm>
#include <cmath>

namespace bw {

// The frame limit is Seconds times Fps, rounded: 10 s at 15 fps holds 150 frames. The minimum of 1
// satisfies GifClip's assert when the product rounds to 0.
GifClipEncoder::GifClipEncoder(const GifClipDef& def)
    : _def(def), _encoder(std::make_unique<GifFrameEncoder>(def.Encoder)),
      _clip(std::make_unique<GifClip>(size_t(std::max(1L, std::lround(double(def.Seconds) * def.Fps))), def.MaxBytes)) {
}

GifClipEncoder::~GifClipEncoder() = default;

void GifClipEncoder::Reset() {
    // GifClipSize returns at least 1x1, so a zero size matches no frame and the next AddFrame
    // sizes both objects afresh.
    _clip->Reset(0, 0);
    _encoder->Reset(0, 0);
}

bool GifClipEncoder::AddFrame(const uint8_t* rgba, int width, int height, bool bottomUp) {
    const GifSize size = GifClipSize(width, height, _def.Width);
    if (size.Width != _clip->Width() || size.Height != _clip->Height()) {
        if (!_clip->Empty()) Log::Info("GIF recorder: the window size changed; the clip starts again");
        _clip->Reset(size.Width, size.Height);
        _encoder->Reset(size.Width, size.Height);
    }
    // A frame captured at the clip's size already (the renderer scales it on the GPU) is
    // encoded as it is, with no clip-size copy kept beside it.
    const bool clipSized = size.Width == width && size.Height == height;
    if (clipSized) {
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<uint8_t>().swap(_scaled);
    } else {
        _scaled.resize(size_t(size.Width) * size.Height * 4);
        GifDownscale(rgba, width, height, bottomUp, _scaled.data(), size.Width, size.Height);
    }
    // GifDownscale already put the rows top-down, so bottomUp only applies to the unscaled buffer.
    Result<GifEncodedFrame> frame = clipSized ? _encoder->Encode(rgba, bottomUp) : _encoder->Encode(_scaled.data());
    Result<void> pushed = frame ? _clip->Push(std::move(*frame)) : Result<void>(frame.GetError());
    if (!pushed) {
        Log::Error(pushed.GetError().Message + "; the clip starts again");
        // After a failure the encoder's picture and the ring may disagree; resetting both makes
        // the next frame a full one.
        _clip->Reset(size.Width, size.Height);
        _encoder->Reset(size.Width, size.Height);
        return false;
    }
    return true;
}

Result<std::filesystem::path> GifClipEncoder::Write(const std::filesystem::path& folder, const std::string& stem) {
    if (_clip->Empty()) {
        Log::Info("GIF recorder: nothing has been recorded yet; no file written");
        return MakeError(ErrorCode::Unavailable, "GIF recorder: nothing has been recorded yet");
    }
    std::unique_ptr<GifEncodedFrame> first;
    if (_clip->HasBase()) {
        // The held frames begin mid-stream: the file opens with the whole picture instead.
        Result<std::vector<uint8_t>> image = _clip->FirstImage();
        // EncodeFull leaves the picture that later changes are compared with untouched, so
        // recording can continue after a write.
        Result<GifEncodedFrame> whole =
            image ? _encoder->EncodeFull(image->data()) : Result<GifEncodedFrame>(image.GetError());
        if (!whole) {
            Log::Error(whole.GetError().Message);
            return whole.GetError();
        }
        first = std::make_unique<GifEncodedFrame>(std::move(*whole));
    }
    GifFileContent content;
    content.Width = _clip->Width();
    content.Height = _clip->Height();
    content.Fps = _def.Fps;
    content.First = first.get();
    content.Frames = &_clip->Frames();
    Result<std::filesystem::path> written = GifWriteFile(content, folder, stem);
    if (written) Log::Info("GIF saved to " + written->string());
    else Log::Warning("GIF recorder: " + written.GetError().Message);
    return written;
}

size_t GifClipEncoder::HeldFrames() const { return _clip->FrameCount(); }

size_t GifClipEncoder::Bytes() const { return _clip->Bytes(); }

} // namespace bw
