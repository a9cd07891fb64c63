/*
 * Turns calls for accounts, score submissions, boards and replays into HTTP requests to one
 * server, and turns the responses into typed answers for the caller's callback. Each public
 * request raises the pending count and goes through Send, which hands it to the transport or, when
 * the server URL is unusable, queues a local failure. Nothing reaches a callback until Pump runs;
 * the response is then classified by status, its body checked where JSON is expected, the count
 * lowered and the callback called. Payloads mean something only when the answer's Kind is Ok.
 */
#include "platform/services/OnlineGames.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace bw {
namespace {

using Json = nlohmann::json;

constexpr int AroundNeighbours = 2;
constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four 6-bit characters. Missing bytes count as
// zero and their characters become '='. The single byte 0xFF gives n = 0xFF0000, so indices 63 and
// 48, then padding: "/w==". Empty input gives an empty string.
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
    // The unsigned type matters: a byte from 0x80 up would be negative as a signed char, which
    // isalnum does not accept and which would index outside hex. A space, 0x20, becomes "%20".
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
    // Presence is tested before each lookup because operator[] on a const object requires the key
    // to exist, and the type before each get, which throws on a mismatch.
    if (!j.is_object() || !j.contains("rank") || !j["rank"].is_number_integer() || !j.contains("name") ||
        !j["name"].is_string() || !j.contains("score") || !j["score"].is_number_integer())
        return false;
    e.Rank = int(j["rank"].get<int64_t>());
    e.Name = j["name"].get<std::string>();
    e.Score = j["score"].get<int64_t>();
    // Run and player are optional: when absent or not integers, the entry keeps its defaults and
    // is still accepted.
    if (j.contains("run") && j["run"].is_number_integer()) e.Run = j["run"].get<int64_t>();
    if (j.contains("player") && j["player"].is_number_integer()) e.Player = j["player"].get<int64_t>();
    return true;
}

// One bad entry rejects the whole list, but the entries read before it stay in `out`, so callers
// must go by the result and not by what the vector holds.
bool ReadEntries(const std::string& body, std::vector<BoardView::Entry>& out) {
    // The false argument turns off exceptions: malformed text yields a discarded value, tested on
    // the next line.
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

// Status decides Kind; the body only supplies Reason. A 503 with an HTML body becomes Offline with
// "http_503", while a 404 whose JSON holds error.code becomes Refused with that code.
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
    else a.Reason = "http_" + std::to_string(r.Status);
    if (r.Status == 401) a.Kind = OnlineGames::Outcome::Unauthorized;
    else if (r.Status == 429 || r.Status == 408 || r.Status >= 500) a.Kind = OnlineGames::Outcome::Offline;
    else a.Kind = OnlineGames::Outcome::Refused;
    return a;
}

OnlineGames::OnlineGames(OnlineGamesDef def)
    : _server(std::move(def.Server)), _timeout(def.TimeoutSeconds), _transport(std::move(def.Async)) {
    while (!_server.empty() && _server.back() == '/') _server.pop_back();
    _validServer = _server.rfind("http://", 0) == 0 || _server.rfind("https://", 0) == 0;
    if (!_validServer) Log::Warning("Games service: the server \"" + _server + "\" is not an http:// or https:// URL");
    // A ready-made async transport wins over a blocking one, which is wrapped in a worker; with
    // neither, the platform default is used.
    if (!_transport)
        _transport = def.Transport ? MakeWorkerTransport(std::move(def.Transport)) : MakeDefaultTransport();
}

OnlineGames::~OnlineGames() {
    // The transport goes first: the answers it still holds point back here.
    _transport.reset();
}

void OnlineGames::Pump() {
    std::vector<std::function<void()>> refused;
    // Swapped out first because a callback may make a new request, and Send would then append to
    // the vector being walked. Such additions wait for the next Pump.
    refused.swap(_refused);
    for (std::function<void()>& deliver : refused) deliver();
    _transport->Poll();
}

void OnlineGames::Send(std::string method, const std::string& path, std::string body, const std::string& token,
                       std::function<void(HttpResponse)> done) {
    if (!_validServer) {
        _refused.push_back(
            [done = std::move(done)] { done({.Status = 0, .Error = "the server is not an http:// or https:// URL"}); });
        return;
    }
    HttpRequest request{
        .Method = std::move(method), .Url = _server + path, .Body = std::move(body), .TimeoutSeconds = _timeout};
    request.Headers.emplace_back("Accept", "application/json");
    if (!request.Body.empty()) request.Headers.emplace_back("Content-Type", "application/json");
    // An empty token means an anonymous request, as for registration and the reads.
    if (!token.empty()) request.Headers.emplace_back("Authorization", "Bearer " + token);
    _transport->Start(std::move(request), std::move(done));
}

void OnlineGames::Register(std::string name, std::function<void(Answer, Account)> done) {
    ++_pending;
    Send("POST", "/v1/players", Json{{"name", name}}.dump(), "", [this, done = std::move(done)](HttpResponse r) {
        Answer a = ClassifyAnswer(r);
        Account account;
        if (a.Kind == Outcome::Ok) {
            const Json j = Json::parse(r.Body, nullptr, false);
            if (j.is_discarded() || !j.is_object() || !j.contains("id") || !j["id"].is_number_integer() ||
                !j.contains("token") || !j["token"].is_string() || !j.contains("name") || !j["name"].is_string())
                a = Garbled(r);
            else
                account = {.Id = j["id"].get<int64_t>(),
                           .Name = j["name"].get<std::string>(),
                           .Token = j["token"].get<std::string>()};
        }
        // Lowered before the callback, so Pending() seen from inside it no longer counts this
        // request.
        --_pending;
        done(a, account);
    });
}

void OnlineGames::Submit(std::string token, std::string board, int64_t score, std::vector<uint8_t> replay,
                         std::function<void(Answer, int64_t)> done) {
    ++_pending;
    // The replay is binary and JSON strings must be valid UTF-8, hence Base64.
    const Json body{{"board", board}, {"score", score}, {"replay", Base64(replay)}};
    Send("POST", "/v1/runs", body.dump(), token, [this, done = std::move(done)](HttpResponse r) {
        Answer a = ClassifyAnswer(r);
        int64_t run = 0;
        if (a.Kind == Outcome::Ok) {
            const Json j = Json::parse(r.Body, nullptr, false);
            if (j.is_discarded() || !j.is_object() || !j.contains("id") || !j["id"].is_number_integer()) a = Garbled(r);
            else run = j["id"].get<int64_t>();
        }
        --_pending;
        done(a, run);
    });
}

void OnlineGames::FetchBoard(std::string board, int64_t player, std::function<void(Answer, BoardView)> done) {
    ++_pending;
    // The top and the player's neighbours are asked for together (one round trip, not two);
    // the board is delivered once both have answered.
    struct Read {
        BoardView View;
        // Empty means not answered yet, which differs from an answer that failed with status 0.
        std::optional<HttpResponse> Top{}, Around{};
        bool WantsAround = false;
        std::function<void(Answer, BoardView)> Done{};
    };
    auto read =
        std::make_shared<Read>(Read{.View = {.Board = board}, .WantsAround = player > 0, .Done = std::move(done)});
    // Runs after each response, in whichever order they come; only the one that completes the set
    // gets past the first check, so Done is called once. The callbacks share ownership of `read`,
    // which keeps it alive after FetchBoard returns.
    auto finish = [this, read, player] {
        if (!read->Top || (read->WantsAround && !read->Around)) return;
        Answer a = ClassifyAnswer(*read->Top);
        if (a.Kind == Outcome::Ok && !ReadEntries(read->Top->Body, read->View.Top)) a = Garbled(*read->Top);
        // 404: the player has no score on this board yet, which is no failure.
        if (a.Kind == Outcome::Ok && read->WantsAround && read->Around->Status != 404) {
            Answer b = ClassifyAnswer(*read->Around);
            if (b.Kind == Outcome::Ok && !ReadEntries(read->Around->Body, read->View.Around))
                b = Garbled(*read->Around);
            // A failed top is reported as it stands; a failure around the player replaces an
            // otherwise good result.
            if (b.Kind != Outcome::Ok) a = b;
        }
        if (a.Kind == Outcome::Ok)
            for (const BoardView::Entry& e : read->View.Around)
                if (e.Player == player) {
                    read->View.PlayerBest = e.Score;
                    read->View.PlayerRank = e.Rank;
                }
        // Both requests count as one pending operation, so this happens once per board.
        --_pending;
        read->Done(a, std::move(read->View));
    };
    const std::string segment = PathSegment(board);
    Send("GET", "/v1/boards/" + segment + "/top?n=10", "", "", [read, finish](HttpResponse r) {
        read->Top = std::move(r);
        finish();
    });
    if (read->WantsAround)
        Send("GET",
             "/v1/boards/" + segment + "/around/" + std::to_string(player) + "?n=" + std::to_string(AroundNeighbours),
             "", "", [read, finish](HttpResponse r) {
                 read->Around = std::move(r);
                 finish();
             });
}

void OnlineGames::FetchReplay(int64_t run, std::function<void(Answer, std::vector<uint8_t>)> done) {
    ++_pending;
    Send("GET", "/v1/runs/" + std::to_string(run) + "/replay", "", "", [this, done = std::move(done)](HttpResponse r) {
        const Answer a = ClassifyAnswer(r);
        std::vector<uint8_t> bytes;
        // The body is the raw replay, not JSON, so it is copied unchecked; an empty 2xx body gives
        // Ok with no bytes.
        if (a.Kind == Outcome::Ok) bytes.assign(r.Body.begin(), r.Body.end());
        --_pending;
        done(a, std::move(bytes));
    });
}

} // namespace bw
