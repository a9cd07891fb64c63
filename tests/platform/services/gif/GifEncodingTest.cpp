// The pieces under the GIF recorder: the area downscale, the frame encoder's change
// detection, the clip ring's base image and the file writer's names and delays.
#include "GifTestSupport.h"

#include "platform/services/gif/GifClip.h"
#include "platform/services/gif/GifDownscale.h"
#include "platform/services/gif/GifFileWriter.h"
#include "platform/services/gif/GifFrameDecoder.h"
#include "platform/services/gif/GifFrameEncoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <numeric>

namespace bw {
namespace {

namespace fs = std::filesystem;

// Tests the GIF recorder's stages one at a time, in the order a picture passes through them:
// scaling, encoding, keeping recent frames, and writing a file. Encoded frames hold only changes,
// so the tests replay them in order with GifOverlayFrame onto a canvas that starts as zeros, then
// compare that canvas with the source picture. An encoder and its canvas or clip therefore have to
// start from Reset with the same size and see the same frames without gaps. The file tests write
// into a temporary directory of their own and read the result back.
struct SizeCase {
    int SourceWidth, SourceHeight, ClipWidth;
    int Width, Height;
};

TEST(GifDownscaleTest, ClipSizeKeepsTheAspectAndNeverUpscales) {
    // The height follows from the width and is rounded: 1080 * 270 / 1920 is 151.875, giving 152.
    // A source narrower than the clip width keeps its size, and 271x1 still gets a height of 1.
    const SizeCase cases[] = {
        {540, 960, 270, 270, 480}, {1080, 1920, 270, 270, 480}, {1920, 1080, 270, 270, 152},
        {100, 50, 270, 100, 50},   {271, 1, 270, 270, 1},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.SourceWidth) + "x" + std::to_string(c.SourceHeight));
        const GifSize size = GifClipSize(c.SourceWidth, c.SourceHeight, c.ClipWidth);
        EXPECT_EQ(size.Width, c.Width);
        EXPECT_EQ(size.Height, c.Height);
    }
}

// Alpha is 0 on purpose, so the downscale test can tell whether the output alpha is set to 255 or
// carried over from the source.
std::vector<uint8_t> Grey(std::initializer_list<int> values) {
    std::vector<uint8_t> rgba;
    for (int v : values) rgba.insert(rgba.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 0});
    return rgba;
}

TEST(GifDownscaleTest, AveragesByCoverage) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Source;
        int SourceWidth, SourceHeight, Width, Height;
        bool BottomUp;
        std::vector<int> Expected; // red channel, row by row
    };
    // In the first case the left box holds 0, 100, 200 and 50, whose mean of 87.5 rounds to 88. In
    // the fractional case the middle pixel is split in half: (0 + 45) / 1.5 is 30 and (45 + 180) /
    // 1.5 is 150.
    const Case cases[] = {
        {"2x2 boxes", Grey({0, 100, 10, 30, 200, 50, 20, 40}), 4, 2, 2, 1, false, {88, 25}},
        // Three pixels into two: each output covers one and a half source pixels.
        {"fractional", Grey({0, 90, 180}), 3, 1, 2, 1, false, {30, 150}},
        {"same size copies", Grey({7, 8, 9, 10}), 2, 2, 2, 2, false, {7, 8, 9, 10}},
        {"bottom-up flips", Grey({7, 8, 9, 10}), 2, 2, 2, 2, true, {9, 10, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> out(size_t(c.Width) * c.Height * 4);
        GifDownscale(c.Source.data(), c.SourceWidth, c.SourceHeight, c.BottomUp, out.data(), c.Width, c.Height);
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            // Grey input makes the three colour channels equal, so reading red at every fourth
            // byte is enough.
            EXPECT_EQ(int(out[i * 4]), c.Expected[i]) << "pixel " << i;
            EXPECT_EQ(int(out[i * 4 + 3]), 255) << "captured alpha is dropped";
        }
    }
}

// Keeps an encoder and the canvas a viewer would see in step across calls. Both start over for
// each test, as gtest builds a new fixture every time.
class GifFrameEncoderTest : public ::testing::Test {
protected:
    static constexpr int W = 96, H = 64;
    void SetUp() override {
        _encoder.Reset(W, H);
        _canvas.assign(size_t(W) * H * 4, 0);
    }
    // Encodes the next picture and draws the result over _canvas, so each call builds on all
    // earlier ones. If encoding fails, the test is marked failed, the canvas stays as it was and a
    // default frame comes back.
    GifEncodedFrame EncodeAndShow(const std::vector<uint8_t>& rgba) {
        Result<GifEncodedFrame> frame = _encoder.Encode(rgba.data());
        EXPECT_TRUE(frame.Ok()) << (frame.Ok() ? "" : frame.GetError().Message);
        if (!frame.Ok()) return {};
        EXPECT_TRUE(GifOverlayFrame(*frame, W, H, _canvas).Ok());
        return std::move(*frame);
    }
    GifFrameEncoder _encoder;
    std::vector<uint8_t> _canvas;
};

TEST_F(GifFrameEncoderTest, SendsOnlyWhatChanged) {
    std::vector<uint8_t> image = test::TestPattern(W, H, 3);
    const GifEncodedFrame first = EncodeAndShow(image);
    EXPECT_EQ(first.Width, W);
    EXPECT_EQ(first.Height, H);
    // A GIF frame has at most 256 colours, so the picture is compared by mean difference and not
    // for equality.
    EXPECT_LT(test::MeanAbsDiff(_canvas, image), 3.0);

    const GifEncodedFrame still = EncodeAndShow(image);
    EXPECT_EQ(still.Width * still.Height, 1) << "an unchanged frame is a 1x1 placeholder";
    EXPECT_LT(still.Block.size(), 40u);

    // Paints x 40 to 49 and y 20 to 27 magenta, which is why the next frame has to be exactly 10
    // by 8 at (40, 20).
    for (int y = 20; y < 28; ++y)
        for (int x = 40; x < 50; ++x) {
            uint8_t* p = image.data() + (size_t(y) * W + x) * 4;
            p[0] = 255, p[1] = 0, p[2] = 255;
        }
    const GifEncodedFrame patch = EncodeAndShow(image);
    EXPECT_EQ(patch.Left, 40);
    EXPECT_EQ(patch.Top, 20);
    EXPECT_EQ(patch.Width, 10);
    EXPECT_EQ(patch.Height, 8);
    EXPECT_LT(test::MeanAbsDiff(_canvas, image), 3.0);
}

TEST_F(GifFrameEncoderTest, MovingPictureStaysFaithfulFrameAfterFrame) {
    for (int i = 0; i < 30; ++i) {
        const std::vector<uint8_t> image = test::TestPattern(W, H, i);
        EncodeAndShow(image);
        // Stops at the first bad frame, because an error left on the canvas would carry into the
        // frames after it.
        ASSERT_LT(test::MeanAbsDiff(_canvas, image), 3.0) << "frame " << i;
    }
}

TEST(GifFrameEncoderRichTest, ManyColoursWithSmallChangesStayFaithful) {
    // Small changes over many colours are where kept (transparent) and resent pixels mix most;
    // the slower settings make libimagequant return more than one see-through palette entry.
    const GifEncoderSettings settings[] = {{}, {.Speed = 4, .Dithering = 1.0f, .ChangeThreshold = 0}};
    const int w = 135, h = 240;
    for (const GifEncoderSettings& setting : settings) {
        SCOPED_TRACE("speed " + std::to_string(setting.Speed));
        GifFrameEncoder encoder(setting);
        encoder.Reset(w, h);
        std::vector<uint8_t> canvas(size_t(w) * h * 4, 0);
        for (int i = 0; i < 12; ++i) {
            const std::vector<uint8_t> image = test::RichPattern(w, h, i);
            Result<GifEncodedFrame> frame = encoder.Encode(image.data());
            ASSERT_TRUE(frame.Ok());
            ASSERT_TRUE(GifOverlayFrame(*frame, w, h, canvas).Ok());
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_LT(test::MeanAbsDiff(canvas, image), 4.0);
            EXPECT_LT(test::FractionOff(canvas, image, 48), 0.002) << "no speckles of wrong colour";
            // At the default speed libimagequant reads the first (whole) frame row by row, in
            // no block as large as the frame's float pixels; the slower speeds build contrast
            // maps from neighbouring rows and keep the whole image.
            if (i == 0) {
                // Four floats of four bytes per pixel: 135 * 240 * 16 is 518400 bytes.
                const size_t floatPixels = size_t(w) * h * 16;
                if (setting.Speed >= 8) EXPECT_LT(encoder.LargestQuantiserBlock(), floatPixels);
                else EXPECT_GE(encoder.LargestQuantiserBlock(), floatPixels);
            }
        }
    }
}

TEST(GifClipTest, DroppedFramesLiveOnInTheBaseImage) {
    const int w = 80, h = 60;
    GifFrameEncoder encoder;
    encoder.Reset(w, h);
    // 64 MiB is far more than twelve frames of 80x60 need, so here the limit of five frames
    // decides what is dropped.
    GifClip clip(5, 64 << 20);
    clip.Reset(w, h);
    std::vector<GifEncodedFrame> all;
    for (int i = 0; i < 12; ++i) {
        Result<GifEncodedFrame> frame = encoder.Encode(test::TestPattern(w, h, i).data());
        ASSERT_TRUE(frame.Ok());
        // Copied before the push below moves the frame away; the copies are replayed later to
        // build the expected image.
        all.push_back(*frame);
        ASSERT_TRUE(clip.Push(std::move(*frame)).Ok());
    }
    ASSERT_EQ(clip.FrameCount(), 5u);
    ASSERT_TRUE(clip.HasBase());
    // Twelve frames with room for five leaves 7 to 11, so frames 0 to 6 have been folded into the
    // base image.
    EXPECT_EQ(clip.Frames().front().Block, all[7].Block);

    std::vector<uint8_t> expected(size_t(w) * h * 4, 0);
    // Runs up to and including 7, because the first image is the base with the oldest kept frame
    // already drawn on it.
    for (int i = 0; i <= 7; ++i) ASSERT_TRUE(GifOverlayFrame(all[i], w, h, expected).Ok());
    Result<std::vector<uint8_t>> first = clip.FirstImage();
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(*first, expected);
}

TEST(GifClipTest, ByteBoundCountsFramesAndBase) {
    const int w = 64, h = 64;
    GifFrameEncoder encoder;
    encoder.Reset(w, h);
    // Room for one full RGBA image, 16384 bytes, plus 20000 for encoded frames. The limit of 1000
    // frames is out of reach with 40 pushes, so only the byte bound can drop any.
    const size_t maxBytes = size_t(w) * h * 4 + 20000;
    GifClip clip(1000, maxBytes);
    clip.Reset(w, h);
    for (int i = 0; i < 40; ++i) {
        Result<GifEncodedFrame> frame = encoder.Encode(test::NoiseFrame(w, h, uint32_t(i)).data());
        ASSERT_TRUE(frame.Ok());
        ASSERT_TRUE(clip.Push(std::move(*frame)).Ok());
        ASSERT_LE(clip.Bytes(), maxBytes) << "after frame " << i;
    }
    // The upper bound below proves that frames were dropped; this one proves that the clip was not
    // simply emptied to meet the limit.
    EXPECT_GE(clip.FrameCount(), 2u);
    EXPECT_LT(clip.FrameCount(), 40u);
}

class GifFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. The directory is cleared
        // but not created, so the writer has to create it.
        _dir = fs::temp_directory_path() / ("bw-gifwriter-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        _encoder.Reset(32, 24);
        // Must be at least the highest rate in the delay test, which sums the first fps delays.
        for (int i = 0; i < 30; ++i) {
            Result<GifEncodedFrame> frame = _encoder.Encode(test::TestPattern(32, 24, i).data());
            ASSERT_TRUE(frame.Ok());
            _frames.push_back(std::move(*frame));
        }
    }
    void TearDown() override { fs::remove_all(_dir); }
    // Passes a pointer to _frames, not a copy, so the content is valid only while the fixture
    // lives.
    GifFileContent Content(int fps) const { return {.Width = 32, .Height = 24, .Fps = fps, .Frames = &_frames}; }

    fs::path _dir;
    GifFrameEncoder _encoder;
    std::deque<GifEncodedFrame> _frames;
};

TEST_F(GifFileWriterTest, DelaysAddUpToRealTime) {
    for (int fps : {10, 15, 25, 30}) {
        SCOPED_TRACE(fps);
        Result<fs::path> written = GifWriteFile(Content(fps), _dir, "rate-" + std::to_string(fps));
        ASSERT_TRUE(written.Ok()) << written.GetError().Message;
        Result<test::DecodedGif> gif = test::DecodeGif(*written);
        ASSERT_TRUE(gif.Ok());
        ASSERT_EQ(gif->Delays.size(), 30u);
        // GIF delays are whole hundredths of a second, so at 15 fps, 6.67 each, they have to vary:
        // ten of 7 and five of 6 make 100, where a constant 7 would make 105.
        EXPECT_EQ(std::accumulate(gif->Delays.begin(), gif->Delays.begin() + fps, 0), 100) << "one second";
    }
}

TEST_F(GifFileWriterTest, TakenNameGetsANumberAndTheOldFileIsKept) {
    fs::create_directories(_dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // writer looks for the name.
    std::ofstream(_dir / "bladewheel-20250101-120000.gif") << "earlier clip";
    Result<fs::path> written = GifWriteFile(Content(15), _dir, "bladewheel-20250101-120000");
    ASSERT_TRUE(written.Ok()) << written.GetError().Message;
    EXPECT_EQ(written->filename(), "bladewheel-20250101-120000-2.gif");
    std::ifstream old(_dir / "bladewheel-20250101-120000.gif");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "earlier clip");
}

TEST_F(GifFileWriterTest, NameWithPathPartsIsRefused) {
    for (const char* stem : {"../escape", "a/b", "", ".hidden"}) {
        SCOPED_TRACE(stem);
        Result<fs::path> written = GifWriteFile(Content(15), _dir / "in", stem);
        ASSERT_FALSE(written.Ok());
        EXPECT_EQ(written.GetError().Code, ErrorCode::InvalidValue);
    }
    // The target was _dir / "in", so "../escape" would have landed in _dir. Its absence shows that
    // names are refused before any directory or file is made.
    EXPECT_FALSE(fs::exists(_dir));
}

TEST(GifFileStemTest, NamesTheLocalTime) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March and appears as 03.
    // Single digits are padded with a zero.
    time.tm_year = 2025 - 1900, time.tm_mon = 2, time.tm_mday = 7;
    time.tm_hour = 9, time.tm_min = 5, time.tm_sec = 3;
    EXPECT_EQ(GifFileStem(time), "bladewheel-20250307-090503");
}

} // namespace
} // namespace bw
