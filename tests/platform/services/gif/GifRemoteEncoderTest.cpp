// The GIF recorder with a remote encoder (the browser's Web Worker): the same frames give the
// same file as the recorder's own encoder, frames in flight are bounded by the replies, and
// an encoder that cannot start or stops later leaves the recorder encoding on its own.
#include "GifTestSupport.h"

#include "platform/services/gif/GifRecorder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <optional>

namespace bw {
namespace {

namespace fs = std::filesystem;

// A remote encoder in this process: it takes jobs as a worker's messages and runs them only
// when told (Run), so a test decides when the replies come; it can refuse to start or stop
// for good after a number of jobs.
class FakeRemote : public GifRemoteEncoder {
public:
    bool StartOk = true;
    int FailAfterJobs = -1; // jobs run before it stops for good; -1: never
    int FramesSent = 0;

    bool Start(const GifClipDef& def) override {
        if (!StartOk) return false;
        _clip = std::make_unique<GifClipEncoder>(def);
        return true;
    }
    void Reset() override { _jobs.push_back(Job{.What = Job::Kind::Reset}); }
    void Frame(const uint8_t* rgba, int width, int height, bool bottomUp) override {
        ++FramesSent;
        _jobs.push_back(Job{.What = Job::Kind::Frame,
                            .Rgba = std::vector<uint8_t>(rgba, rgba + size_t(width) * height * 4),
                            .Width = width,
                            .Height = height,
                            .BottomUp = bottomUp});
    }
    void Share(const fs::path& folder, const std::string& stem) override {
        _jobs.push_back(Job{.What = Job::Kind::Share, .Folder = folder, .Stem = stem});
    }
    std::vector<GifRemoteReply> Poll() override {
        std::vector<GifRemoteReply> replies;
        replies.swap(_replies);
        return replies;
    }
    // Runs the jobs received so far, as the worker would between two frames of the page.
    void Run() {
        while (!_jobs.empty() && !_stopped) {
            Job job = std::move(_jobs.front());
            _jobs.pop_front();
            if (FailAfterJobs >= 0 && _ran++ >= FailAfterJobs) {
                _stopped = true;
                _replies.push_back({.What = GifRemoteReply::Kind::Failed, .Error = "out of memory"});
                return;
            }
            GifRemoteReply reply;
            switch (job.What) {
            case Job::Kind::Reset: _clip->Reset(); continue; // no reply, as the worker's
            case Job::Kind::Frame:
                reply.What = GifRemoteReply::Kind::Frame;
                reply.Ok = _clip->AddFrame(job.Rgba.data(), job.Width, job.Height, job.BottomUp);
                break;
            case Job::Kind::Share: {
                reply.What = GifRemoteReply::Kind::Shared;
                Result<fs::path> written = _clip->Write(job.Folder, job.Stem);
                if (written) {
                    reply.File = *written;
                } else {
                    reply.Ok = false;
                    reply.Error = written.GetError().Message;
                    reply.Code = written.GetError().Code;
                }
                break;
            }
            }
            reply.HeldFrames = _clip->HeldFrames();
            reply.ClipBytes = _clip->Bytes();
            _replies.push_back(std::move(reply));
        }
    }

private:
    struct Job {
        enum class Kind { Reset, Frame, Share };
        Kind What = Kind::Frame;
        std::vector<uint8_t> Rgba{};
        int Width = 0;
        int Height = 0;
        bool BottomUp = false;
        fs::path Folder{};
        std::string Stem{};
    };
    std::unique_ptr<GifClipEncoder> _clip;
    std::deque<Job> _jobs;
    std::vector<GifRemoteReply> _replies;
    int _ran = 0;
    bool _stopped = false;
};

class GifRemoteEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _dir = fs::temp_directory_path() /
               (std::string("bw-gif-remote-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    GifRecorderDef Def(const std::string& folder, std::shared_ptr<FakeRemote> remote = {}) const {
        GifRecorderDef def;
        def.Width = 135;
        def.OutputDir = _dir / folder;
        def.Remote = std::move(remote);
        return def;
    }

    // Submits count frames of the rich pattern, one per capture slot from frame first on,
    // letting the encoder (the remote, when given, else the recorder's worker) catch up after each.
    static void Record(GifRecorder& recorder, FakeRemote* remote, int count, int first = 0) {
        for (int i = first; i < first + count; ++i) {
            const double t = i / 15.0;
            ASSERT_TRUE(recorder.WantsFrame(t)) << "frame " << i;
            recorder.SubmitFrame(test::RichPattern(270, 480, i), 270, 480, true, t);
            if (remote) remote->Run();
            recorder.Drain();
            recorder.Pump();
        }
    }

    static Result<fs::path> ShareAndWait(GifRecorder& recorder, FakeRemote* remote) {
        std::optional<Result<fs::path>> got;
        recorder.Share([&](Result<fs::path> result) { got.emplace(std::move(result)); });
        for (int i = 0; i < 100 && !got; ++i) {
            if (remote) remote->Run();
            recorder.Drain();
            recorder.Pump();
        }
        if (!got) return MakeError(ErrorCode::None, "no callback");
        return std::move(*got);
    }

    static std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testing::LogCapture _log;
    fs::path _dir;
};

TEST_F(GifRemoteEncoderTest, TheRemoteEncoderWritesTheSameFileAsTheRecordersOwn) {
    GifRecorder own(Def("own"));
    auto remote = std::make_shared<FakeRemote>();
    std::vector<fs::path> delivered;
    GifRecorderDef def = Def("remote", remote);
    def.Deliver = [&](const fs::path& file) { delivered.push_back(file); };
    GifRecorder viaRemote(def);
    // A run, then a new one: starting the service again empties the clip in both, so the
    // files hold the second run's 140 frames (the clip would keep 150).
    for (auto [recorder, fake] : {std::pair{&own, (FakeRemote*)nullptr}, std::pair{&viaRemote, remote.get()}}) {
        recorder->StartService();
        recorder->StartRecording();
        Record(*recorder, fake, 30);
        recorder->StartService();
        recorder->StartRecording();
        Record(*recorder, fake, 140, 1000);
        recorder->StopRecording();
    }
    EXPECT_EQ(remote->FramesSent, 170);
    const GifRecorderStats stats = viaRemote.Stats();
    EXPECT_TRUE(stats.RemoteEncoding);
    EXPECT_EQ(stats.EncodedFrames, 170u);
    EXPECT_EQ(stats.HeldFrames, 140u);
    EXPECT_EQ(stats.HeldFrames, own.Stats().HeldFrames);
    EXPECT_EQ(stats.DroppedFrames, 0u);

    Result<fs::path> mine = ShareAndWait(own, nullptr);
    Result<fs::path> theirs = ShareAndWait(viaRemote, remote.get());
    ASSERT_TRUE(mine.Ok()) << mine.GetError().Message;
    ASSERT_TRUE(theirs.Ok()) << theirs.GetError().Message;
    EXPECT_EQ(theirs->parent_path(), _dir / "remote");
    EXPECT_EQ(delivered, std::vector<fs::path>{*theirs});
    EXPECT_FALSE(Bytes(*mine).empty());
    EXPECT_TRUE(Bytes(*mine) == Bytes(*theirs)) << "the same frames must give the same file";
}

TEST_F(GifRemoteEncoderTest, FramesInFlightAreBoundedByTheEncodersReplies) {
    auto remote = std::make_shared<FakeRemote>();
    GifRecorderDef def = Def("out", remote);
    def.MaxPendingFrames = 2;
    GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    for (int i = 0; i < 5; ++i) {
        recorder.SubmitFrame(test::TestPattern(270, 480, i), 270, 480, false, i / 15.0);
        recorder.Pump(); // no replies yet: the encoder has not run
        // The remote copies a frame as it is sent: its buffer is the capture's again at once.
        if (i == 0) {
            EXPECT_EQ(recorder.TakeBuffer().size(), size_t(270 * 480 * 4)) << "the sent frame's buffer";
        }
    }
    EXPECT_EQ(remote->FramesSent, 2);
    EXPECT_EQ(recorder.Stats().DroppedFrames, 3u);
    EXPECT_TRUE(Log::CapturedContains("GIF recorder: the encoder is behind; dropping captured frames"));

    remote->Run();
    recorder.Pump();
    EXPECT_EQ(recorder.Stats().EncodedFrames, 2u);
    EXPECT_EQ(recorder.Stats().HeldFrames, 2u);
    recorder.SubmitFrame(test::TestPattern(270, 480, 5), 270, 480, false, 5 / 15.0);
    EXPECT_EQ(remote->FramesSent, 3) << "a reply frees a place for the next frame";
}

struct FailureCase {
    const char* Name;
    bool StartOk;
    int FailAfterJobs;
    const char* Logged;
};

class GifRemoteFailureTest : public GifRemoteEncoderTest, public ::testing::WithParamInterface<FailureCase> {};

// Whether it never starts or stops with a share waiting, the recorder goes on with its own
// encoder: the waiting share is answered, and the frames after the failure are shared.
TEST_P(GifRemoteFailureTest, TheRecorderGoesOnWithItsOwnEncoder) {
    const FailureCase& c = GetParam();
    auto remote = std::make_shared<FakeRemote>();
    remote->StartOk = c.StartOk;
    remote->FailAfterJobs = c.FailAfterJobs;
    GifRecorder recorder(Def("out", remote));
    recorder.StartService();
    recorder.StartRecording();
    Record(recorder, remote.get(), 4);

    std::optional<Result<fs::path>> waiting;
    recorder.Share([&](Result<fs::path> result) { waiting.emplace(std::move(result)); });
    for (int i = 0; i < 5 && !waiting; ++i) {
        remote->Run();
        recorder.Drain();
        recorder.Pump();
    }
    ASSERT_TRUE(waiting.has_value()) << "a share is always answered";
    EXPECT_TRUE(Log::CapturedContains(c.Logged));
    EXPECT_FALSE(recorder.Stats().RemoteEncoding);
    const bool startedAtAll = c.StartOk;
    if (startedAtAll) {
        ASSERT_FALSE(waiting->Ok());
        EXPECT_EQ(waiting->GetError().Code, ErrorCode::Unavailable);
    } else {
        ASSERT_TRUE(waiting->Ok()) << "never started: the recorder's own encoder had every frame";
    }

    const int sentBefore = remote->FramesSent;
    Record(recorder, remote.get(), 6, 100);
    EXPECT_EQ(remote->FramesSent, sentBefore) << "nothing more goes to an encoder that has failed";
    Result<fs::path> shared = ShareAndWait(recorder, remote.get());
    ASSERT_TRUE(shared.Ok()) << shared.GetError().Message;
    Result<test::DecodedGif> gif = test::DecodeGif(*shared);
    ASSERT_TRUE(gif.Ok());
    EXPECT_EQ(gif->Shown.size(), startedAtAll ? 6u : 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GifRemoteFailureTest,
    ::testing::Values(FailureCase{"DoesNotStart", false, -1,
                                  "GIF recorder: the encoder's worker did not start; frames are encoded here"},
                      FailureCase{
                          "StopsWithAShareWaiting", true, 5,
                          "GIF recorder: the encoder's worker stopped (out of memory); frames are encoded here from "
                          "now on"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace bw
