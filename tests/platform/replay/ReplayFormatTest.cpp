// The replay file: what is written reads back the same, frames pack small, and a
// damaged, cut-off or foreign file is refused with its error code, never half read.
#include <gtest/gtest.h>

#include "platform/replay/ContentVersion.h"
#include "platform/replay/Replay.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Builds the same replay for the same frame count, with no clock or random source, so two calls
// can be compared or encoded separately. Events placed at fixed indices appear only in samples
// long enough to reach them: the text in frame 11, the lost focus in frame 400, which the
// 300-frame samples never get.
Replay Sample(size_t frames = 3600) {
    Replay r;
    r.ContentVersion = "c1-0123456789abcdef";
    r.Start = SimulationStart{.Seed = 0xfeedULL,
                              .GameClock = 12.5,
                              .RealClock = 13.25,
                              .FrameCount = 777,
                              .TimeScale = 1,
                              .FixedDeltaTime = 0.02f,
                              .TargetFrameRate = 20,
                              .GameSegment = 12.5,
                              .RealSegment = 13.25};
    r.ScreenSize = {1080, 2340};
    r.GamesScreens = true;
    r.PrefersReducedMotion = true;
    r.Store = {{"Knife", 3}, {"SCORE_board_cat", 41}, {"SoundOn", 1}};
    // Non-ASCII here and in the text event below, so a string's length in bytes differs from its
    // count of letters and both have to survive the round trip.
    r.PlayerName = "Zoë";
    r.Score = 57;
    r.Board = "board_cat";
    for (size_t i = 0; i < frames; ++i) {
        // The multiplier scatters the deltas between 16217 and 17116 microseconds without
        // repeating a neighbour's value. For i = 1, 7919 % 900 is 719, less 450 is 269, so the
        // frame lasts 16936 microseconds, or 0.016936 s.
        ReplayFrame f;
        // A window's frame times jitter around 1/60 s in whole microseconds.
        f.RealDelta = double(16667 + int(i * 7919 % 900) - 450) / 1e6;
        if (i % 50 == 0) f.Events.push_back({.Kind = InputEventKind::Down, .FingerId = 0, .Position = {540.5f, 600}});
        if (i % 50 == 3) f.Events.push_back({.Kind = InputEventKind::Up, .FingerId = 0, .Position = {541, 601}});
        if (i == 10) f.Events.push_back({.Kind = InputEventKind::KeyDown, .K = Key::Space});
        if (i == 11) f.Events.push_back({.Kind = InputEventKind::Text, .Text = "né"});
        if (i == 400) {
            f.Focused = false;
            f.Events.push_back({.Kind = InputEventKind::ReleaseAll});
        }
        r.Frames.push_back(std::move(f));
    }
    if (!r.Frames.empty()) r.Frames.back().RealDelta = 1.0 / 3.0; // not whole microseconds: kept as it is
    // Loads behind the starting one, two in one frame, and one in the last frame.
    r.SceneOpFrames = std::vector<uint32_t>{0, 0};
    // An entry may equal the frame count: with 50 frames the list is 0, 0, 12, 12, 25, 50, and it
    // has to decode. An empty replay keeps just the two zeros, since later entries would lie past
    // its end.
    if (frames > 0) r.SceneOpFrames->insert(r.SceneOpFrames->end(), {12, 12, uint32_t(frames / 2), uint32_t(frames)});
    return r;
}

// CRC-32 as the file uses it, to forge a damaged file with a valid checksum.
uint32_t Crc(const uint8_t* p, size_t n) {
    // Works bit by bit from the lowest bit, with the reflected polynomial, a register starting at
    // all ones and a final inversion. All of these must match the encoder's, or each patched file
    // would be refused for its checksum alone.
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// The last four bytes hold the checksum of everything before them, lowest byte first: 0x11223344
// is stored as 44 33 22 11. Needs at least four bytes, and has to run after the last edit to the
// others.
void PatchChecksum(std::vector<uint8_t>& bytes) {
    uint32_t crc = Crc(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = uint8_t(crc >> (8 * i));
}

TEST(ReplayFormat, ReadsBackWhatWasWrittenAndAMinuteFitsInAFewKilobytes) {
    const Replay original = Sample();
    std::vector<uint8_t> bytes = EncodeReplay(original);
    auto back = DecodeReplay(bytes);
    ASSERT_TRUE(back.Ok()) << back.GetError().Message;
    EXPECT_EQ(back.Value(), original);
    // 8000 bytes over 3600 frames is about 2.2 bytes a frame, where the raw doubles alone would
    // take 28800.
    EXPECT_LT(bytes.size(), 8000u) << "a minute of jittery window frames";

    Replay headless = Sample(0);
    // Identical default frames with a single event among them. The limit of 300 bytes leaves less
    // than one bit a frame, so it holds only if runs of equal frames share their storage.
    headless.Frames.assign(3600, ReplayFrame{});
    headless.Frames[100].Events.push_back({.Kind = InputEventKind::Down});
    std::vector<uint8_t> small = EncodeReplay(headless);
    EXPECT_LT(small.size(), 300u) << "a minute of fixed-step frames";
    auto smallBack = DecodeReplay(small);
    ASSERT_TRUE(smallBack.Ok()) << smallBack.GetError().Message;
    EXPECT_EQ(smallBack.Value(), headless);
}

TEST(ReplayFormat, RefusesDamagedAndForeignFiles) {
    const std::vector<uint8_t> good = EncodeReplay(Sample(200));
    struct Case {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
        ErrorCode Expected;
    };
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, ErrorCode::Corrupt},
        {"not a replay", [](auto& b) { b[0] = 'X'; }, ErrorCode::Corrupt},
        {"one byte flipped", [](auto& b) { b[b.size() / 2] ^= 0x20; }, ErrorCode::Corrupt},
        {"cut off", [](auto& b) { b.resize(b.size() - 9); }, ErrorCode::Corrupt},
        {"checksum wrong", [](auto& b) { b.back() ^= 1; }, ErrorCode::Corrupt},
        {"bytes appended",
         [](auto& b) {
             // Goes in ahead of the checksum, which is then made valid again, so the refusal has
             // to come from noticing data left over after the replay's contents.
             b.insert(b.end() - 4, {1, 2, 3});
             PatchChecksum(b);
         },
         ErrorCode::Corrupt},
        {"next format version", [](auto& b) { b[4] = uint8_t(Replay::FormatVersion + 1); }, ErrorCode::Unsupported},
        {"frames garbled, checksum fixed",
         [](auto& b) {
             // With the checksum recomputed, only the checks made while parsing the contents can
             // catch this flipped byte.
             b[b.size() - 20] ^= 0xff;
             PatchChecksum(b);
         },
         ErrorCode::Corrupt},
    };
    // The next-version case leaves its checksum stale yet expects Unsupported, so the decoder has
    // to look at the version before the checksum. The other order would report a newer file as
    // damaged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = good;
        c.Damage(bytes);
        auto r = DecodeReplay(bytes);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Expected) << r.GetError().Message;
        EXPECT_FALSE(r.GetError().Message.empty());
    }
}

// A file of the first version: no motion preference, no frames of its loads. Its layout
// is the present one without the flags that say they follow.
TEST(ReplayFormat, ReadsFilesOfTheFirstVersionAsTheyWere) {
    Replay old = Sample(300);
    // Both fields are put in the state a first-version file decodes to, so the comparison with the
    // decoded replay below can be exact.
    old.PrefersReducedMotion = false;
    old.SceneOpFrames.reset();
    std::vector<uint8_t> bytes = EncodeReplay(old);
    // The version takes bytes 4 and 5, low byte first. The checksum covers them, hence the patch
    // afterwards.
    bytes[4] = 1;
    bytes[5] = 0;
    PatchChecksum(bytes);
    auto back = DecodeReplay(bytes);
    ASSERT_TRUE(back.Ok()) << back.GetError().Message;
    EXPECT_EQ(back.Value(), old);
    EXPECT_FALSE(back->SceneOpFrames.has_value()) << "its loads complete when they are ready, as they did";

    // A present file's flags in a first-version file are damage, not something to guess at.
    std::vector<uint8_t> flagged = EncodeReplay(Sample(300));
    flagged[4] = 1;
    // A stale checksum would give Corrupt as well, so without this the test would pass even if the
    // flags were accepted.
    PatchChecksum(flagged);
    auto refused = DecodeReplay(flagged);
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.GetError().Code, ErrorCode::Corrupt);
}

TEST(ReplayFormat, RefusesReplaysBeyondTheLimits) {
    Replay late = Sample(50);
    // Two past the last of 50 frames. The sample's own entry of 50 is accepted, as the other tests
    // show by decoding such samples.
    late.SceneOpFrames->push_back(52);
    auto loadAfterTheEnd = DecodeReplay(EncodeReplay(late));
    ASSERT_FALSE(loadAfterTheEnd.Ok());
    EXPECT_EQ(loadAfterTheEnd.GetError().Code, ErrorCode::Corrupt);

    const std::vector<uint8_t> bytes = EncodeReplay(Sample(600));
    auto tooLong = DecodeReplay(bytes, ReplayLimits{.MaxFrames = 599});
    ASSERT_FALSE(tooLong.Ok());
    EXPECT_EQ(tooLong.GetError().Code, ErrorCode::Corrupt);
    // The frame limit is inclusive: 600 frames pass at 600 and fail at 599.
    EXPECT_TRUE(DecodeReplay(bytes, ReplayLimits{.MaxFrames = 600}).Ok());
    auto tooBig = DecodeReplay(bytes, ReplayLimits{.MaxFileBytes = bytes.size() - 1});
    ASSERT_FALSE(tooBig.Ok());
    EXPECT_EQ(tooBig.GetError().Code, ErrorCode::Corrupt);
}

TEST(ReplayFormat, FilesAreSavedWholeAndMissingOnesNamed) {
    TempDir dir;
    const Replay r = Sample(100);
    ASSERT_TRUE(SaveReplay(dir.Path() / "a.bwr", r).Ok());
    auto back = LoadReplay(dir.Path() / "a.bwr");
    ASSERT_TRUE(back.Ok()) << back.GetError().Message;
    EXPECT_EQ(back.Value(), r);
    auto missing = LoadReplay(dir.Path() / "none.bwr");
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(missing.GetError().Code, ErrorCode::FileNotFound);
    // The message has to carry the file's name, so that whoever reads the error can tell which
    // replay was not found.
    EXPECT_NE(missing.GetError().Message.find("none.bwr"), std::string::npos);
}

TEST(ContentVersionOfAFolder, ChangesWithAnyFileAndOnlyThen) {
    TempDir dir;
    dir.Write("scenes/main.json", "{}");
    dir.Write("audio/a.wav", "RIFF");
    auto first = ContentVersion(dir.Path());
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(ContentVersion(dir.Path()).Value(), first.Value());
    dir.Write("audio/a.wav", "RIFF!");
    EXPECT_NE(ContentVersion(dir.Path()).Value(), first.Value());
    // Writing the first bytes back has to restore the first version, so it may depend on names and
    // contents but not on when a file was written.
    dir.Write("audio/a.wav", "RIFF");
    EXPECT_EQ(ContentVersion(dir.Path()).Value(), first.Value());
    // The bytes stay the same and only the path changes, so hashing contents alone would fail
    // here.
    std::filesystem::rename(dir.Path() / "audio/a.wav", dir.Path() / "audio/b.wav");
    EXPECT_NE(ContentVersion(dir.Path()).Value(), first.Value()) << "a renamed file is other content";
    EXPECT_EQ(ContentVersion(dir.Path() / "nowhere").GetError().Code, ErrorCode::FileNotFound);
}

} // namespace
} // namespace bw::testing
