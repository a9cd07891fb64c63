// Turns clip-size RGBA frames into compressed GIF frames, one at a time, on the encoder thread.
// Each frame gets its own palette (libimagequant, with dithering) and only the part that
// changed since the previous frame is sent: pixels within ChangeThreshold of what was last
// sent for them become transparent, the frame is cropped to the changed rectangle, and
// libimagequant may also keep the previous pixel wherever that is closer than any palette
// colour. LZW compression is giflib's. Owns its quantiser settings and the image a decoder
// shows after the last frame. Not thread-safe: one encoder per thread.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifEncodedFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct liq_attr;

namespace bw {

struct GifEncoderSettings {
    // Defaults tuned with bench/gif/compare.sh: speed 8 is three times faster than 4 for the same
    // SSIM once dithering is halved (at speed 8 libimagequant dithers without its edge map, and
    // full strength only adds noise); a threshold of 2 keeps static areas still and small.
    int Speed = 8;           // libimagequant speed, 1 (slowest, best) .. 10 (fastest)
    int MaxQuality = 100;    // libimagequant target quality, 0..100
    float Dithering = 0.5f;  // error-diffusion strength, 0 (none) .. 1 (full)
    int ChangeThreshold = 2; // largest per-channel difference (0..255) still counted as unchanged
    int Threads = 1; // threads libimagequant may use (it may be built with OpenMP); 1 keeps the game's cores free
};

class GifFrameEncoder {
public:
    explicit GifFrameEncoder(GifEncoderSettings settings = {});
    ~GifFrameEncoder();
    GifFrameEncoder(const GifFrameEncoder&) = delete;
    GifFrameEncoder& operator=(const GifFrameEncoder&) = delete;

    // Forgets the previous frame and sets the screen size (pixels): the next Encode sends a full frame.
    void Reset(int width, int height);
    // Screen size set by Reset, pixels.
    int Width() const { return _width; }
    int Height() const { return _height; }

    // Encodes one screen-size RGBA frame as the change from the previous one (alpha ignored;
    // rows bottom-up when bottomUp, as a GL read-back holds them).
    Result<GifEncodedFrame> Encode(const uint8_t* rgba, bool bottomUp = false);
    // Encodes a whole opaque screen-size frame without touching the previous-frame state.
    Result<GifEncodedFrame> EncodeFull(const uint8_t* rgba, bool bottomUp = false);

    // The largest block libimagequant was given while quantising the last frame, bytes
    // (whole-image float buffers are refused to it where it can do without; see the source).
    size_t LargestQuantiserBlock() const { return _largestBlock; }

private:
    struct Rect {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };
    Result<GifEncodedFrame> Quantise(const Rect& rect, bool withBackground);
    Result<GifEncodedFrame> QuantiseImage(const Rect& rect, bool withBackground);
    Rect MarkChanges(const uint8_t* rgba, bool bottomUp);
    // Row y (top-down) of a screen-size frame.
    const uint8_t* SourceRow(const uint8_t* rgba, int y, bool bottomUp) const;

    GifEncoderSettings _settings;
    liq_attr* _attr = nullptr;
    int _width = 0;
    int _height = 0;
    bool _hasPrevious = false;
    bool _rowByRowFailed = false; // libimagequant failed without whole-image buffers once
    size_t _largestBlock = 0;
    std::vector<uint8_t> _sent;    // RGBA source value last sent for each pixel
    std::vector<uint8_t> _display; // RGBA image a decoder shows after the last frame
    std::vector<uint8_t> _work;    // RGBA input of the quantiser, screen-size; alpha 0 = keep the old pixel
    std::vector<uint8_t> _indices; // palette indices of the cropped frame
};

// Wraps palette indices (width x height, each < colourCount) and an RGB palette into a GIF frame block.
Result<GifEncodedFrame> GifPackFrame(const uint8_t* indices, int left, int top, int width, int height,
                                     const uint8_t* paletteRgb, int colourCount, int transparentIndex);

} // namespace bw
