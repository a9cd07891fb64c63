/*
 * Sends requests to a games server from one worker thread and hands the results back on the thread
 * that calls Pump. Each public request wraps its work in a closure and queues it with Post; Work
 * runs it, blocking on the transport, and gets back a second closure that holds the parsed result
 * and the caller's callback. ClassifyAnswer sorts a reply by its HTTP status, and a successful
 * reply whose JSON lacks the expected fields is turned into Garbled. _jobs, _done and _stopping
 * are shared under _mutex.
 */
#include "platform/services/OnlineGames.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

namespace bw {
namespace {

using Json = nlohmann::json;

constexpr int AroundNeighbours = 2;
constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit characters, with '=' for missing
// bytes. The single byte 0x4D gives n = 0x4D0000, hence indices 19 and 16 and the text "TQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
        out += Base64Chars[n >> 18 & 63];
        out += Base64Chars[n >> 12 & 63];
        out += i + 1 < bytes.size() ? Base64Chars[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? Base64Chars[n & 63] : '=';
    }
    return out;
}

// Board ids and names go into paths: only the characters a board id may hold pass unescaped.
std::string PathSegment(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be invalid for isalnum and would index
    // outside hex. '/' (0x2F) becomes "%2F", so an id cannot add a path level.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Reads one board entry; false when the server sent something else.
bool ReadEntry(const Json& j, BoardView::Entry& e) {
    // Each contains comes before its [] because indexing a const Json with a missing key is
    // undefined. Rank, name and score are required.
    if (!j.is_object() || !j.contains("rank") || !j["rank"].is_number_integer() || !j.contains("name") ||
        !j["name"].is_string() || !j.contains("score") || !j["score"].is_number_integer())
        return false;
    e.Rank = int(j["rank"].get<int64_t>());
    e.Name = j["name"].get<std::string>();
    e.Score = j["score"].get<int64_t>();
    // Run and player are optional: when absent or of another type, the entry keeps its default.
    if (j.contains("run") && j["run"].is_number_integer()) e.Run = j["run"].get<int64_t>();
    if (j.contains("player") && j["player"].is_number_integer()) e.Player = j["player"].get<int64_t>();
    return true;
}

// One bad entry fails the whole list. out may then already hold the entries before it, so callers
// must go by the return value.
bool ReadEntries(const std::string& body, std::vector<BoardView::Entry>& out) {
    // With exceptions switched off, bad JSON yields a discarded value, which the next line tests.
    const Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return false;
    for (const Json& item : j["entries"]) {
        BoardView::Entry e;
        if (!ReadEntry(item, e)) return false;
        out.push_back(std::move(e));
    }
    return true;
}

// An answer whose body is not what the server sends: the server (or a proxy before it) is not right now.
OnlineGames::Answer Garbled(const HttpResponse& r) {
    return {.Kind = OnlineGames::Outcome::Offline, .Status = r.Status, .Reason = "unexpected_reply"};
}

} // namespace

// Timeouts (408), rate limits (429) and server errors count as Offline, like no answer at all; any
// other status outside 2xx except 401 is Refused. A 503 with an HTML body gives Offline with the
// reason "http_503", and a 403 gives Refused with the server's own error code if it sent one.
OnlineGames::Answer ClassifyAnswer(const HttpResponse& r) {
    OnlineGames::Answer a{.Status = r.Status, .RetryAfter = r.RetryAfter};
    if (r.Status == 0) {
        a.Kind = OnlineGames::Outcome::Offline;
        a.Reason = r.Error.empty() ? "no answer" : r.Error;
        return a;
    }
    if (r.Status >= 200 && r.Status < 300) {
        a.Kind = OnlineGames::Outcome::Ok;
        return a;
    }
    const Json j = Json::parse(r.Body, nullptr, false);
    if (!j.is_discarded() && j.is_object() && j.contains("error") && j["error"].is_object() &&
        j["error"].contains("code") && j["error"]["code"].is_string())
        a.Reason = j["error"]["code"].get<std::string>();
    else
        a.Reason = "http_" + std::to_string(r.Status);
    if (r.Status == 401) a.Kind = OnlineGames::Outcome::Unauthorized;
    else if (r.Status == 429 || r.Status == 408 || r.Status >= 500) a.Kind = OnlineGames::Outcome::Offline;
    else a.Kind = OnlineGames::Outcome::Refused;
    return a;
}

// Trailing slashes are removed because the paths given to Send begin with one.
OnlineGames::OnlineGames(OnlineGamesDef def)
    : _server(std::move(def.Server)), _timeout(def.TimeoutSeconds), _transport(std::move(def.Transport)) {
    while (!_server.empty() && _server.back() == '/') _server.pop_back();
    // rfind with position 0 is a prefix test, and it is case-sensitive. A server that fails it
    // does not stop construction; Send then answers each request with status 0.
    _validServer = _server.rfind("http://", 0) == 0 || _server.rfind("https://", 0) == 0;
    if (!_validServer) Log::Warning("Games service: the server \"" + _server + "\" is not an http:// or https:// URL");
    if (!_transport) _transport = MakeCurlTransport();
    // Started last, since Work uses the transport and the server address set above.
    _worker = std::thread([this] { Work(); });
}

// Requests still queued are discarded and undelivered callbacks never run.
OnlineGames::~OnlineGames() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    // join waits for the job in progress, which may be inside a network call, so Abort comes
    // first.
    if (_transport) _transport->Abort();
    _worker.join();
}

// _pending counts a request from here until Pump collects its result, so it covers queued, running
// and finished ones. Post and Pump change it without the lock, so both belong on the same thread.
void OnlineGames::Post(std::function<std::function<void()>(HttpTransport&)> run) {
    ++_pending;
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(Job{std::move(run)});
    }
    _wake.notify_one();
}

void OnlineGames::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs without the lock, so Post and Pump do not wait for the network.
        std::function<void()> deliver = job.Run(*_transport);
        std::lock_guard lock(_mutex);
        // A result that arrives during shutdown is dropped.
        if (_stopping) return;
        _done.push_back(std::move(deliver));
    }
}

void OnlineGames::Pump() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(_mutex);
        // Callbacks run after the lock is released, so they may start new requests; the results of
        // those come in a later Pump.
        ready.swap(_done);
    }
    // Lowered before the callbacks run, so they see a count without their own batch. The min keeps
    // the unsigned count from wrapping below zero.
    _pending -= std::min(_pending, ready.size());
    for (std::function<void()>& deliver : ready) deliver();
}

HttpResponse OnlineGames::Send(HttpTransport& transport, std::string method, const std::string& path, std::string body,
                               const std::string& token) {
    // Status 0 is what ClassifyAnswer reads as Offline, so a bad address reaches the caller like a
    // lost connection.
    if (!_validServer) return {.Status = 0, .Error = "the server is not an http:// or https:// URL"};
    HttpRequest request{.Method = std::move(method), .Url = _server + path, .Body = std::move(body),
                        .TimeoutSeconds = _timeout};
    request.Headers.emplace_back("Accept", "application/json");
    // The GET requests pass an empty body and so carry no content type.
    if (!request.Body.empty()) request.Headers.emplace_back("Content-Type", "application/json");
    if (!token.empty()) request.Headers.emplace_back("Authorization", "Bearer " + token);
    return transport.Send(request);
}

// The account stays empty unless the reply holds id, name and token, all of the right type.
void OnlineGames::Register(std::string name, std::function<void(Answer, Account)> done) {
    Post([this, name = std::move(name), done = std::move(done)](HttpTransport& t) -> std::function<void()> {
        const HttpResponse r = Send(t, "POST", "/v1/players", Json{{"name", name}}.dump(), "");
        Answer a = ClassifyAnswer(r);
        Account account;
        if (a.Kind == Outcome::Ok) {
            const Json j = Json::parse(r.Body, nullptr, false);
            if (j.is_discarded() || !j.is_object() || !j.contains("id") || !j["id"].is_number_integer() ||
                !j.contains("token") || !j["token"].is_string() || !j.contains("name") || !j["name"].is_string())
                a = Garbled(r);
            else
                account = {.Id = j["id"].get<int64_t>(), .Name = j["name"].get<std::string>(),
                           .Token = j["token"].get<std::string>()};
        }
        // The closure owns copies of everything it needs, because the job that made it is gone by
        // the time Pump runs it.
        return [done, a, account] { done(a, account); };
    });
}

void OnlineGames::Submit(std::string token, std::string board, int64_t score, std::vector<uint8_t> replay,
                         std::function<void(Answer, int64_t)> done) {
    Post([this, token = std::move(token), board = std::move(board), score, replay = std::move(replay),
          done = std::move(done)](HttpTransport& t) -> std::function<void()> {
        // The list of key and value pairs becomes a JSON object. The replay goes in as Base64
        // because JSON strings cannot hold arbitrary bytes.
        const Json body{{"board", board}, {"score", score}, {"replay", Base64(replay)}};
        const HttpResponse r = Send(t, "POST", "/v1/runs", body.dump(), token);
        Answer a = ClassifyAnswer(r);
        // Stays 0 unless the server accepted the run and returned an integer id.
        int64_t run = 0;
        if (a.Kind == Outcome::Ok) {
            const Json j = Json::parse(r.Body, nullptr, false);
            if (j.is_discarded() || !j.is_object() || !j.contains("id") || !j["id"].is_number_integer()) a = Garbled(r);
            else run = j["id"].get<int64_t>();
        }
        return [done, a, run] { done(a, run); };
    });
}

// Makes up to two requests in one job, so the caller gets a single callback. The second is sent
// only when the first succeeded and player is positive.
void OnlineGames::FetchBoard(std::string board, int64_t player, std::function<void(Answer, BoardView)> done) {
    Post([this, board = std::move(board), player, done = std::move(done)](HttpTransport& t) -> std::function<void()> {
        BoardView view{.Board = board};
        const HttpResponse top = Send(t, "GET", "/v1/boards/" + PathSegment(board) + "/top?n=10", "", "");
        Answer a = ClassifyAnswer(top);
        if (a.Kind == Outcome::Ok && !ReadEntries(top.Body, view.Top)) a = Garbled(top);
        if (a.Kind == Outcome::Ok && player > 0) {
            const HttpResponse around =
                Send(t, "GET",
                     "/v1/boards/" + PathSegment(board) + "/around/" + std::to_string(player) +
                         "?n=" + std::to_string(AroundNeighbours),
                     "", "");
            // 404: the player has no score on this board yet, which is no failure.
            if (around.Status != 404) {
                // Kept apart from a so that only a failure replaces the first answer. The view
                // then still holds the top entries already read.
                Answer b = ClassifyAnswer(around);
                if (b.Kind == Outcome::Ok && !ReadEntries(around.Body, view.Around)) b = Garbled(around);
                if (b.Kind != Outcome::Ok) a = b;
            }
            // Picks the player's own row out of the neighbours. After a 404 the list is empty, and
            // best score and rank keep their defaults.
            for (const BoardView::Entry& e : view.Around)
                if (e.Player == player) {
                    view.PlayerBest = e.Score;
                    view.PlayerRank = e.Rank;
                }
        }
        return [done, a, view] { done(a, view); };
    });
}

void OnlineGames::FetchReplay(int64_t run, std::function<void(Answer, std::vector<uint8_t>)> done) {
    Post([this, run, done = std::move(done)](HttpTransport& t) -> std::function<void()> {
        const HttpResponse r = Send(t, "GET", "/v1/runs/" + std::to_string(run) + "/replay", "", "");
        const Answer a = ClassifyAnswer(r);
        std::vector<uint8_t> bytes;
        // The body is the raw replay, not JSON, so it is not checked here. On failure it would be
        // an error text, so bytes stays empty.
        if (a.Kind == Outcome::Ok) bytes.assign(r.Body.begin(), r.Body.end());
        return [done, a, bytes = std::move(bytes)] { done(a, bytes); };
    });
}

} // namespace bw
