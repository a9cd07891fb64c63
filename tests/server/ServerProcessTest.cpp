// The leaderboard server as it runs: real processes on loopback, started and stopped
// by the test with bounded waits. The bot's recorded runs are submitted; honest ones
// enter the boards, faked ones are refused with the right code; an instance killed
// under load loses no acknowledged run; two instances over one Redis agree; Redis
// going away gives 503 and its return recovers; a three-node Redis Cluster spreads the
// boards and MOVED and ASK redirections are followed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/replay/Replay.h"
#include "server/Api.h"
#include "server/BoardStore.h"
#include "server/Crypto.h"
#include "server/RedisClient.h"
#include "support/EngineFixture.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives the children the
// test's own environment.
extern char** environ;

namespace bw::server {

// ServerPartsTest.cpp: what every store keeps to.
void CheckStoreContract(BoardStore& store);

namespace {

using Json = nlohmann::json;
namespace http = boost::beast::http;

// The port left at 0 makes the kernel pick a free one; getsockname reads which, and the socket is
// closed so that the server can bind it.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

bool PortFree(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A cluster node also listens on its port + 10000 (the cluster bus): both must be free.
int ClusterPort() {
    // Starting at a place that depends on the process id keeps test processes running side by side
    // apart: pid 12345 starts at 24345. The highest port, 29000, has its bus at 39000, below the
    // limit of 65535, which a port picked by the kernel need not keep to.
    static int next = 20000 + int(getpid() % 8000);
    for (int tries = 0; tries < 2000; ++tries) {
        // Moves on whether or not the port turns out free, so calls made before any node is up
        // still get different ports.
        int p = next++;
        if (next > 29000) next = 20000;
        if (PortFree(p) && PortFree(p + 10000)) return p;
    }
    return FreePort();
}

// A child process with its output in a file; killed when the object goes.
class Process {
public:
    Process() = default;
    Process(std::vector<std::string> args, const std::filesystem::path& log) { Start(std::move(args), log); }
    ~Process() { Kill(SIGKILL); }
    // Two copies would signal and reap the same child. RedisProcess therefore keeps its processes
    // through pointers.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // argv points into args, taken by value so that the strings are writable and stay until
    // posix_spawn returns. The first one must be a path, as PATH is not searched. Call it when no
    // child is held: the pid is overwritten.
    void Start(std::vector<std::string> args, const std::filesystem::path& log) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Appending keeps the earlier text when a process starts again on the same log, as Redis
        // does after being killed.
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // After the open, since the actions run in order and stderr is to share the file that
        // stdout now is.
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed start leaves the object as if nothing had run: Kill and Wait then return -1 at
        // once.
        if (posix_spawn(&_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    // Signals it and waits (at most 60 s) for it to end; returns its exit status.
    int Kill(int sig) {
        // Without this check a pid of -1 would reach kill, where it means all processes the user
        // may signal.
        if (_pid <= 0) return -1;
        ::kill(_pid, sig);
        int status = 0;
        for (int i = 0; i < 600; ++i) {
            // waitpid answers 0 while the child runs and its pid once it has ended and been
            // reaped. The pid is then forgotten, as the kernel may give the number to another
            // process.
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                // A signal shows as 128 plus its number, as in a shell: SIGKILL gives 137, so it
                // never looks like a normal exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(_pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait may block. The -1 says that the child outlived
        // its time, whatever ended it.
        waitpid(_pid, &status, 0);
        _pid = -1;
        return -1;
    }
    bool Running() const { return _pid > 0; }
    // Waits (at most `seconds`) for it to end by itself; its exit status, or -1 (then killed).
    int Wait(int seconds) {
        if (_pid <= 0) return -1;
        int status = 0;
        for (int i = 0; i < seconds * 10; ++i) {
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Kill(SIGKILL);
        return -1;
    }

private:
    pid_t _pid = -1;
};

// Status is the HTTP status, 0 before a call and -1 when no answer came, so comparing it with an
// expected status needs no separate test for a broken connection.
struct Reply {
    int Status = 0;
    std::string Body;
    std::string RetryAfter;
    std::map<std::string, std::string> Headers; // by lower-case name
    std::string Header(const std::string& name) const {
        auto it = Headers.find(name);
        return it == Headers.end() ? std::string() : it->second;
    }
    Json J() const {
        // Parsing with exceptions off turns an empty or broken body into {}, so the value() calls
        // in the tests fall back to their defaults and fail a check rather than throw.
        Json j = Json::parse(Body, nullptr, false);
        return j.is_discarded() ? Json::object() : j;
    }
    std::string Code() const {
        Json j = J();
        return j.contains("error") && j["error"].is_object() ? j["error"].value("code", "") : "";
    }
};

// Opens a connection of its own for each request, so calls carry no state from one to the next.
// Failures to connect or read end in Status -1 instead of an exception, which lets callers poll a
// server that is still starting.
Reply Call(int port, http::verb method, const std::string& target, const std::string& body = {},
           const std::string& token = {}, const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    Reply out;
    try {
        boost::asio::io_context io;
        boost::beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(10));
        stream.connect(
            boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), (unsigned short)port));
        http::request<http::string_body> req(method, target, 11);
        req.set(http::field::host, "127.0.0.1");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        for (const auto& [name, value] : headers) req.set(name, value);
        if (!body.empty()) {
            req.set(http::field::content_type, "application/json");
            req.body() = body;
        }
        // Derives Content-Length from the body, so it has to follow the assignment above.
        req.prepare_payload();
        http::write(stream, req);
        boost::beast::flat_buffer buf;
        // A parser in place of a plain response, because the body limit can be raised on it: 16 <<
        // 20 is 16777216 bytes.
        http::response_parser<http::string_body> parser;
        parser.body_limit(16 << 20);
        http::read(stream, buf, parser);
        out.Status = int(parser.get().result_int());
        out.Body = parser.get().body();
        if (auto it = parser.get().find(http::field::retry_after); it != parser.get().end())
            out.RetryAfter = std::string(it->value());
        for (const auto& field : parser.get()) {
            std::string name(field.name_string());
            // Header names ignore case, so one spelling is stored for lookups. tolower takes an
            // unsigned char value; a negative char would be undefined.
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            out.Headers[name] = std::string(field.value());
        }
    } catch (const std::exception&) {
        out.Status = -1; // refused, reset or timed out
    }
    return out;
}

Reply Get(int port, const std::string& target) { return Call(port, http::verb::get, target); }

bool WaitHealthy(int port, int seconds = 30) {
    for (int i = 0; i < seconds * 10; ++i) {
        // A refused connection (-1) and a 503 both mean wait on, so this serves for a server that
        // is starting as well as for one whose Redis is coming back.
        if (Get(port, "/healthz").Status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

struct RecordedRun {
    std::vector<uint8_t> Bytes;
    Replay Decoded;
};

// The bot's runs, recorded once for every test here.
const std::vector<RecordedRun>& Runs() {
    // The initialiser of a static local runs at the first call alone; tests that never ask for
    // runs do not start the game.
    static std::vector<RecordedRun> runs = [] {
        static testing::TempDir dir;
        std::string cmd = std::string(BW_PROGRAM) + " --headless --bot --runs 3 --seed 4 --data-dir " +
                          (dir.Path() / "data").string() + " --record " + (dir.Path() / "rec").string() +
                          " > /dev/null 2>&1";
        // EXPECT, because ASSERT returns without a value and this lambda returns a list.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::vector<RecordedRun> out;
        // The order of a folder's entries is unspecified, so tests take board and score from the
        // run itself and do not count on a certain run being first.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "rec")) {
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto r = DecodeReplay(bytes);
            // A file that does not decode is left out. The callers check that the list is not
            // empty before they index it or divide by its size.
            if (r) out.push_back({bytes, r.Value()});
        }
        return out;
    }();
    return runs;
}

std::string SubmitBody(const std::string& board, int64_t score, const std::vector<uint8_t>& replay) {
    return Json{{"board", board}, {"score", score}, {"replay", Base64Encode(replay)}}.dump();
}

// Polls a run until it is no longer pending (at most a minute).
Json Settled(int port, int64_t id) {
    Json last;
    for (int i = 0; i < 600; ++i) {
        Reply r = Get(port, "/v1/runs/" + std::to_string(id));
        last = r.J();
        // Anything but a 200 keeps the polling going, a 503 for instance. After 600 tries the last
        // answer is returned as it is, so the caller's check fails and can print it.
        if (r.Status == 200 && last.value("status", "") != "pending") return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
}

class ServerProcess : public ::testing::Test {
protected:
    // store holds the flags that choose the store, --db with a file or --redis with an address. An
    // empty config leaves the server on its defaults.
    std::vector<std::string> ServerArgs(int port, const std::vector<std::string>& store,
                                        const std::string& config = {}) {
        std::vector<std::string> a{
            BW_SERVER,   "--listen", "127.0.0.1:" + std::to_string(port), "--content", testing::BuildAssets().string(),
            "--workers", "2"};
        a.insert(a.end(), store.begin(), store.end());
        if (!config.empty()) a.insert(a.end(), {"--config", config});
        return a;
    }
    std::string Register(int port, const std::string& name) {
        Reply r = Call(port, http::verb::post, "/v1/players", Json{{"name", name}}.dump());
        EXPECT_EQ(r.Status, 201) << r.Body;
        return r.J().value("token", "");
    }
    int64_t Submit(int port, const std::string& token, const std::string& board, int64_t score,
                   const std::vector<uint8_t>& replay) {
        Reply r = Call(port, http::verb::post, "/v1/runs", SubmitBody(board, score, replay), token);
        // 202 says that the run is stored and waits for verification; the verdict comes from
        // Settled.
        EXPECT_EQ(r.Status, 202) << r.Body;
        return r.J().value("id", int64_t(0));
    }
    std::filesystem::path Log(const std::string& name) const { return _dir.Path() / (name + ".log"); }
    std::string LogText(const std::string& name) const {
        std::ifstream in(Log(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A member of the base fixture, so it is destroyed after the Process locals of a test and
    // after the Redis processes of the derived fixture, which write into it.
    testing::TempDir _dir;
};

TEST_F(ServerProcess, VerifiesHonestRunsAndRefusesFakedOnesWithTheRightCode) {
    ASSERT_FALSE(Runs().empty());
    const RecordedRun& run = Runs().front();
    const std::string board = run.Decoded.Board;
    const int64_t score = run.Decoded.Score;
    const int port = FreePort();
    // A per-address limit that a flood from this test reaches even in a slow (sanitizer) build.
    const std::string config = (_dir.Path() / "server.json").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the server reads it.
    std::ofstream(config) << R"({"address_rate": 30, "address_burst": 120})";
    Process server(ServerArgs(port, {"--db", (_dir.Path() / "boards.db").string()}, config), Log("server"));
    ASSERT_TRUE(WaitHealthy(port)) << LogText("server");

    const std::string token = Register(port, "Ada");
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(Call(port, http::verb::post, "/v1/players", Json{{"name", "   "}}.dump()).Status, 422);
    EXPECT_EQ(Call(port, http::verb::get, "/v1/players/me", {}, token).J().value("name", ""), "Ada");

    // The same recording three times: as played, with a point more than it earned, and for a board
    // it was not played on. All three are taken with 202; the difference shows in the verdict.
    const int64_t honest = Submit(port, token, board, score, run.Bytes);
    const int64_t oneMore = Submit(port, token, board, score + 1, run.Bytes);
    const int64_t otherBoard = Submit(port, token, board + "x", score, run.Bytes);
    // A cheat's edit, re-encoded with a good checksum: the taps of the second half taken
    // out, so the claimed game over never happens. (A tap merely moved can give the same
    // score honestly, which the server rightly takes.)
    Replay edited = run.Decoded;
    for (size_t i = edited.Frames.size() / 2; i < edited.Frames.size(); ++i) edited.Frames[i].Events.clear();
    const int64_t tampered = Submit(port, token, board, score, EncodeReplay(edited));

    struct Verdict {
        const char* Name;
        int64_t Id;
        const char* Status;
        const char* Reason;
    };
    for (const Verdict& v :
         {Verdict{"honest", honest, "accepted", ""}, Verdict{"one higher", oneMore, "rejected", "score_mismatch"},
          Verdict{"another board", otherBoard, "rejected", "wrong_board"}}) {
        SCOPED_TRACE(v.Name);
        Json j = Settled(port, v.Id);
        EXPECT_EQ(j.value("status", ""), v.Status) << j.dump();
        EXPECT_EQ(j.value("reason", ""), v.Reason) << j.dump();
    }
    // Only the status is checked here; the counter of score_mismatch further down, which must be
    // 1, is used up by the claim one point too high.
    Json e = Settled(port, tampered);
    EXPECT_EQ(e.value("status", ""), "rejected") << e.dump();

    std::vector<uint8_t> flipped = run.Bytes;
    // Flips one bit, 0x41 becoming 0x51 for example, without a new checksum. Such a replay is
    // refused on arrival with 422, while the re-encoded edit above gets a 202 and falls only at
    // verification.
    flipped[flipped.size() / 2] ^= 0x10;
    struct Refusal {
        const char* Name;
        Reply R;
        int Status;
        const char* Code;
    };
    // The requests are sent while the array is built, in this order; the loop below looks at the
    // answers. NewToken() has the right form but belongs to no player, so it must fare like a
    // missing token.
    const Refusal refusals[] = {
        {"damaged replay", Call(port, http::verb::post, "/v1/runs", SubmitBody(board, score, flipped), token), 422,
         "malformed_replay"},
        {"no token", Call(port, http::verb::post, "/v1/runs", SubmitBody(board, score, run.Bytes)), 401,
         "unauthorized"},
        {"wrong token", Call(port, http::verb::post, "/v1/runs", SubmitBody(board, score, run.Bytes), NewToken()), 401,
         "unauthorized"},
        {"10 MB body", Call(port, http::verb::post, "/v1/runs", std::string(10 << 20, 'x'), token), 413, "too_large"},
        {"not JSON", Call(port, http::verb::post, "/v1/runs", "{", token), 400, "bad_request"},
        {"unknown path", Get(port, "/v2/boards"), 404, "not_found"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(r.R.Status, r.Status) << r.R.Body;
        EXPECT_EQ(r.R.Code(), r.Code) << r.R.Body;
    }

    Json top = Get(port, "/v1/boards/" + board + "/top?n=10").J();
    ASSERT_EQ(top["entries"].size(), 1u) << top.dump();
    EXPECT_EQ(top["entries"][0].value("name", ""), "Ada");
    EXPECT_EQ(top["entries"][0].value("score", -1), score);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // An accepted run goes to the week's board as well, whose name the test works out from the
    // clock by the server's own function.
    Json weekly = Get(port, "/v1/boards/" + Api::WeeklyBoard(board, now) + "/top").J();
    ASSERT_EQ(weekly["entries"].size(), 1u) << "the same run on this week's board: " << weekly.dump();
    EXPECT_EQ(weekly["entries"][0].value("score", -1), score);
    Json player =
        Get(port, "/v1/boards/" + board + "/players/" + std::to_string(top["entries"][0].value("player", 0))).J();
    EXPECT_EQ(player["entry"].value("rank", 0), 1);
    Reply replay = Get(port, "/v1/runs/" + std::to_string(honest) + "/replay");
    // The stored replay comes back byte for byte, as raw bytes and not as Base64.
    EXPECT_EQ(replay.Body, std::string(run.Bytes.begin(), run.Bytes.end()));

    const std::string metrics = Get(port, "/metrics").Body;
    EXPECT_NE(metrics.find("bladewheel_verifications_total{verdict=\"accepted\"} 1"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("bladewheel_rejections_total{reason=\"score_mismatch\"} 1"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("bladewheel_verify_queue_depth 0"), std::string::npos) << metrics;

    // A flood from one address: the burst passes, then 429 with a Retry-After.
    int limited = 0;
    std::string retry;
    for (int i = 0; i < 600 && !limited; ++i) {
        Reply r = Get(port, "/v1/boards/" + board + "/top");
        if (r.Status == 429) {
            ++limited;
            retry = r.RetryAfter;
        }
    }
    EXPECT_EQ(limited, 1);
    EXPECT_FALSE(retry.empty());

    // 0 means the server handled SIGTERM and left by itself; dying of the signal would give 128 +
    // 15 = 143. It also completes the log, which is searched next.
    EXPECT_EQ(server.Kill(SIGTERM), 0) << "a graceful stop";
    EXPECT_EQ(LogText("server").find(token), std::string::npos) << "no secret in the log";
}

TEST_F(ServerProcess, AKilledInstanceLosesNoAcknowledgedRun) {
    ASSERT_FALSE(Runs().empty());
    const int port = FreePort();
    const std::string db = (_dir.Path() / "boards.db").string();
    const std::string config = (_dir.Path() / "server.json").string();
    // 0 switches both limits off; otherwise some of the 40 quick submissions could be answered 429
    // and would not be acknowledged.
    std::ofstream(config) << R"({"token_rate": 0, "address_rate": 0})";
    std::vector<int64_t> acknowledged;
    {
        Process server(ServerArgs(port, {"--db", db}, config), Log("first"));
        ASSERT_TRUE(WaitHealthy(port)) << LogText("first");
        const std::string token = Register(port, "Bo");
        for (int i = 0; i < 40; ++i) {
            // Goes round the recorded runs, so the same run is sent several times. Each submission
            // still gets a verdict of its own.
            const RecordedRun& run = Runs()[size_t(i) % Runs().size()];
            Reply r = Call(port, http::verb::post, "/v1/runs",
                           SubmitBody(run.Decoded.Board, run.Decoded.Score, run.Bytes), token);
            if (r.Status == 202) acknowledged.push_back(r.J().value("id", int64_t(0)));
        }
        // SIGKILL leaves the server no moment to save anything: what it has acknowledged must
        // already be in the database.
        server.Kill(SIGKILL); // mid-verification
    }
    ASSERT_EQ(acknowledged.size(), 40u);
    // Same database, same port: runs the first process left pending have to be taken up by this
    // one, or Settled would see them pending until it gives up.
    Process again(ServerArgs(port, {"--db", db}, config), Log("second"));
    ASSERT_TRUE(WaitHealthy(port)) << LogText("second");
    for (int64_t id : acknowledged) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Settled(port, id).value("status", ""), "accepted");
    }
}

// Runs the game program to its end (at most two minutes); its exit status.
int PlayGame(std::vector<std::string> args, const std::filesystem::path& log) {
    args.insert(args.begin(), BW_PROGRAM);
    Process game(args, log);
    // -1 when the two minutes ran out, so a hung game fails the caller's check for 0.
    return game.Wait(120);
}

// The runs waiting for a server in a games.db (-1 when it cannot be read).
int64_t QueuedRuns(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int64_t count = -1;
    // Read-only without the create flag, so a missing file is an error and is not created.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM queued_runs", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            count = sqlite3_column_int64(q, 0);
        // Takes a null statement, so a failed prepare needs no branch. It has to come before the
        // close, which refuses while a statement is open.
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return count;
}

// The game as the server's client: the bot plays through the online backend. With no
// server listening its runs wait in games.db; at the next launch, the server up, they
// go with the new ones before the program exits, and every one is verified and accepted.
TEST_F(ServerProcess, TheBotPlaysAgainstTheServerThroughTheOnlineBackend) {
    const int port = FreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string data = (_dir.Path() / "player").string();
    // Both launches use this data folder, which is how the second one finds the runs the first one
    // queued.
    const std::vector<std::string> bot{"--headless", "--bot", "--data-dir", data, "--server", url};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = bot;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // The port is chosen, but nothing listens on it yet. The game must still exit with 0.
    ASSERT_EQ(PlayGame(with({"--runs", "2", "--seed", "4"}), Log("offline")), 0) << LogText("offline");
    const int64_t waiting = QueuedRuns(data + "/games.db");
    EXPECT_GE(waiting, 1) << "the runs that beat the device's best wait for the server";

    Process server(ServerArgs(port, {"--db", (_dir.Path() / "boards.db").string()}), Log("server"));
    ASSERT_TRUE(WaitHealthy(port)) << LogText("server");
    ASSERT_EQ(PlayGame(with({"--runs", "2", "--seed", "9"}), Log("online")), 0) << LogText("online");
    EXPECT_EQ(QueuedRuns(data + "/games.db"), 0) << LogText("online");

    int64_t accepted = 0;
    // Walks the ids from 1 until one is unknown, counting on a fresh database numbering its runs
    // without gaps.
    for (int64_t id = 1; Get(port, "/v1/runs/" + std::to_string(id)).Status == 200; ++id) {
        SCOPED_TRACE(id);
        const Json verdict = Settled(port, id);
        EXPECT_EQ(verdict.value("status", ""), "accepted") << verdict.dump();
        accepted += verdict.value("status", "") == "accepted";
    }
    // The new session's runs go too when they beat the device's best (then they count here).
    EXPECT_GE(accepted, waiting) << "every run that waited was sent and verified";
    EXPECT_NE(LogText("server").find("player registered"), std::string::npos);
}

// Browsers: a page on a listed origin reads the API's answers (a preflight for the token
// header, then the request itself, Retry-After readable); a page anywhere else is refused
// before the API sees it; the desktop game, which names no origin, is unaffected; and an
// entry that is no origin stops the server at start.
TEST_F(ServerProcess, AnswersBrowsersOnlyFromTheOriginsItIsGiven) {
    const int port = FreePort();
    const std::string page = "http://127.0.0.1:4321";
    Process server(ServerArgs(port, {"--db", (_dir.Path() / "boards.db").string(), "--cors-origin", page,
                                     "--cors-origin", "https://play.example.org"}),
                   Log("server"));
    ASSERT_TRUE(WaitHealthy(port)) << LogText("server");

    // What a browser sends by itself before a POST with a token: the method and headers it means
    // to use, and no token yet.
    const Reply preflight = Call(port, http::verb::options, "/v1/runs", {}, {},
                                 {{"Origin", page},
                                  {"Access-Control-Request-Method", "POST"},
                                  {"Access-Control-Request-Headers", "authorization, content-type"}});
    EXPECT_EQ(preflight.Status, 204);
    EXPECT_EQ(preflight.Header("access-control-allow-origin"), page);
    EXPECT_NE(preflight.Header("access-control-allow-methods").find("POST"), std::string::npos);
    EXPECT_NE(preflight.Header("access-control-allow-headers").find("Authorization"), std::string::npos);
    // No credentials: the token travels in a header the page sets itself, so cookies are not
    // needed.
    EXPECT_EQ(preflight.Header("access-control-allow-credentials"), "");

    const Reply registered =
        Call(port, http::verb::post, "/v1/players", Json{{"name", "Pagey"}}.dump(), {}, {{"Origin", page}});
    EXPECT_EQ(registered.Status, 201) << registered.Body;
    EXPECT_EQ(registered.Header("access-control-allow-origin"), page);
    EXPECT_EQ(registered.Header("vary"), "Origin");
    // Scripts can read just a few answer headers unless the server exposes more; Retry-After is
    // not among those few.
    EXPECT_NE(registered.Header("access-control-expose-headers").find("Retry-After"), std::string::npos);

    // The same host on another port, another host, and "null", which browsers send for pages
    // without a proper origin, such as sandboxed ones. None may match.
    for (const std::string& other :
         {std::string("http://127.0.0.1:4322"), std::string("https://evil.example.org"), std::string("null")}) {
        SCOPED_TRACE(other);
        const Reply refused =
            Call(port, http::verb::post, "/v1/players", Json{{"name", "Sneaky"}}.dump(), {}, {{"Origin", other}});
        EXPECT_EQ(refused.Status, 403);
        EXPECT_EQ(refused.Code(), "origin_not_allowed");
        EXPECT_EQ(refused.Header("access-control-allow-origin"), "");
        const Reply refusedPreflight = Call(port, http::verb::options, "/v1/runs", {}, {},
                                            {{"Origin", other}, {"Access-Control-Request-Method", "POST"}});
        EXPECT_EQ(refusedPreflight.Status, 403);
        EXPECT_EQ(refusedPreflight.Header("access-control-allow-origin"), "");
    }
    const Reply top = Get(port, "/v1/boards/board_cat/top");
    EXPECT_EQ(top.Status, 200) << "no Origin: not a browser, answered as before";
    EXPECT_EQ(top.Header("access-control-allow-origin"), "");
    const std::string log = LogText("server");
    const size_t first = log.find("player registered");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("player registered", first + 1), std::string::npos) << "a refused page never reaches the API";

    // An origin has no path, so /game must make the server exit with status 2 instead of running
    // on.
    Process bad(
        ServerArgs(FreePort(), {"--db", (_dir.Path() / "other.db").string(), "--cors-origin", "https://x.org/game"}),
        Log("bad"));
    EXPECT_EQ(bad.Wait(30), 2) << LogText("bad");
}

// Every answer to a listed page, the refusals too, names its origin: without it the page's
// fetch fails as if the server were unreachable and the game would say "Offline" for an
// error it could tell the player about. The server's own answers (a body over the limit,
// a request that is not HTTP) and the API's (unknown path, no token, too many requests)
// alike; a page not on the list still gets its 403 with nothing for it.
TEST_F(ServerProcess, EveryAnswerToAListedPageCarriesItsOrigin) {
    const int port = FreePort();
    const std::string page = "https://play.example.org";
    const std::string config = (_dir.Path() / "server.json").string();
    // A burst of 12 leaves room for the table's eight requests, and the tiny rate adds next to
    // nothing, so the loop at the end reaches the limit. The 4096-byte body is over max_body.
    std::ofstream(config) << R"({"address_rate": 0.01, "address_burst": 12, "max_body": 2048})";
    Process server(ServerArgs(port, {"--db", (_dir.Path() / "boards.db").string(), "--cors-origin", page}, config),
                   Log("server"));
    ASSERT_TRUE(WaitHealthy(port)) << LogText("server");

    // Not HTTP/1.1 (a length that is no number), written as it is.
    auto raw = [port](const std::string& bytes) {
        Reply out;
        try {
            boost::asio::io_context io;
            boost::beast::tcp_stream stream(io);
            stream.expires_after(std::chrono::seconds(10));
            stream.connect(
                boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), (unsigned short)port));
            boost::asio::write(stream, boost::asio::buffer(bytes));
            boost::beast::flat_buffer buf;
            http::response<http::string_body> res;
            http::read(stream, buf, res);
            out.Status = int(res.result_int());
            out.Body = res.body();
            for (const auto& field : res) {
                std::string name(field.name_string());
                for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
                out.Headers[name] = std::string(field.value());
            }
        } catch (const std::exception&) {
            out.Status = -1;
        }
        return out;
    };
    struct Case {
        const char* Name;
        std::function<Reply(const std::string& origin)> Ask;
        int Status;
        const char* Code;
    };
    const Case cases[] = {
        {"a body over the limit",
         [port](const std::string& origin) {
             return Call(port, http::verb::post, "/v1/players", std::string(4096, 'x'), {}, {{"Origin", origin}});
         },
         413, "too_large"},
        {"not HTTP",
         [&raw](const std::string& origin) {
             return raw("POST /v1/players HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
                        "\r\nContent-Length: lots\r\n\r\n");
         },
         400, "bad_request"},
        {"an unknown path",
         [port](const std::string& origin) {
             return Call(port, http::verb::get, "/v1/nothing", {}, {}, {{"Origin", origin}});
         },
         404, ""},
        {"a run without a token",
         [port](const std::string& origin) {
             return Call(port, http::verb::post, "/v1/runs", "{}", {}, {{"Origin", origin}});
         },
         401, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Reply listed = c.Ask(page);
        EXPECT_EQ(listed.Status, c.Status) << listed.Body;
        if (*c.Code) {
            EXPECT_EQ(listed.Code(), c.Code) << listed.Body;
        }
        EXPECT_EQ(listed.Header("access-control-allow-origin"), page);
        EXPECT_NE(listed.Header("access-control-expose-headers").find("Retry-After"), std::string::npos);
        // From a stranger the same four requests all end in 403: the origin outranks the request's
        // own fault, even a body over the limit or a length that is no number.
        const Reply other = c.Ask("https://evil.example.org");
        EXPECT_EQ(other.Status, 403) << other.Body;
        EXPECT_EQ(other.Code(), "origin_not_allowed");
        EXPECT_EQ(other.Header("access-control-allow-origin"), "");
    }
    // Too many requests: the page can read when to try again.
    Reply limited;
    for (int i = 0; i < 40 && limited.Status != 429; ++i)
        limited = Call(port, http::verb::get, "/v1/boards/board_cat/top", {}, {}, {{"Origin", page}});
    ASSERT_EQ(limited.Status, 429);
    EXPECT_EQ(limited.Header("access-control-allow-origin"), page);
    EXPECT_FALSE(limited.RetryAfter.empty());
}

class RedisProcess : public ServerProcess {
protected:
    // Neither snapshots nor an append-only file, so a Redis started again on the same port begins
    // empty. Waits about ten seconds for it to accept a connection; a Redis that never does shows
    // in the caller's next step.
    Process& StartRedis(int port, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"/usr/bin/redis-server",
                                      "--port",
                                      std::to_string(port),
                                      "--bind",
                                      "127.0.0.1",
                                      "--save",
                                      "",
                                      "--appendonly",
                                      "no",
                                      "--dir",
                                      _dir.Path().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // Process can be neither copied nor moved, hence the pointer. It also keeps the returned
        // reference valid when the vector grows.
        _redis.push_back(std::make_unique<Process>(args, Log("redis-" + std::to_string(port))));
        for (int i = 0; i < 100; ++i) {
            if (RedisClient::Connect("127.0.0.1:" + std::to_string(port)).Ok()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return *_redis.back();
    }
    std::vector<std::unique_ptr<Process>> _redis;
};

TEST_F(RedisProcess, TwoInstancesAgreeAndRedisGoingAwayGives503UntilItReturns) {
    if (!std::filesystem::exists("/usr/bin/redis-server")) GTEST_SKIP() << "redis-server is not installed";
    ASSERT_FALSE(Runs().empty());
    const int redisPort = FreePort(), a = FreePort(), b = FreePort();
    Process& redis = StartRedis(redisPort);
    const std::vector<std::string> store{"--redis", "127.0.0.1:" + std::to_string(redisPort)};
    Process first(ServerArgs(a, store), Log("a"));
    Process second(ServerArgs(b, store), Log("b"));
    ASSERT_TRUE(WaitHealthy(a)) << LogText("a");
    ASSERT_TRUE(WaitHealthy(b)) << LogText("b");

    std::vector<std::string> boards;
    for (size_t i = 0; i < Runs().size(); ++i) {
        const RecordedRun& run = Runs()[i];
        // Odd runs register at a, submit at b and are asked for at a; even ones the other way
        // round. Token, run and verdict must therefore all pass through Redis.
        const std::string token = Register(i % 2 ? a : b, "Player " + std::to_string(i));
        const int64_t id = Submit(i % 2 ? b : a, token, run.Decoded.Board, run.Decoded.Score, run.Bytes);
        EXPECT_EQ(Settled(i % 2 ? a : b, id).value("status", ""), "accepted");
        boards.push_back(run.Decoded.Board);
    }
    for (const std::string& board : boards) {
        SCOPED_TRACE(board);
        Reply fromA = Get(a, "/v1/boards/" + board + "/top?n=10"), fromB = Get(b, "/v1/boards/" + board + "/top?n=10");
        EXPECT_EQ(fromA.Status, 200);
        EXPECT_EQ(fromA.Body, fromB.Body);
        EXPECT_FALSE(fromA.J()["entries"].empty());
    }

    redis.Kill(SIGKILL);
    // Without the store the answer is 503, not an empty board, which a client could take for the
    // truth.
    EXPECT_EQ(Get(a, "/v1/boards/" + boards[0] + "/top").Status, 503);
    EXPECT_EQ(Get(b, "/healthz").Status, 503);
    // The servers are not restarted: they must find Redis again at the same address by themselves.
    StartRedis(redisPort);
    EXPECT_TRUE(WaitHealthy(a, 10));
    EXPECT_EQ(Get(b, "/v1/boards/" + boards[0] + "/top").Status, 200)
        << "recovered (an empty board: Redis kept nothing)";
}

TEST_F(RedisProcess, KeepsTheStoreContract) {
    if (!std::filesystem::exists("/usr/bin/redis-server")) GTEST_SKIP() << "redis-server is not installed";
    const int port = FreePort();
    StartRedis(port);
    auto store = OpenRedisStore("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(store.Ok()) << store.GetError().Message;
    CheckStoreContract(**store);
}

TEST_F(RedisProcess, AClusterSpreadsTheBoardsAndRedirectionsAreFollowed) {
    if (!std::filesystem::exists("/usr/bin/redis-server") || !std::filesystem::exists("/usr/bin/redis-cli"))
        GTEST_SKIP() << "redis-server and redis-cli are not installed";
    std::vector<int> ports{ClusterPort(), ClusterPort(), ClusterPort()};
    std::string create = "/usr/bin/redis-cli --cluster create";
    for (int p : ports) {
        // The nodes share one folder, so each needs a configuration file of its own name; Redis
        // writes its view of the cluster there.
        StartRedis(p, {"--cluster-enabled", "yes", "--cluster-config-file", "nodes-" + std::to_string(p) + ".conf"});
        create += " 127.0.0.1:" + std::to_string(p);
    }
    create += " --cluster-replicas 0 --cluster-yes > " + Log("cluster-create").string() + " 2>&1";
    ASSERT_EQ(std::system(create.c_str()), 0) << LogText("cluster-create");
    const std::string seed = "127.0.0.1:" + std::to_string(ports[0]);
    // Up when every node says so (the seed may see the cluster whole before the others do).
    bool ok = false;
    for (int i = 0; i < 200 && !ok; ++i) {
        // Set again in each round, so all three nodes must agree in the same one; up to 200 rounds
        // with 100 ms between them.
        ok = true;
        for (int p : ports) {
            auto c = RedisClient::Connect("127.0.0.1:" + std::to_string(p));
            auto info =
                c ? (*c)->Command({"CLUSTER", "INFO"}) : Result<RedisValue>(MakeError(ErrorCode::Unavailable, ""));
            ok = ok && info && info->Str.find("cluster_state:ok") != std::string::npos;
        }
        if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ok) << "the cluster came up";

    auto store = OpenRedisStore(seed);
    ASSERT_TRUE(store.Ok()) << store.GetError().Message;
    auto player = (*store)->AddPlayer("Cy", Sha256Hex("t"));
    ASSERT_TRUE(player.Ok()) << player.GetError().Message;
    for (int i = 0; i < 12; ++i) {
        // The part of a key in braces decides its slot, so all keys with {board_3} live on one
        // node while another board may live elsewhere.
        const std::string board = "board_" + std::to_string(i);
        auto sub = (*store)->AddSubmission(
            {.PlayerId = player->Id, .Board = board, .Claimed = 100 + i, .SubmittedAt = 5}, {1});
        ASSERT_TRUE(sub.Ok()) << sub.GetError().Message;
        ASSERT_TRUE((*store)->Finish(*sub, RunStatus::Accepted, "", {board}).Ok());
        auto top = (*store)->Top(board, 10);
        ASSERT_TRUE(top.Ok());
        ASSERT_EQ(top->size(), 1u);
        EXPECT_EQ((*top)[0].Score, 100 + i);
        EXPECT_EQ((*top)[0].Name, "Cy");
        auto around = (*store)->Around(board, player->Id, 2);
        ASSERT_TRUE(around.Ok()) << around.GetError().Message;
        ASSERT_EQ(around->size(), 1u);
        EXPECT_EQ((*around)[0].Rank, 1);
    }
    int nodesWithBoards = 0;
    for (int p : ports) {
        auto c = RedisClient::Connect("127.0.0.1:" + std::to_string(p));
        ASSERT_TRUE(c.Ok());
        // KEYS is answered from the asked node's own data, so this counts nodes that hold a board.
        auto keys = (*c)->Command({"KEYS", "bw:{board_*"});
        nodesWithBoards += keys && !keys->Elems.empty();
    }
    EXPECT_GE(nodesWithBoards, 2) << "boards live on more than one node";

    // MOVED: a command sent to the seed for a key another node serves.
    auto client = RedisClient::Connect(seed);
    ASSERT_TRUE(client.Ok());
    for (int i = 0; i < 12; ++i) {
        auto v = (*client)->Command(
            {"ZCARD", "bw:{board_" + std::to_string(i) + "}:scores"}); // no key: the seed answers MOVED
        ASSERT_TRUE(v.Ok());
        // An unfollowed MOVED would arrive as an error, not as a number. Each board holds the one
        // player, hence 1.
        EXPECT_EQ(v->Type, RedisValue::Kind::Int) << v->Str;
        EXPECT_EQ(v->Int, 1);
    }
    // ASK: a slot half-way from its node to another; a new key of it goes to the new node.
    const std::string key = "bw:{ask-test}:scores";
    const int slot = RedisClient::Slot(key);
    std::string ownerId;
    int ownerPort = 0;
    auto nodes = (*client)->Command({"CLUSTER", "NODES"});
    ASSERT_TRUE(nodes.Ok());
    std::istringstream lines(nodes->Str);
    // One line per node: eight fields, then the slots it serves. Read before any SETSLOT, so no
    // bracketed entries of moving slots are among them.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string id, addr, flags, master, ping, pong, epoch, link, range;
        f >> id >> addr >> flags >> master >> ping >> pong >> epoch >> link;
        while (f >> range) {
            size_t dash = range.find('-');
            // 5461-10922 gives lo 5461, where atoi stops at the dash, and hi 10922; a lone 7 gives
            // 7 for both.
            int lo = std::atoi(range.c_str()),
                hi = dash == std::string::npos ? lo : std::atoi(range.c_str() + dash + 1);
            if (slot >= lo && slot <= hi) {
                ownerId = id;
                // The address reads host:port@busport; atoi begins after the colon and stops at
                // the @.
                ownerPort = std::atoi(addr.c_str() + addr.find(':') + 1);
            }
        }
    }
    ASSERT_FALSE(ownerId.empty()) << nodes->Str;
    const int targetPort = ports[0] != ownerPort ? ports[0] : ports[1];
    auto owner = RedisClient::Connect("127.0.0.1:" + std::to_string(ownerPort));
    auto target = RedisClient::Connect("127.0.0.1:" + std::to_string(targetPort));
    ASSERT_TRUE(owner.Ok() && target.Ok());
    const std::string targetId = (*target)->Command({"CLUSTER", "MYID"})->Str;
    // Both connections are cluster clients; SETSLOT goes to each node by its own seed.
    ASSERT_EQ((*target)->Command({"CLUSTER", "SETSLOT", std::to_string(slot), "IMPORTING", ownerId})->Type,
              RedisValue::Kind::Status);
    // The importing side is told first. Were the owner to send clients over earlier, the target
    // would send them back with MOVED.
    ASSERT_EQ((*owner)->Command({"CLUSTER", "SETSLOT", std::to_string(slot), "MIGRATING", targetId})->Type,
              RedisValue::Kind::Status);
    // The key does not exist, so the owner answers ASK. The client must then send ASKING ahead of
    // the command, as the target does not own the slot yet and would refuse it otherwise.
    auto added = (*client)->Command({"ZADD", key, "5", "p"}, key);
    ASSERT_TRUE(added.Ok());
    EXPECT_EQ(added->Type, RedisValue::Kind::Int) << added->Str;
    auto read = (*client)->Command({"ZSCORE", key, "p"}, key);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read->Str, "5") << "read back through the same redirection";
    // Counts the asked node's own keys, so 1 proves that the write landed on the target and not on
    // the owner.
    auto onTarget = (*target)->Command({"CLUSTER", "COUNTKEYSINSLOT", std::to_string(slot)});
    EXPECT_EQ(onTarget->Int, 1) << "the key went to the importing node";
}

} // namespace
} // namespace bw::server
