#include "platform/services/gif/GifFrameEncoder.h"

#include "platform/core/Log.h"

#include <dlfcn.h>
#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string>

namespace bw {
namespace {

int AppendToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

Error GiflibError(const char* what, int code) {
    const char* text = GifErrorString(code);
    return MakeError(ErrorCode::Io,
                     std::string("GIF encoder: ") + what + ": " + (text ? text : "unknown giflib error"));
}

Error LiqError(const char* what, liq_error code) {
    return MakeError(ErrorCode::InvalidValue, std::string("GIF encoder: ") + what + " failed (libimagequant error " +
                                                  std::to_string(int(code)) + ")");
}

// libimagequant may be built with OpenMP, whose teams would take (and spin on) every core.
// The limit is per calling thread, so it is set on the thread that quantises; without the
// OpenMP runtime loaded there is nothing to limit.
void LimitQuantiserThreads(int threads) {
#ifdef __EMSCRIPTEN__
    (void)threads; // one thread, no OpenMP, and no dynamic linking to look it up with
#else
    using SetThreads = void (*)(int);
    static const auto set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set) set(threads);
#endif
}

// Row pointers for a rectangle of a screen-size RGBA buffer, as libimagequant takes them.
std::vector<void*> RowPointers(std::vector<uint8_t>& screen, int screenWidth, int left, int top, int height) {
    std::vector<void*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = screen.data() + (size_t(top + y) * screenWidth + left) * 4;
    return rows;
}

// libimagequant turns the image it quantises, and the shown frame it weighs it against,
// into 16-byte float pixels, each in one block when it can get one (4 MB a frame at the
// clip's size), and otherwise converts each row as it reads it. At speed 8 and faster it
// makes neither contrast nor dither maps and reads each row once, in the remap, so row by
// row costs only a gamma table per row (about 2 ms a frame on the encoder's thread) and
// the encoder refuses it those blocks. The refusal is per thread, for the one block size.
thread_local size_t t_refusedBlock = 0;
thread_local size_t t_largestBlock = 0;

void* QuantiserAlloc(size_t bytes) {
    if (bytes != 0 && bytes == t_refusedBlock) return nullptr;
    t_largestBlock = std::max(t_largestBlock, bytes);
    return std::malloc(bytes);
}

// Refuses the whole-image block for the scope's quantising.
class RefusedBlock {
public:
    explicit RefusedBlock(size_t bytes) { t_refusedBlock = bytes; }
    ~RefusedBlock() { t_refusedBlock = 0; }
    RefusedBlock(const RefusedBlock&) = delete;
    RefusedBlock& operator=(const RefusedBlock&) = delete;
};

} // namespace

GifFrameEncoder::GifFrameEncoder(GifEncoderSettings settings) : _settings(settings) {
    assert(settings.Speed >= 1 && settings.Speed <= 10 && "GifEncoderSettings.Speed must be 1..10");
    assert(settings.MaxQuality >= 0 && settings.MaxQuality <= 100 && "GifEncoderSettings.MaxQuality must be 0..100");
    assert(settings.Dithering >= 0 && settings.Dithering <= 1 && "GifEncoderSettings.Dithering must be 0..1");
    assert(settings.ChangeThreshold >= 0 && settings.ChangeThreshold < 256 &&
           "GifEncoderSettings.ChangeThreshold must be 0..255");

    assert(settings.Threads >= 1 && "GifEncoderSettings.Threads must be at least 1");
    _attr = liq_attr_create_with_allocator(QuantiserAlloc, std::free);
    assert(_attr && "libimagequant could not create its settings (CPU without SSE2?)");
    liq_set_max_colors(_attr, 256);
    liq_set_speed(_attr, settings.Speed);
    liq_set_quality(_attr, 0, settings.MaxQuality);
}

GifFrameEncoder::~GifFrameEncoder() {
    if (_attr) liq_attr_destroy(_attr);
}

void GifFrameEncoder::Reset(int width, int height) {
    assert(width >= 0 && height >= 0 && "GifFrameEncoder::Reset: size must not be negative");
    _width = width;
    _height = height;
    _hasPrevious = false;
    const size_t bytes = size_t(width) * height * 4;
    _sent.assign(bytes, 0);
    _display.assign(bytes, 0);
    _work.assign(bytes, 0);
    _indices.clear();
}

Result<GifEncodedFrame> GifFrameEncoder::Encode(const uint8_t* rgba, bool bottomUp) {
    assert(_width > 0 && _height > 0 && "GifFrameEncoder::Encode before Reset(width, height)");
    if (!_hasPrevious) {
        auto frame = EncodeFull(rgba, bottomUp);
        if (!frame) return frame;
        // EncodeFull left the quantised image in _work's place of _display; adopt it as the new state.
        const size_t stride = size_t(_width) * 4;
        for (int y = 0; y < _height; ++y)
            std::copy_n(SourceRow(rgba, y, bottomUp), stride, _sent.begin() + std::ptrdiff_t(size_t(y) * stride));
        _display.swap(_work);
        _hasPrevious = true;
        return frame;
    }
    const Rect rect = MarkChanges(rgba, bottomUp);
    if (rect.Width == 0) {
        // Nothing moved: an empty 1x1 transparent frame keeps the timing.
        const uint8_t index = 0;
        const uint8_t palette[6] = {0, 0, 0, 0, 0, 0};
        return GifPackFrame(&index, 0, 0, 1, 1, palette, 2, 0);
    }
    return Quantise(rect, true);
}

Result<GifEncodedFrame> GifFrameEncoder::EncodeFull(const uint8_t* rgba, bool bottomUp) {
    assert(_width > 0 && _height > 0 && "GifFrameEncoder::EncodeFull before Reset(width, height)");
    for (int y = 0; y < _height; ++y) {
        const uint8_t* src = SourceRow(rgba, y, bottomUp);
        uint8_t* work = _work.data() + size_t(y) * _width * 4;
        for (int x = 0; x < _width; ++x, src += 4, work += 4) {
            work[0] = src[0];
            work[1] = src[1];
            work[2] = src[2];
            work[3] = 255;
        }
    }
    return Quantise({0, 0, _width, _height}, false);
}

const uint8_t* GifFrameEncoder::SourceRow(const uint8_t* rgba, int y, bool bottomUp) const {
    return rgba + size_t(bottomUp ? _height - 1 - y : y) * _width * 4;
}

GifFrameEncoder::Rect GifFrameEncoder::MarkChanges(const uint8_t* rgba, bool bottomUp) {
    const int threshold = _settings.ChangeThreshold;
    int minX = _width, minY = _height, maxX = -1, maxY = -1;
    for (int y = 0; y < _height; ++y) {
        const size_t row = size_t(y) * _width * 4;
        const uint8_t* src = SourceRow(rgba, y, bottomUp);
        const uint8_t* sent = _sent.data() + row;
        uint8_t* work = _work.data() + row;
        int rowMin = _width, rowMax = -1;
        for (int x = 0; x < _width; ++x, src += 4, sent += 4, work += 4) {
            const int d =
                std::max({std::abs(src[0] - sent[0]), std::abs(src[1] - sent[1]), std::abs(src[2] - sent[2])});
            if (d > threshold) {
                work[0] = src[0];
                work[1] = src[1];
                work[2] = src[2];
                work[3] = 255;
                rowMin = std::min(rowMin, x);
                rowMax = x;
            } else {
                work[0] = work[1] = work[2] = work[3] = 0;
            }
        }
        if (rowMax >= 0) {
            minX = std::min(minX, rowMin);
            maxX = std::max(maxX, rowMax);
            minY = std::min(minY, y);
            maxY = y;
        }
    }
    if (maxX < 0) return {};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// Quantises the rectangle of _work. With a background (diff frames), transparent input pixels
// and pixels better kept as they are shown become the transparent index, and the state
// (_sent, _display) takes the new pixels; without one (full frames), the quantised image is
// written to _work for Encode to adopt.
Result<GifEncodedFrame> GifFrameEncoder::Quantise(const Rect& rect, bool withBackground) {
    LimitQuantiserThreads(_settings.Threads);
    const bool rowByRow = _settings.Speed >= 8 && !_rowByRowFailed;
    t_largestBlock = 0;
    Result<GifEncodedFrame> frame = [&] {
        RefusedBlock refused(rowByRow ? size_t(rect.Width) * rect.Height * 16 : 0);
        return QuantiseImage(rect, withBackground);
    }();
    if (!frame && rowByRow) {
        // A libimagequant that does not convert row by row fails instead: give it the blocks from now on.
        Log::Warning(frame.GetError().Message + "; quantising again with whole-image buffers");
        _rowByRowFailed = true;
        frame = QuantiseImage(rect, withBackground);
    }
    _largestBlock = t_largestBlock;
    return frame;
}

Result<GifEncodedFrame> GifFrameEncoder::QuantiseImage(const Rect& rect, bool withBackground) {
    std::vector<void*> rows = RowPointers(_work, _width, rect.Left, rect.Top, rect.Height);
    std::vector<void*> backgroundRows;
    liq_image* image = liq_image_create_rgba_rows(_attr, rows.data(), rect.Width, rect.Height, 0);
    if (!image) return LiqError("creating the frame image", LIQ_OUT_OF_MEMORY);
    if (withBackground) {
        backgroundRows = RowPointers(_display, _width, rect.Left, rect.Top, rect.Height);
        liq_image* background = liq_image_create_rgba_rows(_attr, backgroundRows.data(), rect.Width, rect.Height, 0);
        if (!background) {
            liq_image_destroy(image);
            return LiqError("creating the background image", LIQ_OUT_OF_MEMORY);
        }
        // Once set, the foreground owns the background and destroys it with itself.
        if (liq_error e = liq_image_set_background(image, background); e != LIQ_OK) {
            liq_image_destroy(background);
            liq_image_destroy(image);
            return LiqError("setting the previous frame as background", e);
        }
        liq_image_add_fixed_color(image, liq_color{0, 0, 0, 0});
    }
    liq_result* result = nullptr;
    if (liq_error e = liq_image_quantize(image, _attr, &result); e != LIQ_OK) {
        liq_image_destroy(image);
        return LiqError("quantising", e);
    }
    liq_set_dithering_level(result, _settings.Dithering);
    const size_t pixels = size_t(rect.Width) * rect.Height;
    _indices.resize(pixels);
    const liq_error remapped = liq_write_remapped_image(result, image, _indices.data(), pixels);
    const liq_palette* palette = liq_get_palette(result);
    if (remapped != LIQ_OK || !palette || palette->count == 0) {
        liq_result_destroy(result);
        liq_image_destroy(image);
        return LiqError("remapping", remapped);
    }

    // libimagequant may return more than one see-through entry (the fixed one and one for the
    // alpha-0 input pixels); GIF has a single transparent index, so they all map to the first.
    int transparent = -1;
    bool seeThrough[256] = {};
    uint8_t rgb[256 * 3] = {};
    for (unsigned i = 0; i < palette->count; ++i) {
        rgb[i * 3 + 0] = palette->entries[i].r;
        rgb[i * 3 + 1] = palette->entries[i].g;
        rgb[i * 3 + 2] = palette->entries[i].b;
        seeThrough[i] = palette->entries[i].a < 128;
        if (transparent < 0 && seeThrough[i]) transparent = int(i);
    }
    const int colourCount = int(palette->count);

    for (int y = 0; y < rect.Height; ++y) {
        uint8_t* index = _indices.data() + size_t(y) * rect.Width;
        const size_t row = (size_t(rect.Top + y) * _width + rect.Left) * 4;
        uint8_t* work = _work.data() + row;
        uint8_t* display = _display.data() + row;
        uint8_t* sent = _sent.data() + row;
        for (int x = 0; x < rect.Width; ++x, ++index, work += 4, display += 4, sent += 4) {
            if (!withBackground) {
                const uint8_t* c = rgb + size_t(*index) * 3;
                work[0] = c[0], work[1] = c[1], work[2] = c[2];
                continue;
            }
            if (work[3] == 0 || seeThrough[*index]) {
                *index = uint8_t(transparent);
            } else {
                const uint8_t* c = rgb + size_t(*index) * 3;
                display[0] = c[0], display[1] = c[1], display[2] = c[2], display[3] = 255;
                sent[0] = work[0], sent[1] = work[1], sent[2] = work[2];
            }
        }
    }
    liq_result_destroy(result);
    liq_image_destroy(image);
    assert((!withBackground || transparent >= 0) && "libimagequant dropped the fixed transparent colour");
    return GifPackFrame(_indices.data(), rect.Left, rect.Top, rect.Width, rect.Height, rgb, colourCount,
                        withBackground ? transparent : -1);
}

Result<GifEncodedFrame> GifPackFrame(const uint8_t* indices, int left, int top, int width, int height,
                                     const uint8_t* paletteRgb, int colourCount, int transparentIndex) {
    assert(colourCount >= 1 && colourCount <= 256 && "GifPackFrame: 1..256 colours");
    assert(width > 0 && height > 0 && "GifPackFrame: empty frame");
    int bits = 1;
    while ((1 << bits) < colourCount) ++bits;

    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(width) * height / 2 + 1024);
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToVector, &error);
    if (!gif) return GiflibError("opening the encoder", error);
    // giflib insists on a screen descriptor first; its bytes are cut off again below.
    if (EGifPutScreenDesc(gif, left + width, top + height, 8, 0, nullptr) == GIF_ERROR) {
        error = gif->Error;
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
        return GiflibError("writing the screen descriptor", error);
    }
    const size_t start = bytes.size();

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = 7;
    control.TransparentColor = transparentIndex;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);

    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
        return GiflibError("allocating the colour table", E_GIF_ERR_NOT_ENOUGH_MEM);
    }
    for (int i = 0; i < colourCount; ++i)
        map->Colors[i] = GifColorType{paletteRgb[i * 3], paletteRgb[i * 3 + 1], paletteRgb[i * 3 + 2]};

    // giflib masks the indices in place, so it gets its own copy.
    std::vector<GifPixelType> line(indices, indices + size_t(width) * height);
    const bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension) != GIF_ERROR &&
                    EGifPutImageDesc(gif, left, top, width, height, false, map) != GIF_ERROR &&
                    EGifPutLine(gif, line.data(), int(line.size())) != GIF_ERROR;
    error = gif->Error;
    GifFreeMapObject(map);
    int closeError = 0;
    if (EGifCloseFile(gif, &closeError) == GIF_ERROR && ok) return GiflibError("finishing the frame", closeError);
    if (!ok) return GiflibError("compressing the frame", error);
    if (bytes.size() < start + 1 || bytes.back() != 0x3B)
        return GiflibError("finishing the frame", E_GIF_ERR_WRITE_FAILED);

    GifEncodedFrame frame;
    frame.Left = left;
    frame.Top = top;
    frame.Width = width;
    frame.Height = height;
    frame.Block.assign(bytes.begin() + std::ptrdiff_t(start), bytes.end() - 1);
    assert(frame.Block.size() > 8 && frame.Block[0] == 0x21 && frame.Block[1] == 0xF9 &&
           "GifPackFrame: the block must open with the graphic control extension");
    return frame;
}

} // namespace bw
