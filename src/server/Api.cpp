/*
 * Answers the leaderboard's HTTP requests and settles submitted runs. Handle passes a request to
 * Route, which limits each address and picks one handler to query the store and build the reply.
 * Submit checks a run, reserves a place with the verifier, stores the run as pending and queues
 * it; OnVerdict later compares the replayed result with the claim and records the outcome.
 * ResumePending queues the runs still pending in the store. A failing store becomes a 503 through
 * StoreDown, which keeps it apart from a 404.
 */
#include "server/Api.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/replay/Replay.h"
#include "platform/services/PlayerName.h"
#include "server/Crypto.h"
#include "server/Log.h"

namespace bw::server {
namespace {

using Json = nlohmann::json;

// By default dump throws on invalid UTF-8; the replace handler writes U+FFFD for the bad bytes, so
// an odd string cannot turn a reply into a 500.
HttpResponse JsonReply(int status, const Json& body) {
    return {.Status = status, .Body = body.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

HttpResponse Fault(int status, const std::string& code, const std::string& message, int retryAfter = 0) {
    HttpResponse r = JsonReply(status, Json{{"error", {{"code", code}, {"message", message}}}});
    r.RetryAfter = retryAfter;
    return r;
}

HttpResponse StoreDown(const Error& e) {
    LogLine("error", "store: " + e.Message);
    return Fault(503, "unavailable", "the leaderboards are not available just now", 1);
}

// Board ids: letters, digits, '_' and '-', 1 to 64 of them; a '.' names a weekly board.
bool ValidBoard(std::string_view board, bool allowWeek) {
    // With allowWeek, "arena.2026w52" passes with its one dot, while "a.b.c" has two and ".arena"
    // starts with one, so both fail. Without it a dot fails the character test, which keeps Submit
    // from taking a weekly board directly.
    if (board.empty() || board.size() > 80) return false;
    size_t dots = 0;
    for (char c : board) {
        if (c == '.' && allowWeek) {
            ++dots;
            continue;
        }
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    return dots <= 1 && board.front() != '.' && board.back() != '.';
}

std::optional<int64_t> ParseInt(std::string_view text) {
    int64_t v = 0;
    // from_chars takes no leading space or '+' and reports overflow. It stops at the first
    // character that does not fit, so "12x" leaves p short of the end and is refused; "-5" parses,
    // and callers check the range.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

// The value of name in a query string ("n=10&x=1"), or nullopt.
std::optional<std::string> QueryValue(const std::string& query, const std::string& name) {
    size_t at = 0;
    // The first match wins and nothing is percent-decoded. "n=" gives an empty string, not
    // nullopt, so Top and Around answer it with 400 instead of using their default.
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        std::string_view pair(query.data() + at, end - at);
        if (pair.substr(0, name.size() + 1) == name + "=") return std::string(pair.substr(name.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
}

Json EntriesJson(const std::vector<BoardEntry>& entries) {
    Json list = Json::array();
    for (const BoardEntry& e : entries)
        list.push_back(
            {{"rank", e.Rank}, {"player", e.PlayerId}, {"name", e.Name}, {"score", e.Score}, {"run", e.Run}});
    return list;
}

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    // Starts past the leading '/'. "/v1/runs/7" gives v1, runs and 7; a trailing slash adds an
    // empty part, so a POST to "/v1/runs/" is not a submission.
    size_t at = 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The store, the verifier and the metrics are held by reference and must outlive this object.
Api::Api(ApiDef def, BoardStore& store, Verifier& verifier, Metrics& metrics)
    : _def(def), _store(store), _verifier(verifier), _metrics(metrics), _byAddress(def.AddressRate, def.AddressBurst),
      _byToken(def.TokenRate, def.TokenBurst) {}

std::string Api::WeeklyBoard(const std::string& board, int64_t unixSeconds) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char week[16];
    // %G is the year the ISO week belongs to, not the calendar year: 1 January 2027 falls in the
    // last week of 2026, so "arena" becomes "arena.2026w53". %Y would split that week over two
    // boards.
    std::strftime(week, sizeof week, "%Gw%V", &tm);
    return board + "." + week;
}

HttpResponse Api::Handle(const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    // Route sets this by reference before it calls a handler, so a request that throws still
    // counts under its own route. The labels are fixed words, not raw paths, which bounds the
    // number of metric series.
    std::string route = "other";
    HttpResponse r;
    try {
        r = Route(request, route);
    } catch (const std::exception& e) {
        LogLine("error", std::string("request failed: ") + e.what(), {{"route", route}});
        r = Fault(500, "internal", "the server could not answer this request");
    }
    _metrics.Request(route, r.Status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return r;
}

HttpResponse Api::Route(const HttpRequest& req, std::string& route) {
    std::string path = req.Target, query;
    if (size_t q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        path.resize(q);
    }
    // Health and metrics come before the address limiter, so frequent polling from one host is not
    // turned away.
    if (path == "/healthz") {
        route = "healthz";
        if (!_store.Healthy()) return Fault(503, "unavailable", "the store does not answer", 1);
        return JsonReply(200, {{"status", "ok"}, {"queue", _verifier.Depth()}});
    }
    if (path == "/metrics") {
        route = "metrics";
        return {.Status = 200, .ContentType = "text/plain; version=0.0.4", .Body = _metrics.Text(_verifier.Depth())};
    }
    // Take gives 0 to let the request through, otherwise the wait for Retry-After. Unknown paths
    // use up the allowance too, as this precedes the matching.
    if (int wait = _byAddress.Take(req.Address)) {
        route = "limited";
        return Fault(429, "rate_limited", "too many requests from this address", wait);
    }
    const std::vector<std::string> p = SplitPath(path);
    auto is = [&](const char* method, std::initializer_list<const char*> shape) {
        if (req.Method != method || p.size() != shape.size()) return false;
        size_t i = 0;
        for (const char* s : shape) {
            if (*s != '*' && p[i] != s) return false;
            ++i;
        }
        return true;
    };
    if (p.empty() || p[0] != "v1") return Fault(404, "not_found", "no such resource (the API lives under /v1)");
    // The comma sets the label first and then returns the handler's reply; the other way round, a
    // handler that throws would count as "other".
    if (is("POST", {"v1", "players"})) return route = "register", Register(req);
    if (is("GET", {"v1", "players", "me"})) return route = "me", Me(req);
    if (is("POST", {"v1", "runs"})) return route = "submit", Submit(req);
    if (is("GET", {"v1", "runs", "*"}) || is("GET", {"v1", "runs", "*", "replay"})) {
        route = p.size() == 4 ? "replay" : "run";
        auto id = ParseInt(p[2]);
        if (!id || *id <= 0) return Fault(404, "not_found", "no such run");
        return p.size() == 4 ? ReplayOf(*id) : RunStatusOf(*id);
    }
    if (p.size() >= 4 && req.Method == "GET" && p[1] == "boards") {
        const std::string& board = p[2];
        if (!ValidBoard(board, true)) return Fault(404, "not_found", "no such board");
        if (p.size() == 4 && p[3] == "top") return route = "top", Top(board, query);
        if (p.size() == 5 && (p[3] == "around" || p[3] == "players")) {
            auto player = ParseInt(p[4]);
            if (!player || *player <= 0) return Fault(404, "not_found", "no such player");
            if (p[3] == "around") return route = "around", Around(board, *player, query);
            return route = "best", BestOf(board, *player);
        }
    }
    return Fault(404, "not_found", "no such resource");
}

// Callers must keep three outcomes apart: an error means the store failed (503), an empty optional
// means no valid token (401), a value is the player. A wrong scheme or token length is turned down
// without asking the store.
Result<std::optional<Player>> Api::Authenticate(const HttpRequest& req) {
    constexpr std::string_view scheme = "Bearer ";
    if (req.Authorization.size() <= scheme.size() || req.Authorization.compare(0, scheme.size(), scheme) != 0)
        return std::optional<Player>();
    std::string token = req.Authorization.substr(scheme.size());
    if (token.size() != 64) return std::optional<Player>();
    return _store.PlayerByTokenHash(Sha256Hex(token));
}

HttpResponse Api::Register(const HttpRequest& req) {
    // With exceptions off, bad JSON comes back as a discarded value and gets a 400; a throw would
    // end in Handle as a 500.
    Json body = Json::parse(req.Body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("name") || !body["name"].is_string())
        return Fault(400, "bad_request", "expected {\"name\": \"...\"}");
    std::string reason;
    std::optional<std::string> name = ValidatePlayerName(body["name"].get<std::string>(), &reason);
    if (!name) return Fault(422, "invalid_name", reason);
    std::string token = NewToken();
    if (token.empty()) return Fault(503, "unavailable", "no secret could be made just now", 1);
    auto player = _store.AddPlayer(*name, Sha256Hex(token));
    if (!player) return StoreDown(player.GetError());
    LogLine("info", "player registered", {{"player", player->Id}});
    return JsonReply(201, {{"id", player->Id}, {"name", player->Name}, {"token", token}});
}

HttpResponse Api::Me(const HttpRequest& req) {
    auto player = Authenticate(req);
    if (!player) return StoreDown(player.GetError());
    if (!*player) return Fault(401, "unauthorized", "a valid player token is needed");
    return JsonReply(200, {{"id", (*player)->Id}, {"name", (*player)->Name}});
}

HttpResponse Api::Submit(const HttpRequest& req) {
    auto player = Authenticate(req);
    if (!player) return StoreDown(player.GetError());
    if (!*player) return Fault(401, "unauthorized", "a valid player token is needed");
    // Taken after authentication, so made-up tokens add no keys to the limiter. The key hashes the
    // whole header value, scheme included, so it differs from the hash the store looks up.
    if (int wait = _byToken.Take(Sha256Hex(req.Authorization)))
        return Fault(429, "rate_limited", "too many runs from this player", wait);
    Json body = Json::parse(req.Body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("board") || !body["board"].is_string() ||
        !body.contains("score") || !body["score"].is_number_integer() || !body.contains("replay") ||
        !body["replay"].is_string())
        return Fault(400, "bad_request", "expected {\"board\": \"...\", \"score\": N, \"replay\": \"base64\"}");
    const std::string board = body["board"].get<std::string>();
    if (!ValidBoard(board, false))
        return Fault(422, "invalid_board", "a board id is 1 to 80 letters, digits, '_' or '-'");
    const int64_t score = body["score"].get<int64_t>();
    // An unsigned number above INT64_MAX turns negative in the conversion and is caught by the
    // first test.
    if (score < 0 || score > INT32_MAX) return Fault(422, "invalid_score", "a score is a whole number from 0");
    const std::string& encoded = body["replay"].get_ref<const std::string&>();
    // Base64 turns 3 bytes into 4 characters, so this bounds the text before it is decoded. For
    // the default 524288 bytes the limit is 699050 + 4 = 699054, enough for the 699052 characters
    // of a full-size padded replay.
    if (encoded.size() > _def.MaxReplayBytes * 4 / 3 + 4) {
        _metrics.Verified(false, "too_long");
        return Fault(413, "replay_too_large", "the replay is larger than this server takes");
    }
    std::optional<std::vector<uint8_t>> replay = Base64Decode(encoded);
    if (!replay) {
        _metrics.Verified(false, "malformed");
        return Fault(422, "malformed_replay", "the replay is not base64");
    }
    // The cheap checks now, the replaying later: a damaged file is refused at once.
    auto decoded = DecodeReplay(*replay, ReplayLimits{.MaxFileBytes = _def.MaxReplayBytes});
    if (!decoded) {
        const bool foreign = decoded.GetError().Code == ErrorCode::Unsupported;
        _metrics.Verified(false, foreign ? "unsupported_version" : "malformed");
        return Fault(422, foreign ? "unsupported_replay" : "malformed_replay", decoded.GetError().Message);
    }
    // The place is taken before the run is stored, because a stored run is owed a verdict and
    // could no longer be refused as busy. A reserved place must end in Submit or Release.
    if (!_verifier.Reserve()) return Fault(503, "busy", "verification is full; try again shortly", 5);
    Submission sub{.PlayerId = (*player)->Id, .Board = board, .Claimed = score, .SubmittedAt = NowSeconds()};
    auto stored = _store.AddSubmission(sub, *replay);
    if (!stored) {
        _verifier.Release();
        return StoreDown(stored.GetError());
    }
    // Queued only once stored: the job needs the new id, and OnVerdict looks the run up by it.
    _verifier.Submit(VerifyJob{.Submission = stored->Id, .Replay = std::move(*replay)});
    LogLine("info", "run submitted",
            {{"run", stored->Id}, {"player", stored->PlayerId}, {"board", board}, {"score", score}});
    return JsonReply(202, {{"id", stored->Id}, {"status", "pending"}});
}

HttpResponse Api::RunStatusOf(int64_t id) {
    auto sub = _store.GetSubmission(id);
    if (!sub) return StoreDown(sub.GetError());
    if (!*sub) return Fault(404, "not_found", "no such run");
    Json out{{"id", (*sub)->Id},
             {"player", (*sub)->PlayerId},
             {"board", (*sub)->Board},
             {"score", (*sub)->Claimed},
             {"status", ToString((*sub)->Status)}};
    if (!(*sub)->Reason.empty()) out["reason"] = (*sub)->Reason;
    return JsonReply(200, out);
}

HttpResponse Api::ReplayOf(int64_t id) {
    auto bytes = _store.GetReplay(id);
    if (!bytes) return StoreDown(bytes.GetError());
    if (!*bytes) return Fault(404, "not_found", "no such run");
    return {.Status = 200,
            .ContentType = "application/octet-stream",
            .Body = std::string((*bytes)->begin(), (*bytes)->end())};
}

HttpResponse Api::Top(const std::string& board, const std::string& query) {
    int64_t n = 10;
    if (auto v = QueryValue(query, "n")) {
        auto parsed = ParseInt(*v);
        if (!parsed || *parsed < 1 || *parsed > 100) return Fault(400, "bad_request", "n is from 1 to 100");
        n = *parsed;
    }
    auto entries = _store.Top(board, n);
    if (!entries) return StoreDown(entries.GetError());
    return JsonReply(200, {{"board", board}, {"entries", EntriesJson(*entries)}});
}

HttpResponse Api::Around(const std::string& board, int64_t player, const std::string& query) {
    int64_t n = 2;
    if (auto v = QueryValue(query, "n")) {
        auto parsed = ParseInt(*v);
        if (!parsed || *parsed < 0 || *parsed > 25) return Fault(400, "bad_request", "n is from 0 to 25");
        n = *parsed;
    }
    auto entries = _store.Around(board, player, n);
    if (!entries) return StoreDown(entries.GetError());
    if (entries->empty()) return Fault(404, "not_found", "the player has no score on this board");
    return JsonReply(200, {{"board", board}, {"player", player}, {"entries", EntriesJson(*entries)}});
}

HttpResponse Api::BestOf(const std::string& board, int64_t player) {
    auto entry = _store.Best(board, player);
    if (!entry) return StoreDown(entry.GetError());
    if (!*entry) return Fault(404, "not_found", "the player has no score on this board");
    // Goes through a one-element list so the entry has the same fields as the rows of Top and
    // Around.
    return JsonReply(200, {{"board", board}, {"entry", EntriesJson({**entry})[0]}});
}

void Api::OnVerdict(const VerifyJob& job, const Verdict& v) {
    auto found = _store.GetSubmission(job.Submission);
    if (!found || !*found) {
        LogLine("error", "verifier: a verified run is not in the store", {{"run", job.Submission}});
        return;
    }
    const Submission& sub = **found;
    std::string reason;
    // The first reason that applies wins, since a replay that did not play has no result to
    // compare. A claim of 1200 against a replayed 1180 ends as "score_mismatch"; the replayed
    // score is not entered instead.
    if (!v.Played) reason = v.Code.empty() ? "failed" : v.Code;
    else if (!v.Finished) reason = "unfinished";
    else if (v.Board != sub.Board) reason = "wrong_board";
    else if (v.Score != sub.Claimed) reason = "score_mismatch";
    const bool accepted = reason.empty();
    std::vector<std::string> boards;
    // The week comes from the submission time, so a run verified late or after a restart still
    // counts for the week it was sent in. A rejected run leaves the list empty.
    if (accepted) boards = {sub.Board, WeeklyBoard(sub.Board, sub.SubmittedAt)};
    // Retried while the store is away, so an acknowledged run is never dropped.
    for (int attempt = 0;; ++attempt) {
        auto done = _store.Finish(sub, accepted ? RunStatus::Accepted : RunStatus::Rejected, reason, boards);
        if (done) break;
        if (attempt == 0)
            LogLine("error", "store: recording a verdict failed; retrying: " + done.GetError().Message,
                    {{"run", sub.Id}});
        // At half a second between tries this gives up after about 600 * 0.5 = 300 seconds, during
        // which the calling thread is held.
        if (attempt >= 600) return; // left pending: the next start verifies it again
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Reached only once the verdict is stored, so a run given up above is not counted now and
    // again after its next verification.
    _metrics.Verified(accepted, reason);
    LogLine("info", accepted ? "run accepted" : "run rejected",
            {{"run", sub.Id},
             {"board", sub.Board},
             {"claimed", sub.Claimed},
             {"replayed", v.Score},
             {"reason", reason},
             {"frames", v.Frames}});
}

void Api::ResumePending() {
    auto pending = _store.PendingSubmissions();
    if (!pending) {
        LogLine("error", "store: " + pending.GetError().Message);
        return;
    }
    for (const Submission& s : *pending) {
        auto bytes = _store.GetReplay(s.Id);
        // A run whose replay cannot be read stays pending and does not hold up the others.
        if (!bytes || !*bytes) continue;
        // No Reserve comes first: these runs were acknowledged earlier, and there is no client
        // left to be told the queue is full.
        _verifier.Resume(VerifyJob{.Submission = s.Id, .Replay = std::move(**bytes)});
    }
    if (!pending->empty()) LogLine("info", "resumed pending runs", {{"count", pending->size()}});
}

} // namespace bw::server
