// The server's parts on their own: tokens and base64, the rate limiter, weekly board
// names, and both stores holding the same contract (best kept, ranks, a window of
// neighbours that slides at the ends of a board).
#include <gtest/gtest.h>

#include "server/Api.h"
#include "server/Crypto.h"
#include "server/RateLimiter.h"
#include "support/EngineFixture.h"

namespace bw::server {
namespace {

TEST(ServerCrypto, TokensAreFreshAndOnlyTheirHashIsKept) {
    std::string a = NewToken(), b = NewToken();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    // A known digest pins the text form as well as the hash: lower-case hex, two digits a byte.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(ConstantTimeEqual("same", "same"));
    EXPECT_FALSE(ConstantTimeEqual("same", "sane"));
}

TEST(ServerCrypto, Base64RoundTripsAndRefusesOtherText) {
    // The lengths 0 to 4 cover each padding case. The last string is built with its length because
    // it starts with a zero byte, which would otherwise end it at once.
    for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        SCOPED_TRACE(s);
        std::vector<uint8_t> bytes(s.begin(), s.end());
        auto back = Base64Decode(Base64Encode(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
    }
    // In turn: a character outside the alphabet, text going on after the padding, one character
    // alone (6 bits, less than a byte), and one padding sign too many.
    for (const char* bad : {"ab$d", "YQ==YQ==", "A", "YQ==="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Base64Decode(bad));
    }
}

TEST(ServerRateLimit, AllowsTheBurstThenAsksToWait) {
    // With a burst of 3, three calls in a row pass with 0 and the fourth gets a wait of at least
    // 1.
    RateLimiter limiter(1, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a"), 0);
    EXPECT_GE(limiter.Take("a"), 1);
    EXPECT_EQ(limiter.Take("b"), 0) << "another caller has its own bucket";
    // Zero for both numbers turns limiting off: a hundred calls in a row pass.
    RateLimiter none(0, 0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(none.Take("a"), 0);
}

TEST(ServerBoards, WeeklyBoardsFollowIsoWeeks) {
    // 2026-12-24 is in ISO week 52 of 2026; 2027-01-01 still in week 53 of 2026.
    EXPECT_EQ(Api::WeeklyBoard("board_cat", 1798156800), "board_cat.2026w52");
    // This time is 604800 seconds, one week, after the one above, so the number goes from 52 to
    // 53. The year in the name is the ISO week's, which here differs from the calendar's.
    EXPECT_EQ(Api::WeeklyBoard("board_cat", 1798761600), "board_cat.2026w53");
}

// The contract of a store, run on SQLite here (Redis runs it in the process tests).
void CheckStoreContract(BoardStore& store) {
    std::vector<Player> players;
    for (int i = 0; i < 7; ++i) {
        auto p = store.AddPlayer("P" + std::to_string(i), Sha256Hex("token" + std::to_string(i)));
        ASSERT_TRUE(p.Ok()) << p.GetError().Message;
        players.push_back(*p);
    }
    auto found = store.PlayerByTokenHash(Sha256Hex("token3"));
    ASSERT_TRUE(found.Ok());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->Name, "P3");
    // An unknown hash is a successful lookup with no player in it, not an error.
    EXPECT_FALSE(store.PlayerByTokenHash(Sha256Hex("nobody"))->has_value());

    // Scores 10, 20, ..., 70; player 0 then improves to 15, and a worse run changes nothing.
    auto submit = [&](const Player& p, int64_t score, const std::string& board) {
        auto s = store.AddSubmission({.PlayerId = p.Id, .Board = board, .Claimed = score, .SubmittedAt = 1000}, {1, 2, 3});
        ASSERT_TRUE(s.Ok()) << s.GetError().Message;
        ASSERT_TRUE(store.Finish(*s, RunStatus::Accepted, "", {board}).Ok());
    };
    // P0 gets 10 and P6 gets 70, so player i has rank 7 - i until the next submissions.
    for (int i = 0; i < 7; ++i) submit(players[i], 10 * (i + 1), "b");
    submit(players[0], 15, "b");
    // The worse score comes after the better one, so a store that kept the latest score would show
    // 5 here. 15 is still below P1's 20, which leaves P0 at rank 7.
    submit(players[0], 5, "b");
    auto top = store.Top("b", 3);
    ASSERT_TRUE(top.Ok());
    ASSERT_EQ(top->size(), 3u);
    EXPECT_EQ((*top)[0].Name, "P6");
    EXPECT_EQ((*top)[0].Score, 70);
    EXPECT_EQ((*top)[2].Rank, 3);
    auto best = store.Best("b", players[0].Id);
    ASSERT_TRUE(best.Ok() && best->has_value());
    EXPECT_EQ((*best)->Score, 15);
    EXPECT_EQ((*best)->Rank, 7);

    struct Case {
        int Player;
        int64_t N;
        std::vector<int64_t> Ranks;
    };
    // A window is n entries on both sides of the player, 5 for n = 2. P3 has rank 4 and gets 2 to
    // 6. P6 has rank 1 and nobody above, so the window slides to 1 to 5 and keeps its size; P0 at
    // rank 7 gets 3 to 7. With n = 10 the whole board of 7 comes back.
    for (const Case& c : {Case{6, 2, {1, 2, 3, 4, 5}}, Case{3, 2, {2, 3, 4, 5, 6}}, Case{0, 2, {3, 4, 5, 6, 7}},
                          Case{0, 0, {7}}, Case{3, 10, {1, 2, 3, 4, 5, 6, 7}}}) {
        SCOPED_TRACE("around P" + std::to_string(c.Player) + " n " + std::to_string(c.N));
        auto around = store.Around("b", players[size_t(c.Player)].Id, c.N);
        ASSERT_TRUE(around.Ok());
        std::vector<int64_t> ranks;
        for (const BoardEntry& e : *around) ranks.push_back(e.Rank);
        EXPECT_EQ(ranks, c.Ranks);
    }
    EXPECT_TRUE(store.Around("b", 9999, 2)->empty());
    EXPECT_TRUE(store.Top("nothing", 10)->empty());

    // The claim of 999 would lead the board if it got in before or despite the verdict. Being the
    // sole pending entry, it also shows that Finish took the earlier ones off the list.
    auto pending = store.AddSubmission({.PlayerId = players[1].Id, .Board = "b", .Claimed = 999, .SubmittedAt = 1}, {9});
    ASSERT_TRUE(pending.Ok());
    auto left = store.PendingSubmissions();
    ASSERT_TRUE(left.Ok());
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(left->front().Id, pending.Value().Id);
    EXPECT_EQ(*store.GetReplay(pending.Value().Id).Value(), std::vector<uint8_t>{9});
    // The board is named here although the run is rejected, so it is the status that must keep the
    // score out.
    ASSERT_TRUE(store.Finish(*pending, RunStatus::Rejected, "score_mismatch", {"b"}).Ok());
    EXPECT_TRUE(store.PendingSubmissions()->empty());
    EXPECT_EQ(store.GetSubmission(pending.Value().Id).Value()->Reason, "score_mismatch");
    EXPECT_EQ((*store.Top("b", 1))[0].Score, 70) << "a rejected run enters no board";
}

TEST(ServerStores, SqliteKeepsTheContract) {
    // Declared before the store, the folder outlives it: the database is closed first.
    testing::TempDir dir;
    auto store = OpenSqliteStore((dir.Path() / "boards.db").string());
    ASSERT_TRUE(store.Ok()) << store.GetError().Message;
    CheckStoreContract(**store);
}

TEST(ServerStores, ADamagedDatabaseIsRefusedNotReplaced) {
    testing::TempDir dir;
    // 8192 letters do not start with SQLite's file header, so opening must fail and leave the file
    // in place.
    dir.Write("boards.db", std::string(8192, 'x'));
    auto store = OpenSqliteStore((dir.Path() / "boards.db").string());
    ASSERT_FALSE(store.Ok());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "boards.db"));
}

} // namespace
} // namespace bw::server
