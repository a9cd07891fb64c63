/*
 * Decodes a stored frame by wrapping its block in a tiny in-memory GIF that giflib can parse.
 * ReadFromVector feeds giflib from a Reader holding the current position, and GifOverlayFrame
 * paints the image's visible pixels onto the canvas. The error checks all come before the first
 * canvas write, so a failed call leaves the canvas as it was.
 */
#include "platform/services/gif/GifFrameDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

namespace bw {
namespace {

struct Reader {
    const std::vector<uint8_t>* Bytes = nullptr;
    size_t Position = 0;
};

// Near the end it returns fewer bytes than asked, which giflib treats as a read error, so a
// truncated block fails to decode instead of reading past the vector.
int ReadFromVector(GifFileType* gif, GifByteType* data, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const size_t left = reader->Bytes->size() - reader->Position;
    const size_t count = std::min(left, size_t(length));
    std::memcpy(data, reader->Bytes->data() + reader->Position, count);
    reader->Position += count;
    return int(count);
}

Error Corrupt(const std::string& what) { return MakeError(ErrorCode::Corrupt, "GIF clip frame: " + what); }

} // namespace

Result<void> GifOverlayFrame(const GifEncodedFrame& frame, int screenWidth, int screenHeight,
                             std::vector<uint8_t>& canvas) {
    assert(canvas.size() == size_t(screenWidth) * screenHeight * 4 && "GifOverlayFrame: canvas of the wrong size");
    // A minimal file around the block: header, screen descriptor without a global table, trailer.
    const uint8_t header[13] = {'G',
                                'I',
                                'F',
                                '8',
                                '9',
                                'a',
                                uint8_t(screenWidth & 0xFF),
                                uint8_t(screenWidth >> 8),
                                uint8_t(screenHeight & 0xFF),
                                uint8_t(screenHeight >> 8),
                                0x70,
                                0,
                                0};
    // The extra byte is for the trailer, written through back().
    std::vector<uint8_t> file(sizeof header + frame.Block.size() + 1);
    std::memcpy(file.data(), header, sizeof header);
    if (!frame.Block.empty()) std::memcpy(file.data() + sizeof header, frame.Block.data(), frame.Block.size());
    file.back() = 0x3B;

    Reader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromVector, &error);
    if (!gif) return Corrupt(std::string("cannot open: ") + (GifErrorString(error) ? GifErrorString(error) : "?"));
    // Exactly one image is required, since SavedImages[0] is read below.
    if (DGifSlurp(gif) == GIF_ERROR || gif->ImageCount != 1) {
        // Read before closing, because DGifCloseFile frees gif.
        const int code = gif->Error;
        DGifCloseFile(gif, &error);
        return Corrupt(std::string("cannot decode: ") + (GifErrorString(code) ? GifErrorString(code) : "no image"));
    }
    const SavedImage& image = gif->SavedImages[0];
    const GifImageDesc& desc = image.ImageDesc;
    GraphicsControlBlock control{};
    // If the block has no graphic control extension, the call below leaves control alone, and this
    // preset matches no pixel index.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &control);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // These bounds keep the drawing loop inside the canvas, as its offsets are not checked again.
    if (!map || desc.Left < 0 || desc.Top < 0 || desc.Left + desc.Width > screenWidth ||
        desc.Top + desc.Height > screenHeight) {
        DGifCloseFile(gif, &error);
        return Corrupt("image outside the screen or without a colour table");
    }
    for (int y = 0; y < desc.Height; ++y) {
        const GifByteType* index = image.RasterBits + size_t(y) * desc.Width;
        // On a 270-pixel-wide screen, a rectangle at Left 10, Top 2 starts at byte (2 * 270 + 10)
        // * 4 = 2200.
        uint8_t* out = canvas.data() + (size_t(desc.Top + y) * screenWidth + desc.Left) * 4;
        for (int x = 0; x < desc.Width; ++x, ++index, out += 4) {
            // An index beyond the colour table is treated like a transparent one, which also
            // prevents reading past Colors.
            if (int(*index) == control.TransparentColor || *index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[*index];
            out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
        }
    }
    // image, desc and map point into gif, so it is closed only after the last pixel.
    DGifCloseFile(gif, &error);
    return {};
}

} // namespace bw
