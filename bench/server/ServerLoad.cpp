// bw_server_load: load on a leaderboard server over loopback, bounded in time and count.
//   bw_server_load seed  --port P --redis H:P | --db FILE --board B --players N
//       fills a board with N players' scores straight through the store
//   bw_server_load read  --port P --board B --players N --connections C --seconds S
//       top 10 and around-me (n=5) in turn on C keep-alive connections; prints
//       requests/s and latency percentiles
//   bw_server_load submit --port P --replay FILE --connections C --count N
//   (read and submit drive every connection from --threads T threads, 4 by default, with
//   Asio: the tool's own threads never outnumber the server's, so it measures the server)
//       N submissions of one replay; prints acknowledged/s and checks that every
//       acknowledged run is stored
//   bw_server_load verify --replay FILE --assets DIR --times N [--fresh 1]
//       replays the file N times in this process as a verification worker does (and, with
//       --fresh 1, N times more on content decoded afresh each time); prints simulated frames/s
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "app/ReplayPlayer.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/replay/ContentVersion.h"
#include "platform/replay/Replay.h"
#include "server/BoardStore.h"
#include "server/Crypto.h"

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

struct Args {
    std::string Mode;
    int Port = 8787;
    std::string Redis, Db, Board = "board_bench", Replay, Assets;
    int Players = 10000, Connections = 200, Count = 10000, Times = 5, Fresh = 0;
    int Threads = 4; // client threads driving the connections
    double Seconds = 5;
};

Args Parse(int argc, char** argv) {
    Args a;
    if (argc > 1) a.Mode = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--port") a.Port = std::stoi(v);
        else if (k == "--redis") a.Redis = v;
        else if (k == "--db") a.Db = v;
        else if (k == "--board") a.Board = v;
        else if (k == "--players") a.Players = std::stoi(v);
        else if (k == "--connections") a.Connections = std::clamp(std::stoi(v), 1, 2000);
        else if (k == "--seconds") a.Seconds = std::clamp(std::stod(v), 0.1, 120.0);
        else if (k == "--count") a.Count = std::clamp(std::stoi(v), 1, 1000000);
        else if (k == "--times") a.Times = std::clamp(std::stoi(v), 1, 1000);
        else if (k == "--fresh") a.Fresh = std::stoi(v);
        else if (k == "--threads") a.Threads = std::clamp(std::stoi(v), 1, 64);
        else if (k == "--replay") a.Replay = v;
        else if (k == "--assets") a.Assets = v;
    }
    return a;
}

// A file that cannot be opened gives an empty vector, so the caller finds out when decoding fails.
std::vector<uint8_t> ReadFile(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes p as a fraction from 0 to 1 and returns 0 for no samples. It reorders the caller's vector,
// since nth_element puts just the wanted value in its sorted place, which costs less than a full
// sort. Ten values and p 0.5 give index 5; the min keeps p 1 on the last one.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(i), v.end());
    return v[i];
}

int Seed(const Args& a) {
    auto store = a.Redis.empty() ? bw::server::OpenSqliteStore(a.Db) : bw::server::OpenRedisStore(a.Redis);
    if (!store) {
        std::fprintf(stderr, "seed: %s\n", store.GetError().Message.c_str());
        return 1;
    }
    std::mt19937 rng(7);
    for (int i = 0; i < a.Players; ++i) {
        auto p = (*store)->AddPlayer("P" + std::to_string(i), bw::server::Sha256Hex("bench" + std::to_string(i)));
        if (!p) return std::fprintf(stderr, "seed: %s\n", p.GetError().Message.c_str()), 1;
        auto s = (*store)->AddSubmission(
            {.PlayerId = p->Id, .Board = a.Board, .Claimed = int64_t(rng() % 100000), .SubmittedAt = i}, {0});
        if (!s) return std::fprintf(stderr, "seed: %s\n", s.GetError().Message.c_str()), 1;
        if (auto f = (*store)->Finish(*s, bw::server::RunStatus::Accepted, "", {a.Board}); !f)
            return std::fprintf(stderr, "seed: %s\n", f.GetError().Message.c_str()), 1;
    }
    std::printf("seeded %d players on %s\n", a.Players, a.Board.c_str());
    return 0;
}

// One keep-alive connection driven by the shared io_context: it sends a request, waits
// for the answer, hands it to `done` and sends the next, until `next` has none. A broken
// connection is counted as a failure and made again (at most `MaxReconnects` times).
// Its handlers run one at a time (a strand), so what it keeps needs no lock.
class Client : public std::enable_shared_from_this<Client> {
public:
    using Next = std::function<bool(http::request<http::string_body>&)>;
    using Done = std::function<void(Client&, int status, const std::string& body, double seconds)>;
    static constexpr int MaxReconnects = 20;

    Client(boost::asio::io_context& io, int port, Next next, Done done)
        : _stream(boost::asio::make_strand(io)),
          _endpoint(boost::asio::ip::make_address("127.0.0.1"), (unsigned short)port), _next(std::move(next)),
          _done(std::move(done)) {}

    void Start() { Connect(); }
    std::vector<double> Latencies; // seconds, one a request answered
    bool Failed = false;           // could not connect at all

private:
    boost::beast::tcp_stream _stream;
    boost::asio::ip::tcp::endpoint _endpoint;
    Next _next;
    Done _done;
    boost::beast::flat_buffer _buffer;
    http::request<http::string_body> _request;
    http::response<http::string_body> _response;
    Clock::time_point _sent{};
    int _reconnects = 0;
    bool _connected = false;

    void Connect() {
        _stream.expires_after(std::chrono::seconds(10));
        _stream.async_connect(_endpoint, [self = shared_from_this()](boost::beast::error_code ec) {
            if (ec) {
                if (!self->_connected) self->Failed = true;
                else self->_done(*self, -1, {}, 0); // lost and not made again: this connection ends
                return;
            }
            self->_connected = true;
            self->Send();
        });
    }

    void Broken() {
        _done(*this, -1, {}, 0);
        boost::beast::error_code ignored;
        _stream.socket().close(ignored);
        _buffer.clear();
        if (++_reconnects <= MaxReconnects) Connect();
    }

    void Send() {
        _request = {};
        if (!_next(_request)) {
            boost::beast::error_code ignored;
            _stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
            return;
        }
        _request.version(11);
        _request.set(http::field::host, "127.0.0.1");
        _request.keep_alive(true);
        _request.prepare_payload();
        _sent = Clock::now();
        _stream.expires_after(std::chrono::seconds(10));
        http::async_write(_stream, _request, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
            if (ec) return self->Broken();
            self->_response = {};
            http::async_read(self->_stream, self->_buffer, self->_response,
                             [self](boost::beast::error_code ec, size_t) {
                                 if (ec) return self->Broken();
                                 const double took = std::chrono::duration<double>(Clock::now() - self->_sent).count();
                                 self->Latencies.push_back(took);
                                 self->_done(*self, int(self->_response.result_int()), self->_response.body(), took);
                                 if (!self->_response.keep_alive()) {
                                     boost::beast::error_code ignored;
                                     self->_stream.socket().close(ignored);
                                     self->Connect();
                                     return;
                                 }
                                 self->Send();
                             });
        });
    }
};

struct ClientsRun {
    std::vector<double> Latencies; // seconds, every answered request's
    int Unconnected = 0;           // clients that never connected
};

// Runs `connections` clients on `threads` threads until every one has stopped. The clients
// go before their io_context does (their sockets belong to it).
ClientsRun RunClients(const Args& a, const Client::Next& next, const Client::Done& done) {
    boost::asio::io_context io(a.Threads);
    std::vector<std::shared_ptr<Client>> clients;
    for (int c = 0; c < a.Connections; ++c) {
        clients.push_back(std::make_shared<Client>(io, a.Port, next, done));
        clients.back()->Start();
    }
    std::vector<std::thread> threads;
    for (int t = 1; t < a.Threads; ++t) threads.emplace_back([&io] { io.run(); });
    io.run();
    for (auto& t : threads) t.join();
    ClientsRun out;
    for (const auto& c : clients) {
        out.Latencies.insert(out.Latencies.end(), c->Latencies.begin(), c->Latencies.end());
        if (c->Failed) ++out.Unconnected;
    }
    clients.clear();
    return out;
}

// One request on a connection of its own, waited for: the setting up and checking around
// a measurement (signing the load's player in, fetching the runs it sent).
int Blocking(int port, http::verb verb, const std::string& target, const std::string& body, const std::string& token,
             std::string* reply) {
    try {
        boost::asio::io_context io;
        boost::beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(10));
        stream.connect(
            boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), (unsigned short)port));
        http::request<http::string_body> req(verb, target, 11);
        req.set(http::field::host, "127.0.0.1");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        if (!body.empty()) req.body() = body;
        req.prepare_payload();
        http::write(stream, req);
        boost::beast::flat_buffer buf;
        http::response<http::string_body> res;
        http::read(stream, buf, res);
        if (reply) *reply = res.body();
        return int(res.result_int());
    } catch (...) {
        return -1;
    }
}

int Read(const Args& a) {
    std::atomic<int64_t> ok{0}, failed{0}, sent{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(a.Seconds);
    const std::string top = "/v1/boards/" + a.Board + "/top?n=10";
    const std::string around = "/v1/boards/" + a.Board + "/around/";
    ClientsRun run = RunClients(
        a,
        [&](http::request<http::string_body>& req) {
            if (Clock::now() >= deadline) return false;
            const int64_t i = sent++;
            // Top 10 and the players around a player, in turn.
            thread_local std::mt19937 rng{std::random_device{}()};
            req.method(http::verb::get);
            req.target(i % 2 ? top : around + std::to_string(1 + rng() % uint32_t(a.Players)) + "?n=5");
            return true;
        },
        [&](Client&, int status, const std::string&, double) { (status == 200 ? ok : failed)++; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double>& latencies = run.Latencies;
    failed += run.Unconnected;
    std::printf("read: %lld ok, %lld failed in %.2f s: %.0f requests/s; p50 %.2f ms, p99 %.2f ms (%d connections, %d "
                "client threads)\n",
                (long long)ok.load(), (long long)failed.load(), seconds, double(ok) / seconds,
                1000 * Percentile(latencies, 0.5), 1000 * Percentile(latencies, 0.99), a.Connections, a.Threads);
    return failed > ok / 100 ? 1 : 0;
}

int Submit(const Args& a) {
    const std::vector<uint8_t> bytes = ReadFile(a.Replay);
    auto replay = bw::DecodeReplay(bytes);
    if (!replay) return std::fprintf(stderr, "submit: %s\n", replay.GetError().Message.c_str()), 1;
    std::string reply;
    if (Blocking(a.Port, http::verb::post, "/v1/players", R"({"name":"Load"})", {}, &reply) != 201)
        return std::fprintf(stderr, "submit: cannot register: %s\n", reply.c_str()), 1;
    const std::string token = nlohmann::json::parse(reply).value("token", "");
    const std::string body =
        nlohmann::json{{"board", replay->Board}, {"score", replay->Score}, {"replay", bw::server::Base64Encode(bytes)}}
            .dump();
    std::atomic<int> next{0}, acknowledged{0}, busy{0}, failed{0};
    std::mutex m;
    std::vector<int64_t> ids;
    const auto start = Clock::now();
    RunClients(
        a,
        [&](http::request<http::string_body>& req) {
            if (next++ >= a.Count) return false;
            req.method(http::verb::post);
            req.target("/v1/runs");
            req.set(http::field::authorization, "Bearer " + token);
            req.body() = body;
            return true;
        },
        [&](Client&, int status, const std::string& answer, double) {
            if (status == 202) {
                ++acknowledged;
                const int64_t id = nlohmann::json::parse(answer, nullptr, false).value("id", int64_t(0));
                std::lock_guard lock(m);
                ids.push_back(id);
            } else {
                (status == 503 ? busy : failed)++;
            }
        });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int missing = 0;
    for (int64_t id : ids)
        if (Blocking(a.Port, http::verb::get, "/v1/runs/" + std::to_string(id), {}, {}, nullptr) != 200) ++missing;
    std::printf(
        "submit: %d acknowledged, %d busy (503), %d failed in %.2f s: %.0f acknowledged/s; %d acknowledged runs missing\n",
        acknowledged.load(), busy.load(), failed.load(), seconds, acknowledged / seconds, missing);
    return missing ? 1 : 0;
}

// Plays the replay a.Times times, as a verification worker does (decoded content kept on the
// shelf, no sound mixed) and, with --fresh 1, as a fresh process would (everything decoded
// again, the sound mixed); the two must end in the same state.
int Verify(const Args& a) {
    bw::Log::SetEcho(false);
    auto replay = bw::LoadReplay(a.Replay);
    if (!replay) return std::fprintf(stderr, "verify: %s\n", replay.GetError().Message.c_str()), 1;
    auto version = bw::ContentVersion(a.Assets);
    if (!version) return std::fprintf(stderr, "verify: %s\n", version.GetError().Message.c_str()), 1;
    std::optional<uint64_t> hash;
    for (bool worker : {true, false}) {
        if (!worker && !a.Fresh) break;
        bw::AssetShelf::SetEnabled(worker);
        double total = 0;
        size_t frames = 0;
        for (int i = 0; i < a.Times; ++i) {
            auto t0 = Clock::now();
            auto out = bw::app::PlayReplay(
                replay.Value(), {.Assets = a.Assets, .ContentVersion = version.Value(), .MixSound = !worker});
            total += std::chrono::duration<double>(Clock::now() - t0).count();
            if (!out) return std::fprintf(stderr, "verify: %s\n", out.GetError().Message.c_str()), 1;
            if (hash && *hash != out->StateHash)
                return std::fprintf(stderr, "verify: the replay ended in another state\n"), 1;
            hash = out->StateHash;
            frames += out->Frames;
        }
        std::printf(
            "verify (%s): %zu frames in %.3f s: %.0f simulated frames/s on one core (%.4f s a replay of %zu frames)\n",
            worker ? "as a worker, content kept" : "fresh, content decoded each time", frames, total,
            double(frames) / total, total / a.Times, replay->Frames.size());
    }
    bw::AssetShelf::SetEnabled(false);
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 for a mode that failed, 2 for a missing or unknown mode.
int main(int argc, char** argv) {
    Args a = Parse(argc, argv);
    if (a.Mode == "seed") return Seed(a);
    if (a.Mode == "read") return Read(a);
    if (a.Mode == "submit") return Submit(a);
    if (a.Mode == "verify") return Verify(a);
    std::fprintf(stderr, "usage: bw_server_load seed|read|submit|verify [--port P] [--redis H:P | --db FILE] ...\n");
    return 2;
}
