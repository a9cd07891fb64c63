// One frame of a recorded GIF clip, already compressed: the bytes a GIF file holds for it
// (graphic control extension, image descriptor, local colour table, LZW data), so that
// sharing only has to write the frames out. Owned by the clip ring (GifClip).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bw {

struct GifEncodedFrame {
    int Left = 0;               // placement of the changed rectangle on the clip's screen, pixels
    int Top = 0;                // pixels from the top
    int Width = 0;              // pixels
    int Height = 0;             // pixels
    std::vector<uint8_t> Block; // starts with the graphic control extension (21 F9 04 ...)

    // Offset in Block of the little-endian delay, centiseconds (patched when the file is written).
    static constexpr size_t DelayOffset = 4;
};

} // namespace bw
