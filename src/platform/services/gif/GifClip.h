// The ring of compressed frames that makes up the recorded clip: the newest frames within a
// frame count (the clip length) and a byte budget. Frames only store what changed, so when
// the oldest frame is dropped it is first drawn onto a base image; the clip's first frame is
// then re-encoded whole, from that base, when it is shared. Lives on the encoder thread.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifEncodedFrame.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace bw {

class GifClip {
public:
    // Holds at most maxFrames frames and maxBytes bytes (frames plus base image); the newest frame always stays.
    GifClip(size_t maxFrames, size_t maxBytes);

    // Empties the clip and sets its screen size, pixels.
    void Reset(int width, int height);
    // Appends the newest frame (a change on top of the previous one), dropping the oldest beyond the bounds.
    Result<void> Push(GifEncodedFrame frame);

    // Screen size set by Reset, pixels.
    int Width() const { return _width; }
    int Height() const { return _height; }
    // Whether no frame is held.
    bool Empty() const { return _frames.empty(); }
    // Frames held, oldest first.
    size_t FrameCount() const { return _frames.size(); }
    const std::deque<GifEncodedFrame>& Frames() const { return _frames; }
    // Memory held for the clip, bytes: the frames' blocks and the base image.
    size_t Bytes() const { return _frameBytes + _base.size(); }
    // Whether frames were dropped, so the first held frame only makes sense on top of the base.
    bool HasBase() const { return !_base.empty(); }
    // The RGBA screen shown once the first held frame is drawn (needs HasBase()).
    Result<std::vector<uint8_t>> FirstImage() const;

private:
    Result<void> DropOldest();

    size_t _maxFrames = 0;
    size_t _maxBytes = 0;
    int _width = 0;
    int _height = 0;
    std::deque<GifEncodedFrame> _frames;
    size_t _frameBytes = 0;
    std::vector<uint8_t> _base; // RGBA screen before the first held frame; empty while nothing was dropped
};

} // namespace bw
