/*
 * Makes the frames that the GIF tests record and measures what comes back. The generators depend
 * only on their arguments, so a test can build the same picture again to compare with. DecodeGif
 * replays a file into complete screens, and FractionOff and MeanAbsDiff tell how far two such
 * pictures are apart. Pictures are packed RGBA, four bytes per pixel, top row first.
 */
#include "GifTestSupport.h"

#include "platform/services/gif/GifDownscale.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace bw::test {

Result<DecodedGif> DecodeGif(const std::filesystem::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return MakeError(ErrorCode::FileNotFound, path.string() + ": cannot open");
    // Reads the whole file into memory. From here on each way out has to close the handle.
    if (DGifSlurp(gif) == GIF_ERROR) {
        DGifCloseFile(gif, &error);
        return MakeError(ErrorCode::ParseError, path.string() + ": DGifSlurp failed");
    }
    DecodedGif out;
    out.Width = gif->SWidth;
    out.Height = gif->SHeight;
    // One screen is kept for the whole file and each image is drawn over it, so an image covering
    // just a changed area still yields a full picture. Disposal methods are not consulted; frames
    // are taken to stay in place.
    std::vector<uint8_t> screen(size_t(out.Width) * out.Height * 4, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The length is compared first, so memcmp does not read past a shorter block.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                out.Loops = true;
        }
        GraphicsControlBlock control{};
        // An image without a graphics control block leaves these defaults in place. A plain zero
        // would make palette index 0 transparent, while NO_TRANSPARENT_COLOR matches no index.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        out.Delays.push_back(control.DelayTime);
        const GifImageDesc& desc = image.ImageDesc;
        // An image's own palette takes precedence over the file's shared one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // The loop below writes without checking bounds, so an image reaching past the screen is
        // refused here.
        if (!map || desc.Left + desc.Width > out.Width || desc.Top + desc.Height > out.Height) {
            DGifCloseFile(gif, &error);
            return MakeError(ErrorCode::Corrupt, path.string() + ": frame " + std::to_string(i) + " off screen");
        }
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[size_t(y) * desc.Width + x];
                // A transparent pixel keeps what the earlier images left there.
                if (index == control.TransparentColor) continue;
                uint8_t* p = screen.data() + (size_t(desc.Top + y) * out.Width + desc.Left + x) * 4;
                p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green, p[2] = map->Colors[index].Blue;
                p[3] = 255;
            }
        out.Shown.push_back(screen);
    }
    DGifCloseFile(gif, &error);
    return out;
}

std::vector<uint8_t> TestPattern(int width, int height, int frame) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // The bar moves 7 pixels per frame and wraps: at width 54, frame 8 puts it at 56 % 54 = 2.
    const int bar = (frame * 7) % width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(40 + 150 * x / width);
            p[1] = uint8_t(30 + 160 * y / height);
            p[2] = 90;
            p[3] = 255;
            if (std::abs(x - bar) < width / 20) p[0] = 250, p[1] = 240, p[2] = 40;
            // Blocks at the top spell the frame number in binary: any mix-up of frames shows.
            const int bit = x / (width / 8);
            // Drawn after the bar, so the bar cannot hide a block. The width must be at least 8,
            // or the division above is by zero.
            if (y < height / 10 && ((frame >> bit) & 1)) p[0] = 20, p[1] = 20, p[2] = 230;
        }
    return rgba;
}

std::vector<uint8_t> RichPattern(int width, int height, int frame) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    const double angle = frame * 0.13;
    // The glow starts at 30% of the width and moves 1% per frame, reaching the right edge at frame
    // 70; the disc keeps turning after that.
    const double glowX = width * (0.3 + 0.01 * frame), glowY = height * 0.7;
    const double radius = width * 0.35;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double r = 60 + 80.0 * y / height, g = 40 + 60.0 * x / width, b = 120 + 70.0 * (x + y) / (width + height);
            const double glow = 50 * std::exp(-((x - glowX) * (x - glowX) + (y - glowY) * (y - glowY)) / (width * 8.0));
            r += glow, g += glow * 0.8, b += glow * 0.4;
            const double dx = x - width * 0.5, dy = y - height * 0.35, d = std::sqrt(dx * dx + dy * dy);
            if (d < radius) {
                const double phi = std::atan2(dy, dx) + angle;
                r = 150 + 90 * std::sin(phi * 5 + d * 0.3);
                g = 110 + 70 * std::sin(d * 0.5 - phi * 2);
                b = 60 + 50 * std::cos(phi * 3 + d * 0.2);
            }
            uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
            // Converting a double outside the range of uint8_t is undefined, so the clamp matters
            // if the constants above are raised.
            p[0] = uint8_t(std::clamp(r, 0.0, 255.0)), p[1] = uint8_t(std::clamp(g, 0.0, 255.0));
            p[2] = uint8_t(std::clamp(b, 0.0, 255.0)), p[3] = 255;
        }
    return rgba;
}

double FractionOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int limit) {
    // Sizes that differ, or empty input, count as completely different.
    if (a.size() != b.size() || a.empty()) return 1;
    size_t off = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        // A pixel is judged by its worst colour channel and counted once; a difference equal to
        // limit still passes.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        off += worst > limit;
    }
    return double(off) / double(a.size() / 4);
}

std::vector<uint8_t> NoiseFrame(int width, int height, uint32_t seed) {
    // The mt19937 sequence is fixed by the C++ standard, so a seed gives the same frame on each
    // platform.
    std::mt19937 random(seed);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const uint32_t v = random();
        rgba[i] = uint8_t(v), rgba[i + 1] = uint8_t(v >> 8), rgba[i + 2] = uint8_t(v >> 16), rgba[i + 3] = 255;
    }
    return rgba;
}

double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // A huge value makes an upper-limit check fail when the sizes do not match.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
    // Divides by three channels per pixel, since alpha is left out of the sum.
    return sum / (double(a.size()) / 4 * 3);
}

std::vector<uint8_t> ExpectedClipFrame(const std::vector<uint8_t>& source, int width, int height, int clipWidth,
                                       int& clipHeight) {
    const GifSize size = GifClipSize(width, height, clipWidth);
    clipHeight = size.Height;
    std::vector<uint8_t> out(size_t(size.Width) * size.Height * 4);
    // Uses the platform's own scaler, so a comparison with this picture shows the loss from
    // encoding and is no independent check of the scaling.
    GifDownscale(source.data(), width, height, false, out.data(), size.Width, size.Height);
    return out;
}

} // namespace bw::test
