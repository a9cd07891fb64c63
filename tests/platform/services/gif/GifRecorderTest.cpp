// The GIF recorder end to end: capture slots, the clip window and memory bound, the file it
// shares (decoded back with giflib), disabled mode, failures and shutdown.
#include "GifTestSupport.h"

#include "platform/services/gif/GifRecorder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <optional>
#include <regex>
#include <thread>

namespace bw {
namespace {

namespace fs = std::filesystem;

// Feeds synthetic frames with made-up capture times into a real GifRecorder, then checks its
// counters or the file that a share wrote. Record and ShareAndWait call Drain so the worker has
// caught up before a test looks at the result, and ShareAndWait also calls Pump, because that is
// where callbacks are delivered. The frame patterns depend only on size and frame number, so a
// test can rebuild the picture it expects and compare it with the decoded one. Output goes into a
// folder named after the test and the process, cleared before and after the test.
class GifRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart. A parameterised test's name contains a slash,
        // which adds a folder level here, and create_directories makes both.
        _dir = fs::temp_directory_path() / (std::string("bw-gif-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    // The out folder is deliberately not created by SetUp: tests that expect no output check that
    // it is still missing, and successful shares show that the recorder makes it.
    GifRecorderDef Def() const {
        GifRecorderDef def;
        def.OutputDir = _dir / "out";
        return def;
    }

    // Submits count test-pattern frames, one per capture slot from frame first on, waiting for the worker.
    static void Record(GifRecorder& recorder, int count, int width, int height, int first = 0) {
        for (int i = first; i < first + count; ++i) {
            // Slots are 1/15 s apart, so a large first stands for a long gap: frame 2000 is
            // offered at about 133 s.
            const double t = i / 15.0;
            // A failed ASSERT returns from this helper only; the calling test carries on.
            ASSERT_TRUE(recorder.WantsFrame(t)) << "frame " << i;
            recorder.SubmitFrame(test::TestPattern(width, height, i), width, height, false, t);
            // Draining after each frame keeps the queue short, so no frame is dropped because
            // encoding is slower than this loop.
            recorder.Drain();
        }
    }

    static Result<fs::path> ShareAndWait(GifRecorder& recorder) {
        std::optional<Result<fs::path>> got;
        recorder.Share([&](Result<fs::path> result) { got.emplace(std::move(result)); });
        // The loop is bounded so that a callback that never comes ends in an error with
        // ErrorCode::None, a code the failure tests do not accept, instead of a hang.
        for (int i = 0; i < 1000 && !got; ++i) {
            recorder.Drain();
            recorder.Pump();
        }
        if (!got) return MakeError(ErrorCode::None, "no callback");
        return std::move(*got);
    }

    // Reads back the frame number that TestPattern spells in blue blocks along the top.
    static int FrameNumber(const std::vector<uint8_t>& shown, int width, int height) {
        int number = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // Samples the middle of each block, away from edges that scaling blurs. At 270x480 the
            // blocks are 33 pixels wide, so bit 0 is read at x = 16 and bit 1 at x = 49, in row 24
            // of a 48-row band.
            const int x = bit * (width / 8) + width / 16;
            const uint8_t* p = shown.data() + (size_t(height / 20) * width + x) * 4;
            // A set block is (20, 20, 230). The background's blue is 90 and the moving bar's is
            // 40, so these loose limits still separate them after the colours have been reduced to
            // a palette.
            if (p[2] > 150 && p[0] < 100) number |= 1 << bit;
        }
        return number;
    }

    static std::vector<fs::path> FilesIn(const fs::path& dir) {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error code overload a missing folder gives an empty list instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
        return files;
    }

    testing::LogCapture _log;
    fs::path _dir;
};

TEST_F(GifRecorderTest, SharesTheLastTenSecondsAtClipSize) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    // 200 frames last 13.3 s, but ten seconds at 15 fps hold 150, so the first 50 must have fallen
    // out of the clip.
    Record(recorder, 200, 540, 960);
    recorder.StopRecording();

    Result<fs::path> shared = ShareAndWait(recorder);
    ASSERT_TRUE(shared.Ok()) << shared.GetError().Message;
    EXPECT_EQ(shared->parent_path(), _dir / "out");
    EXPECT_TRUE(std::regex_match(shared->filename().string(), std::regex(R"(bladewheel-\d{8}-\d{6}\.gif)")))
        << shared->filename();
    EXPECT_EQ(FilesIn(_dir / "out").size(), 1u) << "the temporary file must be gone";

    Result<test::DecodedGif> gif = test::DecodeGif(*shared);
    ASSERT_TRUE(gif.Ok()) << gif.GetError().Message;
    EXPECT_EQ(gif->Width, 270);
    EXPECT_EQ(gif->Height, 480);
    ASSERT_EQ(gif->Shown.size(), 150u);
    EXPECT_TRUE(gif->Loops);
    // GIF delays are whole hundredths of a second and 100 / 15 is 6.67, so the delays have to
    // alternate between 6 and 7. The total of 1000 needs 100 sevens and 50 sixes, which shows that
    // rounding does not build up.
    EXPECT_EQ(std::accumulate(gif->Delays.begin(), gif->Delays.end(), 0), 1000) << "150 frames at 15 fps";
    for (int delay : gif->Delays) EXPECT_TRUE(delay == 6 || delay == 7) << delay;

    // The clip holds source frames 50..199 in order, each close to the downscaled source.
    for (int k : {0, 1, 2, 75, 148, 149}) {
        SCOPED_TRACE("clip frame " + std::to_string(k));
        // The blocks carry eight bits; the highest frame here, 199, still fits, so no two clip
        // frames read alike.
        EXPECT_EQ(FrameNumber(gif->Shown[k], 270, 480), (50 + k) & 0xFF);
        int height = 0;
        const auto expected = test::ExpectedClipFrame(test::TestPattern(540, 960, 50 + k), 540, 960, 270, height);
        // The allowance of 3 levels per channel on average covers the loss from at most 256
        // colours per image.
        EXPECT_LT(test::MeanAbsDiff(gif->Shown[k], expected), 3.0);
    }
}

// Without a worker thread (the browser build) each Pump runs one queued job on the
// calling thread: a capture slot costs one frame's encode, a share one Pump, and the
// written file goes on to Deliver before the callback.
TEST_F(GifRecorderTest, WithoutAWorkerEachPumpRunsOneJobAndDeliversTheFile) {
    GifRecorderDef def = Def();
    def.Worker = false;
    // One Pump follows each submit, so at most one frame waits and the limit of 4 is not reached;
    // the zero dropped frames at the end depend on that.
    def.MaxPendingFrames = 4;
    std::vector<fs::path> delivered;
    def.Deliver = [&](const fs::path& file) { delivered.push_back(file); };
    GifRecorder recorder(def);
    recorder.StartService();
    // StartService queues a reset as a job of its own. Left in the queue, it would use up the
    // loop's first Pump and the encoded count would lag by one.
    recorder.Pump(); // the reset
    recorder.StartRecording();
    const std::thread::id game = std::this_thread::get_id();
    for (int i = 0; i < 30; ++i) {
        const double t = i / 15.0;
        ASSERT_TRUE(recorder.WantsFrame(t));
        recorder.SubmitFrame(test::TestPattern(540, 960, i), 540, 960, false, t);
        EXPECT_EQ(recorder.Stats().EncodedFrames, size_t(i)) << "nothing runs before the Pump";
        recorder.Pump();
        EXPECT_EQ(recorder.Stats().EncodedFrames, size_t(i + 1));
    }
    std::optional<Result<fs::path>> got;
    std::thread::id calledOn;
    recorder.Share([&](Result<fs::path> r) {
        calledOn = std::this_thread::get_id();
        got.emplace(std::move(r));
    });
    // Share only queues the job here, so the callback cannot have run before the next Pump.
    EXPECT_FALSE(got.has_value());
    recorder.Pump();
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->Ok()) << got->GetError().Message;
    EXPECT_EQ(calledOn, game);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], **got);
    Result<test::DecodedGif> gif = test::DecodeGif(**got);
    ASSERT_TRUE(gif.Ok()) << gif.GetError().Message;
    EXPECT_EQ(gif->Shown.size(), 30u);
    EXPECT_EQ(recorder.Stats().DroppedFrames, 0u);
}

// Bottom-up read-backs come out upright, both at the clip's own size (encoded straight
// from the capture's buffer, the first frame whole and the next as a change) and larger
// (scaled first).
TEST_F(GifRecorderTest, BottomUpFramesComeOutUpright) {
    const struct {
        const char* Name;
        int Width, Height;
    } cases[] = {{"clip size", 270, 480}, {"scaled down", 540, 960}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The previous case's file is removed, so both cases start without an output folder.
        fs::remove_all(_dir / "out");
        GifRecorder recorder(Def());
        recorder.StartService();
        recorder.StartRecording();
        std::vector<std::vector<uint8_t>> upright;
        for (int i = 0; i < 2; ++i) {
            upright.push_back(test::TestPattern(c.Width, c.Height, 5 + i));
            // The buffer may come back empty or with an earlier frame's contents, so it is resized
            // and then completely overwritten.
            std::vector<uint8_t> flipped = recorder.TakeBuffer();
            flipped.resize(upright.back().size());
            // Row y is copied to row Height - 1 - y, giving the bottom-up layout that the true
            // flag below announces.
            for (int y = 0; y < c.Height; ++y)
                std::copy_n(upright.back().begin() + std::ptrdiff_t(y) * c.Width * 4, c.Width * 4,
                            flipped.begin() + std::ptrdiff_t(c.Height - 1 - y) * c.Width * 4);
            recorder.SubmitFrame(std::move(flipped), c.Width, c.Height, true, i / 15.0);
            recorder.Drain();
        }

        Result<fs::path> shared = ShareAndWait(recorder);
        ASSERT_TRUE(shared.Ok()) << shared.GetError().Message;
        Result<test::DecodedGif> gif = test::DecodeGif(*shared);
        ASSERT_TRUE(gif.Ok());
        ASSERT_EQ(gif->Shown.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            // The number is written along the top only. If the picture stayed upside down, the
            // samples would hit plain background and read 0 instead of 5 or 6.
            EXPECT_EQ(FrameNumber(gif->Shown[size_t(i)], 270, 480), 5 + i);
            // Source and clip sizes match only in this case; MeanAbsDiff answers 1e9 for buffers
            // of different sizes.
            if (c.Width == 270) {
                EXPECT_LT(test::MeanAbsDiff(gif->Shown[size_t(i)], upright[size_t(i)]), 3.0);
            }
        }
    }
}

// Capture buffers are reused, not reallocated: a frame's buffer comes back through
// TakeBuffer once it is encoded, and at once when the encoder is behind and the frame is
// dropped; a dropped frame is counted and the frames queued before it are still encoded.
TEST_F(GifRecorderTest, CaptureBuffersComeBackEncodedOrDropped) {
    GifRecorderDef def = Def();
    // With no worker nothing is encoded until Drain, so the number of waiting frames is exact and
    // the third submit meets a full queue on each run.
    def.Worker = false;
    def.MaxPendingFrames = 2;
    GifRecorder recorder(def);
    recorder.StartService();
    recorder.Pump(); // the reset
    recorder.StartRecording();
    const int width = 270, height = 480;
    const size_t bytes = size_t(width) * height * 4;
    for (int i = 0; i < 3; ++i)
        recorder.SubmitFrame(test::TestPattern(width, height, i), width, height, false, i / 15.0);
    EXPECT_EQ(recorder.Stats().DroppedFrames, 1u) << "two wait, the third is dropped";
    EXPECT_EQ(recorder.TakeBuffer().size(), bytes) << "the dropped frame's buffer";
    EXPECT_TRUE(recorder.TakeBuffer().empty()) << "the queued frames still hold theirs";
    // Without a worker, Drain runs the queued jobs itself, and both buffers can then be taken
    // back.
    recorder.Drain();
    EXPECT_EQ(recorder.Stats().EncodedFrames, 2u);
    EXPECT_EQ(recorder.TakeBuffer().size(), bytes);
    EXPECT_EQ(recorder.TakeBuffer().size(), bytes);
}

// Two seconds contain 30 slots. A game at 15 fps or more fills them all, while one at 10 fps has
// just 20 frames to offer, and each of them is taken.
struct RateCase {
    const char* Name;
    double GameFps;
    size_t Captured; // in 2 s at 15 fps
};

class GifCaptureRateTest : public GifRecorderTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(GifCaptureRateTest, CapturesAtTheClipRateWhateverTheGameRate) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    size_t offered = 0;
    // The small margin stops rounding from letting in a frame at t = 2.0, which would belong to a
    // 31st slot.
    for (int n = 0; n / GetParam().GameFps < 2.0 - 1e-9; ++n) {
        const double t = n / GetParam().GameFps;
        // Slots lie on a fixed grid and are not counted from the last capture. At 20 fps the slots
        // at 0, 0.067, 0.133 and 0.2 s are met by frames at 0, 0.1, 0.15 and 0.2 s, three frames
        // in four, so 30 of 40. Waiting 1/15 s after each capture would take every second frame
        // and give 20.
        if (!recorder.WantsFrame(t)) continue;
        recorder.SubmitFrame(test::TestPattern(54, 96, n), 54, 96, false, t);
        recorder.Drain();
        ++offered;
    }
    EXPECT_EQ(offered, GetParam().Captured);
    EXPECT_EQ(recorder.Stats().EncodedFrames, GetParam().Captured);
    EXPECT_EQ(recorder.Stats().DroppedFrames, 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, GifCaptureRateTest,
                         ::testing::Values(RateCase{"Fps60", 60, 30}, RateCase{"Fps30", 30, 30},
                                           RateCase{"Fps20", 20, 30}, RateCase{"Fps15", 15, 30},
                                           RateCase{"Fps10", 10, 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GifRecorderTest, SubmitsBetweenSlotsAreIgnored) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    // Submits without asking WantsFrame, so SubmitFrame has to apply the slot rule itself. The
    // times run from 0 to 0.09 s, and the first one past 1/15 s is 0.07.
    for (int i = 0; i < 10; ++i) recorder.SubmitFrame(test::TestPattern(54, 96, i), 54, 96, false, 0.01 * i);
    recorder.Drain();
    EXPECT_EQ(recorder.Stats().EncodedFrames, 2u) << "slots at 0 and 1/15 s only";
}

TEST_F(GifRecorderTest, PauseKeepsTheClipAndStartServiceDiscardsIt) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    Record(recorder, 20, 54, 96);
    recorder.StopRecording();
    EXPECT_FALSE(recorder.WantsFrame(100.0));
    // Submitting while paused must be ignored too, even though this time is long past the next
    // slot.
    recorder.SubmitFrame(test::TestPattern(54, 96, 0), 54, 96, false, 100.0);
    recorder.Drain();
    EXPECT_EQ(recorder.Stats().HeldFrames, 20u);

    recorder.StartRecording();
    // Resumes at 133 s, far beyond ten seconds after the first part. The 20 earlier frames stay,
    // so the clip's length counts recorded frames and not the time spent paused.
    Record(recorder, 10, 54, 96, 2000);
    EXPECT_EQ(recorder.Stats().HeldFrames, 30u);

    // Called while still recording: it both empties the clip and ends recording. The Drain lets
    // the queued reset finish before the count is read.
    recorder.StartService();
    recorder.Drain();
    EXPECT_EQ(recorder.Stats().HeldFrames, 0u);
    EXPECT_FALSE(recorder.IsRecording());
    Result<fs::path> shared = ShareAndWait(recorder);
    ASSERT_FALSE(shared.Ok());
    EXPECT_EQ(shared.GetError().Code, ErrorCode::Unavailable);
    EXPECT_TRUE(FilesIn(_dir / "out").empty());
}

TEST_F(GifRecorderTest, NoisyFramesStayWithinTheMemoryBound) {
    GifRecorderDef def = Def();
    def.Width = 135;
    // A 135x240 frame has 32,400 pixels. At one byte per pixel about 32 of them would fill
    // 1,048,576 bytes, fewer than the 40 submitted.
    def.MaxBytes = 1 << 20;
    GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    for (int i = 0; i < 40; ++i) {
        recorder.SubmitFrame(test::NoiseFrame(270, 480, uint32_t(i)), 270, 480, false, i / 15.0);
        recorder.Drain();
        // Checked after each frame, since a look at the end alone would miss a clip that had
        // outgrown the bound for a while.
        ASSERT_LE(recorder.Stats().ClipBytes, def.MaxBytes);
    }
    const GifRecorderStats stats = recorder.Stats();
    EXPECT_LE(stats.PeakClipBytes, def.MaxBytes);
    EXPECT_GT(stats.HeldFrames, 1u);
    EXPECT_LT(stats.HeldFrames, 40u) << "noise cannot fit 40 frames in 1 MB: frames must have been dropped";

    Result<fs::path> shared = ShareAndWait(recorder);
    ASSERT_TRUE(shared.Ok()) << shared.GetError().Message;
    Result<test::DecodedGif> gif = test::DecodeGif(*shared);
    ASSERT_TRUE(gif.Ok());
    // Dropping frames for memory must leave a file that still decodes and holds exactly the frames
    // the counter reports.
    EXPECT_EQ(gif->Shown.size(), stats.HeldFrames);
    EXPECT_EQ(gif->Width, 135);
    EXPECT_EQ(gif->Height, 240);
}

TEST_F(GifRecorderTest, DisabledCapturesAndWritesNothing) {
    GifRecorderDef def = Def();
    def.Enabled = false;
    GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    EXPECT_FALSE(recorder.WantsFrame(0.0));
    recorder.SubmitFrame(test::TestPattern(54, 96, 0), 54, 96, false, 0.0);

    Result<fs::path> shared = ShareAndWait(recorder);
    ASSERT_FALSE(shared.Ok());
    EXPECT_EQ(shared.GetError().Code, ErrorCode::Unavailable);
    EXPECT_TRUE(Log::CapturedContains("GIF sharing is not available without a window"));
    // Disabled mode must not leave even an empty folder behind.
    EXPECT_FALSE(fs::exists(_dir / "out"));
    EXPECT_EQ(recorder.Stats().EncodedFrames, 0u);
}

TEST_F(GifRecorderTest, UnwritableFolderIsReportedThroughTheCallback) {
    // An ordinary file in the middle of the path makes creating the folder fail even for a user
    // whom permissions would not stop.
    std::ofstream(_dir / "blocker") << "a file where the folder should be";
    GifRecorderDef def = Def();
    def.OutputDir = _dir / "blocker" / "gifs";
    GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    Record(recorder, 5, 54, 96);

    // The second attempt shows that a failed share does not block later ones.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Result<fs::path> shared = ShareAndWait(recorder);
        ASSERT_FALSE(shared.Ok());
        EXPECT_EQ(shared.GetError().Code, ErrorCode::Io);
    }
    Record(recorder, 5, 54, 96, 5);
    // Five frames from before the failures and five after: the failed shares did not discard the
    // clip.
    EXPECT_EQ(recorder.Stats().HeldFrames, 10u) << "recording goes on after a failed share";
}

TEST_F(GifRecorderTest, NothingRecordedIsReportedAsUnavailable) {
    GifRecorder recorder(Def());
    // Sharing before StartService must still answer through the callback.
    Result<fs::path> beforeStart = ShareAndWait(recorder);
    ASSERT_FALSE(beforeStart.Ok());
    EXPECT_EQ(beforeStart.GetError().Code, ErrorCode::Unavailable);

    recorder.StartService();
    Result<fs::path> empty = ShareAndWait(recorder);
    ASSERT_FALSE(empty.Ok());
    EXPECT_EQ(empty.GetError().Code, ErrorCode::Unavailable);
    EXPECT_FALSE(fs::exists(_dir / "out"));
}

TEST_F(GifRecorderTest, WindowResizeStartsTheClipAgain) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    Record(recorder, 10, 540, 960);
    // Swapping width and height changes the clip's shape. The times continue from frame 10, so the
    // new size alone causes the restart.
    Record(recorder, 7, 960, 540, 10);

    Result<fs::path> shared = ShareAndWait(recorder);
    ASSERT_TRUE(shared.Ok()) << shared.GetError().Message;
    Result<test::DecodedGif> gif = test::DecodeGif(*shared);
    ASSERT_TRUE(gif.Ok());
    EXPECT_EQ(gif->Width, 270);
    // 270 * 540 / 960 is 151.875, which becomes 152.
    EXPECT_EQ(gif->Height, 152);
    EXPECT_EQ(gif->Shown.size(), 7u);
}

TEST_F(GifRecorderTest, ResultArrivesOnlyThroughPumpOnTheCallingThread) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    Record(recorder, 3, 54, 96);

    int calls = 0;
    std::thread::id caller;
    recorder.Share([&](Result<fs::path> result) {
        EXPECT_TRUE(result.Ok());
        caller = std::this_thread::get_id();
        ++calls;
    });
    // The file's job is finished after Drain, yet its result is held until Pump.
    recorder.Drain();
    EXPECT_EQ(calls, 0) << "the callback waits for Pump";
    recorder.Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(caller, std::this_thread::get_id());
    // A further Pump must not deliver the same result again.
    recorder.Pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(GifRecorderTest, BackToBackSharesKeepBothFiles) {
    GifRecorder recorder(Def());
    recorder.StartService();
    recorder.StartRecording();
    Record(recorder, 3, 54, 96);
    Result<fs::path> first = ShareAndWait(recorder);
    // The clip is unchanged and the shares come moments apart, so the second needs a name of its
    // own or it would replace the first file.
    Result<fs::path> second = ShareAndWait(recorder);
    ASSERT_TRUE(first.Ok() && second.Ok());
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(fs::exists(*first));
    EXPECT_TRUE(fs::exists(*second));
}

TEST_F(GifRecorderTest, ShareAskedForJustBeforeShutdownIsStillWritten) {
    int calls = 0;
    {
        GifRecorderDef def = Def();
        // Leaves room for the three frames submitted below without Drain, so none of them is
        // dropped.
        def.MaxPendingFrames = 8;
        GifRecorder recorder(def);
        recorder.StartService();
        recorder.StartRecording();
        Record(recorder, 3, 54, 96);
        for (int i = 3; i < 6; ++i) recorder.SubmitFrame(test::TestPattern(54, 96, i), 54, 96, false, i / 15.0);
        // The recorder is destroyed right after this, perhaps with frames and share still queued.
        // calls is declared outside the block, so it outlives the recorder and can be checked
        // afterwards.
        recorder.Share([&](Result<fs::path>) { ++calls; });
    }
    EXPECT_EQ(calls, 0) << "no callback after the recorder is gone";
    const std::vector<fs::path> files = FilesIn(_dir / "out");
    // The file is looked for without any waiting, so the destructor has to finish the queued work
    // before it returns.
    ASSERT_EQ(files.size(), 1u);
    Result<test::DecodedGif> gif = test::DecodeGif(files[0]);
    ASSERT_TRUE(gif.Ok());
    EXPECT_EQ(gif->Shown.size(), 6u) << "frames queued before the share belong to it";
}

} // namespace
} // namespace bw
