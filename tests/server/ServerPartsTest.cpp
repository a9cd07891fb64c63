// The server's parts on their own: tokens and base64, the rate limiter, the metrics, weekly board
// names, and both stores holding the same contract (best kept, ranks, a window of
// neighbours that slides at the ends of a board); on SQLite, equal scores in their order and
// submissions arriving together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "server/Api.h"
#include "server/Cors.h"
#include "server/Crypto.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "support/EngineFixture.h"

namespace bw::server {
namespace {

// Players are found again by Sha256Hex of their token, so the digest of "abc" is pinned here:
// another algorithm or upper-case hex would match no stored hash.
TEST(ServerCrypto, TokensAreFreshAndOnlyTheirHashIsKept) {
    std::string a = NewToken(), b = NewToken();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(ConstantTimeEqual("same", "same"));
    EXPECT_FALSE(ConstantTimeEqual("same", "sane"));
}

TEST(ServerCrypto, Base64RoundTripsAndRefusesOtherText) {
    // Lengths 0 to 4 go through each padding: "a" becomes YQ==, "ab" YWI=, "abc" YWJj. The last
    // text begins with a zero byte, so its length is given.
    for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        SCOPED_TRACE(s);
        std::vector<uint8_t> bytes(s.begin(), s.end());
        auto back = Base64Decode(Base64Encode(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
    }
    // In order: a character outside the alphabet, data after the padding, a lone character that
    // carries six bits and so no whole byte, and one padding sign too many.
    for (const char* bad : {"ab$d", "YQ==YQ==", "A", "YQ==="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Base64Decode(bad));
    }
}

TEST(ServerRateLimit, AllowsTheBurstThenAsksToWait) {
    // A rate of 1 and a burst of 3: a new caller starts with a full bucket, so three takes answer
    // 0 at once and the fourth answers how long to wait.
    RateLimiter limiter(1, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a"), 0);
    EXPECT_GE(limiter.Take("a"), 1);
    EXPECT_EQ(limiter.Take("b"), 0) << "another caller has its own bucket";
    // A rate of 0 switches the limit off instead of refusing everybody. A process test writes 0
    // into the server's configuration for the same effect.
    RateLimiter none(0, 0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(none.Take("a"), 0);
}

// The value of one line of a Prometheus text ("name{labels} value"), -1 when absent.
double MetricValue(const std::string& text, const std::string& series) {
    // The newline and the space pin both ends of the series, so a name that is merely part of a
    // longer one does not match. A series needs a line before it to be found.
    const size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + series.size() + 2));
}

// Requests count themselves on every HTTP thread at once: none is lost, a thread's
// counts stay after it ends, /metrics reads while they count, and a server made after
// another (as tests do, at the same address perhaps) starts from nothing.
TEST(ServerMetrics, EveryRequestOnEveryThreadIsCountedOnce) {
    // 8 x 4000 = 32000 requests. Of every ten one is a 404, and of every two one takes 0.02 s and
    // the other 0.0002 s.
    constexpr int Threads = 8, PerThread = 4000;
    // Written by the reader thread alone and looked at here after its join, so it needs no lock.
    std::string during;
    {
        Metrics metrics;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!done) during = metrics.Text(0);
        });
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
            workers.emplace_back([&metrics, t] {
                for (int i = 0; i < PerThread; ++i) {
                    metrics.Request("top", i % 10 == 0 ? 404 : 200, i % 2 ? 0.0002 : 0.02);
                    // i = 0, 100, ... 3900 makes 40 verdicts per worker; even workers report
                    // accepted ones, odd workers rejected ones. The reason goes along with both,
                    // but must be counted for the rejected alone.
                    if (i % 100 == 0) metrics.Verified(t % 2 == 0, "mismatch");
                }
            });
        // The workers end first so that reading overlaps their counting to the last; the reader
        // must be joined before metrics goes out of scope, as it reads from it.
        for (std::thread& w : workers) w.join();
        done = true;
        reader.join();
        const std::string text = metrics.Text(3);
        const double all = double(Threads * PerThread);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_requests_total{route="top",code="200"})"), all * 0.9);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_requests_total{route="top",code="404"})"), all * 0.1);
        // Buckets are cumulative: up to 0.0005 s holds the 16000 quick requests, up to 0.025 s
        // those and the 16000 slow ones.
        EXPECT_EQ(MetricValue(text, R"(bladewheel_request_seconds_bucket{le="0.0005"})"), all / 2);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_request_seconds_bucket{le="0.025"})"), all);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_request_seconds_bucket{le="+Inf"})"), all);
        EXPECT_EQ(MetricValue(text, "bladewheel_request_seconds_count"), all);
        // 16000 x 0.0002 + 16000 x 0.02 = 323.2. The additions happen in varying order and round
        // differently, hence the tolerance.
        EXPECT_NEAR(MetricValue(text, "bladewheel_request_seconds_sum"), all / 2 * 0.0202, 1e-6);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_verifications_total{verdict="accepted"})"), 4 * 40);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_rejections_total{reason="mismatch"})"), 4 * 40);
        EXPECT_EQ(MetricValue(text, "bladewheel_verify_queue_depth"), 3);
    }
    EXPECT_FALSE(during.empty());
    // The second round runs on the same thread, where the first has already counted a board
    // request; a count of 2 would mean leftovers.
    for (int round = 0; round < 2; ++round) {
        Metrics fresh;
        fresh.Request("board", 200, 0.001);
        const std::string text = fresh.Text(0);
        EXPECT_EQ(MetricValue(text, R"(bladewheel_requests_total{route="board",code="200"})"), 1) << text;
        EXPECT_EQ(MetricValue(text, R"(bladewheel_requests_total{route="top",code="200"})"), -1)
            << "another server's counts";
        EXPECT_EQ(MetricValue(text, "bladewheel_request_seconds_count"), 1);
    }
}

TEST(ServerCors, OnlyListedOriginsReachTheApiAndReadItsAnswers) {
    struct Case {
        const char* Name;
        std::vector<std::string> Origins;
        std::string Method, Origin;
        int Status; // of the answer
        bool ReachesApi;
        std::string AllowOrigin; // Access-Control-Allow-Origin ("": none)
    };
    const std::string page = "https://play.example.org";
    // An origin is scheme, host and port together, compared whole: another port or http instead of
    // https is a stranger. Preflights are answered without the API, and a POST with no Origin
    // passes even when the list is empty.
    const Case cases[] = {
        {"nothing is allowed by default", {}, "GET", page, 403, false, ""},
        {"a listed page", {page}, "GET", page, 200, true, page},
        {"a listed page's preflight", {page}, "OPTIONS", page, 204, false, page},
        {"another port is another origin", {page}, "GET", page + ":8443", 403, false, ""},
        {"the same host over http", {page}, "POST", "http://play.example.org", 403, false, ""},
        {"an unlisted page's preflight", {page}, "OPTIONS", "https://evil.example.org", 403, false, ""},
        {"no origin: not a browser", {}, "POST", "", 200, true, ""},
        {"OPTIONS without an origin", {}, "OPTIONS", "", 204, false, ""},
        {"any page, never with credentials", {"*"}, "GET", "https://anywhere.example", 200, true, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Cors cors(c.Origins);
        bool reached = false;
        const HttpResponse r = cors.Handle(HttpRequest{.Method = c.Method, .Target = "/v1/runs", .Origin = c.Origin},
                                           [&](const HttpRequest&) {
                                               reached = true;
                                               return HttpResponse{.Status = 200, .Body = "{}"};
                                           });
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(reached, c.ReachesApi);
        std::map<std::string, std::string> headers(r.Headers.begin(), r.Headers.end());
        EXPECT_EQ(headers.count("Access-Control-Allow-Origin") ? headers["Access-Control-Allow-Origin"] : "",
                  c.AllowOrigin);
        EXPECT_EQ(headers.count("Access-Control-Allow-Credentials"), 0u);
        // The answer names the asking origin, so a cache must keep answers apart by Origin; "*"
        // reads the same for everyone and needs no Vary.
        if (!c.AllowOrigin.empty() && c.AllowOrigin != "*") {
            EXPECT_EQ(headers["Vary"], "Origin");
        }
        if (c.Method == "OPTIONS" && !c.AllowOrigin.empty()) {
            // The token travels in Authorization, which browsers do not count as covered by a
            // wildcard, so the preflight has to name it.
            EXPECT_NE(headers["Access-Control-Allow-Headers"].find("Authorization"), std::string::npos);
        }
    }
}

TEST(ServerCors, OriginsAreCheckedWhenTheServerStarts) {
    for (const char* good : {"*", "https://play.example.org", "http://127.0.0.1:8080", "http://[::1]:80"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(Cors::Check({good}), "");
    }
    // In order: no scheme, a path, upper case in the host (browsers send it in lower case), no
    // host, another scheme, an empty port, a port with a letter, nothing at all.
    for (const char* bad : {"play.example.org", "https://play.example.org/", "https://Play.example.org", "https://",
                            "ftp://x.org", "https://x.org:", "https://x.org:80a", ""}) {
        SCOPED_TRACE(bad);
        // The faulty entry follows a good one, so a check that stopped at the first entry would
        // miss it.
        EXPECT_NE(Cors::Check({"https://ok.example.org", bad}), "");
    }
}

TEST(ServerBoards, WeeklyBoardsFollowIsoWeeks) {
    // 2026-12-24 is in ISO week 52 of 2026; 2027-01-01 still in week 53 of 2026.
    EXPECT_EQ(Api::WeeklyBoard("board_cat", 1798156800), "board_cat.2026w52");
    // 604800 seconds, one week, after the time above. An ISO week belongs to the year of its
    // Thursday, here 31 December 2026, so the name says 2026 for a day in 2027.
    EXPECT_EQ(Api::WeeklyBoard("board_cat", 1798761600), "board_cat.2026w53");
}

} // namespace

// The contract of a store, run on SQLite here (Redis runs it in the process tests).
void CheckStoreContract(BoardStore& store) {
    // The ranks and the pending count expected below hold for a store that starts empty. Player i
    // has the token "token" plus i and sits at index i in players.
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
    EXPECT_FALSE(store.PlayerByTokenHash(Sha256Hex("nobody"))->has_value());

    // Scores 10, 20, ..., 70; player 0 then improves to 15, and a worse run changes nothing.
    auto submit = [&](const Player& p, int64_t score, const std::string& board) {
        auto s =
            store.AddSubmission({.PlayerId = p.Id, .Board = board, .Claimed = score, .SubmittedAt = 1000}, {1, 2, 3});
        ASSERT_TRUE(s.Ok()) << s.GetError().Message;
        ASSERT_TRUE(store.Finish(*s, RunStatus::Accepted, "", {board}).Ok());
    };
    for (int i = 0; i < 7; ++i) submit(players[i], 10 * (i + 1), "b");
    submit(players[0], 15, "b");
    submit(players[0], 5, "b");
    auto top = store.Top("b", 3);
    ASSERT_TRUE(top.Ok());
    ASSERT_EQ(top->size(), 3u);
    EXPECT_EQ((*top)[0].Name, "P6");
    EXPECT_EQ((*top)[0].Score, 70);
    EXPECT_EQ((*top)[2].Rank, 3);
    // Best scores are now 70, 60, 50, 40, 30, 20 and 15: the 15 replaced the 10, the 5 did not
    // replace the 15, and player 0 stays seventh.
    auto best = store.Best("b", players[0].Id);
    ASSERT_TRUE(best.Ok() && best->has_value());
    EXPECT_EQ((*best)->Score, 15);
    EXPECT_EQ((*best)->Rank, 7);

    struct Case {
        int Player;
        int64_t N;
        std::vector<int64_t> Ranks;
    };
    // 2N + 1 neighbours, slid to fit: P6 is first, so -1 to 3 becomes 1 to 5; P0 is seventh, so 5
    // to 9 becomes 3 to 7; N = 10 asks for 21 and gets the seven there are.
    for (const Case& c : {Case{6, 2, {1, 2, 3, 4, 5}}, Case{3, 2, {2, 3, 4, 5, 6}}, Case{0, 2, {3, 4, 5, 6, 7}},
                          Case{0, 0, {7}}, Case{3, 10, {1, 2, 3, 4, 5, 6, 7}}}) {
        SCOPED_TRACE("around P" + std::to_string(c.Player) + " n " + std::to_string(c.N));
        auto around = store.Around("b", players[size_t(c.Player)].Id, c.N);
        ASSERT_TRUE(around.Ok());
        std::vector<int64_t> ranks;
        for (const BoardEntry& e : *around) ranks.push_back(e.Rank);
        EXPECT_EQ(ranks, c.Ranks);
    }
    // A player without an entry and a board nobody entered give empty lists, not errors.
    EXPECT_TRUE(store.Around("b", 9999, 2)->empty());
    EXPECT_TRUE(store.Top("nothing", 10)->empty());

    // The nine submissions above are finished, so this one alone is pending. Its 999 would lead
    // the board if the rejection let it in.
    auto pending =
        store.AddSubmission({.PlayerId = players[1].Id, .Board = "b", .Claimed = 999, .SubmittedAt = 1}, {9});
    ASSERT_TRUE(pending.Ok());
    auto left = store.PendingSubmissions();
    ASSERT_TRUE(left.Ok());
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(left->front().Id, pending.Value().Id);
    EXPECT_EQ(*store.GetReplay(pending.Value().Id).Value(), std::vector<uint8_t>{9});
    ASSERT_TRUE(store.Finish(*pending, RunStatus::Rejected, "score_mismatch", {"b"}).Ok());
    EXPECT_TRUE(store.PendingSubmissions()->empty());
    EXPECT_EQ(store.GetSubmission(pending.Value().Id).Value()->Reason, "score_mismatch");
    EXPECT_EQ((*store.Top("b", 1))[0].Score, 70) << "a rejected run enters no board";
}

namespace {

TEST(ServerStores, SqliteKeepsTheContract) {
    testing::TempDir dir;
    auto store = OpenSqliteStore((dir.Path() / "boards.db").string());
    ASSERT_TRUE(store.Ok()) << store.GetError().Message;
    CheckStoreContract(**store);
}

// Equal scores rank by the earlier submission, then the lower player id, on the top list,
// around anyone (with the window sliding at either end) and for a player's own rank.
TEST(ServerStores, SqliteRanksEqualScoresByTimeThenPlayerAroundAnyone) {
    testing::TempDir dir;
    auto opened = OpenSqliteStore((dir.Path() / "boards.db").string());
    ASSERT_TRUE(opened.Ok()) << opened.GetError().Message;
    BoardStore& store = **opened;
    // Score and time by index: P1 leads the 50s with time 3, P0 and P2 tie on both and fall back
    // to the id, then P6 at 9; among the 40s P10 at 0 comes before P3, P4 and P8 at 1.
    const int64_t scores[] = {50, 50, 50, 40, 40, 30, 50, 20, 40, 10, 40};
    const int64_t times[] = {5, 3, 5, 1, 1, 2, 9, 0, 1, 4, 0};
    struct Expected {
        int64_t Player, Score, At;
    };
    std::vector<Expected> order;
    for (size_t i = 0; i < std::size(scores); ++i) {
        auto p = store.AddPlayer("P" + std::to_string(i), Sha256Hex("tie" + std::to_string(i)));
        ASSERT_TRUE(p.Ok());
        auto s =
            store.AddSubmission({.PlayerId = p->Id, .Board = "b", .Claimed = scores[i], .SubmittedAt = times[i]}, {1});
        ASSERT_TRUE(s.Ok());
        ASSERT_TRUE(store.Finish(*s, RunStatus::Accepted, "", {"b"}).Ok());
        order.push_back({p->Id, scores[i], times[i]});
    }
    std::sort(order.begin(), order.end(), [](const Expected& a, const Expected& b) {
        return std::tuple(-a.Score, a.At, a.Player) < std::tuple(-b.Score, b.At, b.Player);
    });
    auto ids = [](const std::vector<BoardEntry>& entries) {
        std::vector<int64_t> out;
        for (const BoardEntry& e : entries) out.push_back(e.PlayerId);
        return out;
    };
    auto expectedIds = [&](size_t from, size_t count) {
        std::vector<int64_t> out;
        for (size_t i = from; i < std::min(order.size(), from + count); ++i) out.push_back(order[i].Player);
        return out;
    };
    auto top = store.Top("b", 100);
    ASSERT_TRUE(top.Ok());
    EXPECT_EQ(ids(*top), expectedIds(0, order.size()));
    const int64_t total = int64_t(order.size());
    for (int64_t at = 0; at < total; ++at)
        for (int64_t n : {0, 1, 2, 3, 7}) {
            SCOPED_TRACE("rank " + std::to_string(at + 1) + ", n " + std::to_string(n));
            auto best = store.Best("b", order[size_t(at)].Player);
            ASSERT_TRUE(best.Ok() && best->has_value());
            EXPECT_EQ((*best)->Rank, at + 1);
            auto around = store.Around("b", order[size_t(at)].Player, n);
            ASSERT_TRUE(around.Ok());
            // The same window in 0-based terms, 11 entries: at = 10, n = 2 gives min(8, 6) = 6,
            // ranks 7 to 11; at = 0 gives min(-2, 6), raised to 0; n = 7 gives 0 and the whole
            // board.
            const int64_t start = std::max<int64_t>(0, std::min(at - n, total - (2 * n + 1)));
            EXPECT_EQ(ids(*around), expectedIds(size_t(start), size_t(2 * n + 1)));
            for (size_t i = 0; i < around->size(); ++i) EXPECT_EQ((*around)[i].Rank, start + 1 + int64_t(i));
        }
}

// Submissions arriving at once are committed together: each is stored once, whole, with its
// own id, and readable as soon as it is acknowledged.
TEST(ServerStores, SqliteSubmissionsArrivingTogetherAreEachStoredOnceWhole) {
    testing::TempDir dir;
    auto opened = OpenSqliteStore((dir.Path() / "boards.db").string());
    ASSERT_TRUE(opened.Ok()) << opened.GetError().Message;
    BoardStore& store = **opened;
    auto player = store.AddPlayer("P", Sha256Hex("together"));
    ASSERT_TRUE(player.Ok());
    constexpr int Threads = 8, Each = 40;
    std::mutex m;
    std::vector<std::pair<int64_t, int64_t>> acknowledged; // id, claimed
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Each; ++i) {
                // Carries thread and index, and the replay repeats them: claimed 3007 goes with
                // eight bytes of value 3. The constant Each must not exceed 1000, or the decoding
                // below goes wrong.
                const int64_t claimed = t * 1000 + i;
                std::vector<uint8_t> replay(size_t(1 + i), uint8_t(t));
                auto s = store.AddSubmission(
                    {.PlayerId = player->Id, .Board = "b", .Claimed = claimed, .SubmittedAt = 1}, replay);
                if (!s) {
                    ++failures;
                    continue;
                }
                // Read back before the lock is taken: the mutex guards the list alone, so the
                // store meets overlapping calls.
                auto back = store.GetSubmission(s->Id);
                if (!back || !*back || (*back)->Claimed != claimed) ++failures;
                std::lock_guard lock(m);
                acknowledged.emplace_back(s->Id, claimed);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(acknowledged.size(), size_t(Threads * Each));
    std::set<int64_t> distinct;
    for (const auto& [id, claimed] : acknowledged) {
        distinct.insert(id);
        auto replay = store.GetReplay(id);
        ASSERT_TRUE(replay.Ok() && replay->has_value());
        EXPECT_EQ(**replay, std::vector<uint8_t>(size_t(1 + claimed % 1000), uint8_t(claimed / 1000))) << id;
    }
    EXPECT_EQ(distinct.size(), acknowledged.size());
    EXPECT_EQ(store.PendingSubmissions()->size(), acknowledged.size());
}

TEST(ServerStores, ADamagedDatabaseIsRefusedNotReplaced) {
    testing::TempDir dir;
    // Eight kilobytes that have no SQLite header. The game's store would move such a file aside
    // and begin afresh; the server's must fail to open and leave the file in place.
    dir.Write("boards.db", std::string(8192, 'x'));
    auto store = OpenSqliteStore((dir.Path() / "boards.db").string());
    ASSERT_FALSE(store.Ok());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "boards.db"));
}

} // namespace
} // namespace bw::server
