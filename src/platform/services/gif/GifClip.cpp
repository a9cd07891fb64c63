/*
 * Keeps a sliding window of change-only frames. Push appends a frame, then has DropOldest paint
 * the front one onto _base until both limits hold, so _base plus the held frames still replays to
 * the newest screen. Reset must set a positive size before the first Push.
 */
#include "platform/services/gif/GifClip.h"

#include "platform/services/gif/GifFrameDecoder.h"

#include <cassert>

namespace bw {

GifClip::GifClip(size_t maxFrames, size_t maxBytes) : _maxFrames(maxFrames), _maxBytes(maxBytes) {
    assert(maxFrames >= 1 && "GifClip must hold at least one frame");
}

void GifClip::Reset(int width, int height) {
    _width = width;
    _height = height;
    _frames.clear();
    _frameBytes = 0;
    _base.clear();
    // clear() alone keeps the capacity, so the old image's memory would stay allocated.
    _base.shrink_to_fit();
}

Result<void> GifClip::Push(GifEncodedFrame frame) {
    assert(_width > 0 && _height > 0 && "GifClip::Push before Reset(width, height)");
    _frameBytes += frame.Block.size();
    _frames.push_back(std::move(frame));
    const size_t baseBytes = size_t(_width) * _height * 4;
    // Stopping at one frame keeps a lone frame even when it exceeds the byte budget.
    while (_frames.size() > 1) {
        // Dropping a frame creates the base image if there is none yet, so count it up front.
        const size_t bytes = _frameBytes + baseBytes;
        if (_frames.size() <= _maxFrames && bytes <= _maxBytes) break;
        if (auto dropped = DropOldest(); !dropped) return dropped;
    }
    return {};
}

Result<void> GifClip::DropOldest() {
    if (_base.empty()) _base.assign(size_t(_width) * _height * 4, 0);
    const GifEncodedFrame& oldest = _frames.front();
    Result<void> drawn = GifOverlayFrame(oldest, _width, _height, _base);
    // The reference dies with pop_front, so the size is subtracted first; the frame goes even if
    // drawing failed.
    _frameBytes -= oldest.Block.size();
    _frames.pop_front();
    return drawn;
}

Result<std::vector<uint8_t>> GifClip::FirstImage() const {
    assert(HasBase() && !_frames.empty() && "GifClip::FirstImage needs dropped frames and a held one");
    std::vector<uint8_t> image = _base;
    if (auto drawn = GifOverlayFrame(_frames.front(), _width, _height, image); !drawn) return drawn.GetError();
    return image;
}

} // namespace bw
