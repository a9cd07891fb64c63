// The Redis board store. Keys (a board's keys share its {hash tag}, so a cluster keeps
// each board on one node and spreads the boards over the nodes):
//   bw:players:next            counter of player ids
//   bw:player:{id}             hash: name, token_hash
//   bw:token:{hash}            the player id of a token's hash
//   bw:runs:next               counter of submission ids
//   bw:run:{id}                hash: player, board, claimed, at, status, reason, replay
//   bw:runs:pending            set of the ids still to verify
//   bw:submissions             stream of every submission as it arrived
//   bw:{board}:scores          sorted set: player id by best score
//   bw:{board}:entries         hash: player id -> "run name" of that best
// Nothing is cached in the server: its memory does not grow with the boards kept.
// Equal scores rank by player id (Redis orders equal scores by member).
#include <algorithm>
#include <charconv>

#include "server/BoardStore.h"
#include "server/RedisClient.h"

namespace bw::server {
namespace {

// Keeps the best of a player on a board: a new entry, or a higher score replacing a lower.
constexpr const char* KeepBest = R"(
local cur = redis.call('ZSCORE', KEYS[1], ARGV[1])
if (not cur) or tonumber(cur) < tonumber(ARGV[2]) then
  redis.call('ZADD', KEYS[1], ARGV[2], ARGV[1])
  redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
end
return 1
)";

// A board's entries from 0-based position ARGV[1] to ARGV[2] in one round trip: for each,
// the player id, the score and its "run name" from the entries hash.
constexpr const char* RangeScript = R"(
local r = redis.call('ZREVRANGE', KEYS[1], ARGV[1], ARGV[2], 'WITHSCORES')
if #r == 0 then return {} end
local ids = {}
for i = 1, #r, 2 do ids[#ids + 1] = r[i] end
local meta = redis.call('HMGET', KEYS[2], unpack(ids))
local out = {}
for i = 1, #ids do
  out[#out + 1] = ids[i]
  out[#out + 1] = r[2 * i]
  out[#out + 1] = meta[i] or ''
end
return out
)";

// The player ARGV[1] and ARGV[2] entries on either side (the window slides at the top and
// the bottom), in one round trip: the first position, then the entries as RangeScript
// gives them; {-1} when the player is not on the board.
constexpr const char* AroundScript = R"(
local rank = redis.call('ZREVRANK', KEYS[1], ARGV[1])
if not rank then return {-1} end
local n = tonumber(ARGV[2])
local want = 2 * n + 1
local start = math.max(0, math.min(rank - n, redis.call('ZCARD', KEYS[1]) - want))
local r = redis.call('ZREVRANGE', KEYS[1], start, start + want - 1, 'WITHSCORES')
local ids = {}
for i = 1, #r, 2 do ids[#ids + 1] = r[i] end
local meta = redis.call('HMGET', KEYS[2], unpack(ids))
local out = {start}
for i = 1, #ids do
  out[#out + 1] = ids[i]
  out[#out + 1] = r[2 * i]
  out[#out + 1] = meta[i] or ''
end
return out
)";

// Reads the leading number and stops at the first other character, so "17 Ann" gives 17. Text with
// no number, such as the empty string of a nil reply, gives 0.
int64_t ToInt(const std::string& s) {
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The braces are part of the key. Redis Cluster hashes only what is between them, so both keys of
// a board share a slot, which the two-key script in Finish depends on.
std::string ScoresKey(const std::string& board) { return "bw:{" + board + "}:scores"; }
std::string EntriesKey(const std::string& board) { return "bw:{" + board + "}:entries"; }

class RedisBoardStore : public BoardStore {
public:
    explicit RedisBoardStore(std::unique_ptr<RedisClient> redis) : _redis(std::move(redis)) {}

    // The token key is written last, so a token leads to a player only once the name is stored. A
    // failure part-way leaves a gap in the ids, which does no harm.
    Result<Player> AddPlayer(const std::string& name, const std::string& tokenHash) override {
        auto id = Int({"INCR", "bw:players:next"}, "bw:players:next");
        if (!id) return id.GetError();
        const std::string key = "bw:player:" + std::to_string(*id);
        if (auto r = Ok({"HSET", key, "name", name, "token_hash", tokenHash}, key); !r) return r.GetError();
        const std::string tokenKey = "bw:token:" + tokenHash;
        if (auto r = Ok({"SET", tokenKey, std::to_string(*id), "NX"}, tokenKey); !r) return r.GetError();
        return Player{*id, name};
    }

    Result<std::optional<Player>> PlayerByTokenHash(const std::string& tokenHash) override {
        const std::string key = "bw:token:" + tokenHash;
        auto v = Run({"GET", key}, key);
        if (!v) return v.GetError();
        // A nil reply means no such token, which is an empty result and not an error.
        if (v->Type != RedisValue::Kind::Str) return std::optional<Player>();
        return PlayerById(ToInt(v->Str));
    }

    Result<std::optional<Player>> PlayerById(int64_t id) override {
        const std::string key = "bw:player:" + std::to_string(id);
        auto v = Run({"HGET", key, "name"}, key);
        if (!v) return v.GetError();
        if (v->Type != RedisValue::Kind::Str) return std::optional<Player>();
        return std::optional<Player>(Player{id, v->Str});
    }

    Result<Submission> AddSubmission(Submission sub, const std::vector<uint8_t>& replay) override {
        auto id = Int({"INCR", "bw:runs:next"}, "bw:runs:next");
        if (!id) return id.GetError();
        sub.Id = *id;
        const std::string key = "bw:run:" + std::to_string(sub.Id);
        // The run whole first, then its place among the pending: a run is pending only once stored.
        if (auto r = Ok({"HSET", key, "player", std::to_string(sub.PlayerId), "board", sub.Board, "claimed",
                         std::to_string(sub.Claimed), "at", std::to_string(sub.SubmittedAt), "status", "0", "reason",
                         "", "replay", std::string(replay.begin(), replay.end())},
                        key);
            !r)
            return r.GetError();
        if (auto r = Ok({"SADD", "bw:runs:pending", std::to_string(sub.Id)}, "bw:runs:pending"); !r)
            return r.GetError();
        if (auto r =
                Ok({"XADD", "bw:submissions", "MAXLEN", "~", "1000000", "*", "run", std::to_string(sub.Id), "player",
                    std::to_string(sub.PlayerId), "board", sub.Board, "claimed", std::to_string(sub.Claimed)},
                   "bw:submissions");
            !r)
            return r.GetError();
        sub.Status = RunStatus::Pending;
        return sub;
    }

    Result<std::optional<Submission>> GetSubmission(int64_t id) override {
        const std::string key = "bw:run:" + std::to_string(id);
        auto v = Run({"HMGET", key, "player", "board", "claimed", "at", "status", "reason"}, key);
        if (!v) return v.GetError();
        if (v->Elems.size() != 6 || v->Elems[0].Type != RedisValue::Kind::Str) return std::optional<Submission>();
        const auto& e = v->Elems;
        return std::optional<Submission>(Submission{.Id = id,
                                                    .PlayerId = ToInt(e[0].Str),
                                                    .Board = e[1].Str,
                                                    .Claimed = ToInt(e[2].Str),
                                                    .SubmittedAt = ToInt(e[3].Str),
                                                    .Status = RunStatus(ToInt(e[4].Str)),
                                                    .Reason = e[5].Str});
    }

    Result<std::optional<std::vector<uint8_t>>> GetReplay(int64_t id) override {
        const std::string key = "bw:run:" + std::to_string(id);
        auto v = Run({"HGET", key, "replay"}, key);
        if (!v) return v.GetError();
        if (v->Type != RedisValue::Kind::Str) return std::optional<std::vector<uint8_t>>();
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(v->Str.begin(), v->Str.end()));
    }

    Result<std::vector<Submission>> PendingSubmissions() override {
        auto v = Run({"SMEMBERS", "bw:runs:pending"}, "bw:runs:pending");
        if (!v) return v.GetError();
        std::vector<int64_t> ids;
        for (const RedisValue& e : v->Elems) ids.push_back(ToInt(e.Str));
        // A set has no order, but ids come from a counter, so sorting them puts the oldest first.
        std::sort(ids.begin(), ids.end());
        std::vector<Submission> out;
        for (int64_t id : ids) {
            auto s = GetSubmission(id);
            if (!s) return s.GetError();
            // Finish sets the status before it takes the id out of the set, so a run it left
            // between the two steps is still listed and is skipped here.
            if (*s && (*s)->Status == RunStatus::Pending) out.push_back(**s);
        }
        return out;
    }

    // Writes the boards first, then the status, and removes the run from the pending set last. If
    // it fails before the status is written, the run stays pending and can be finished again.
    // Repeating the board step is harmless, because KeepBest changes nothing when the score is not
    // higher.
    Result<void> Finish(const Submission& sub, RunStatus status, const std::string& reason,
                        const std::vector<std::string>& boards) override {
        if (status == RunStatus::Accepted) {
            auto player = PlayerById(sub.PlayerId);
            if (!player) return player.GetError();
            const std::string name = *player ? (*player)->Name : std::string();
            for (const std::string& board : boards) {
                const std::string scores = ScoresKey(board);
                // "2" is the number of keys. The arguments after them reach the script as ARGV:
                // player id, score, and "run name", the form that Range takes apart.
                auto r = Ok({"EVAL", KeepBest, "2", scores, EntriesKey(board), std::to_string(sub.PlayerId),
                             std::to_string(sub.Claimed), std::to_string(sub.Id) + " " + name},
                            scores);
                if (!r) return r;
            }
        }
        const std::string key = "bw:run:" + std::to_string(sub.Id);
        if (auto r = Ok({"HSET", key, "status", std::to_string(int(status)), "reason", reason}, key); !r) return r;
        return Ok({"SREM", "bw:runs:pending", std::to_string(sub.Id)}, "bw:runs:pending");
    }

    Result<std::vector<BoardEntry>> Top(const std::string& board, int64_t n) override { return Range(board, 0, n); }

    Result<std::vector<BoardEntry>> Around(const std::string& board, int64_t playerId, int64_t n) override {
        const std::string scores = ScoresKey(board);
        auto v =
            Script(_around, AroundScript, {scores, EntriesKey(board), std::to_string(playerId), std::to_string(n)});
        if (!v) return v.GetError();
        if (v->Elems.empty() || v->Elems[0].Type != RedisValue::Kind::Int || v->Elems[0].Int < 0)
            return std::vector<BoardEntry>();
        return Entries(*v, 1, v->Elems[0].Int);
    }

    Result<std::optional<BoardEntry>> Best(const std::string& board, int64_t playerId) override {
        const std::string scores = ScoresKey(board);
        auto rank = Run({"ZREVRANK", scores, std::to_string(playerId)}, scores);
        if (!rank) return rank.GetError();
        if (rank->Type != RedisValue::Kind::Int) return std::optional<BoardEntry>();
        // ZREVRANK counts from 0, as Range does, so the position can be passed on as it is.
        auto entries = Range(board, rank->Int, 1);
        if (!entries) return entries.GetError();
        if (entries->empty()) return std::optional<BoardEntry>();
        return std::optional<BoardEntry>(entries->front());
    }

    // Calls the client directly and without a key, as PING concerns no board. The normal answer is
    // a status reply, so an error reply counts as unhealthy.
    bool Healthy() override {
        auto v = _redis->Command({"PING"});
        return v && v->Type == RedisValue::Kind::Status;
    }

private:
    std::unique_ptr<RedisClient> _redis;

    // The key goes along with the command so that the client can tell which key it concerns. A
    // failed call is passed on unchanged, and an error reply from Redis becomes an Io error that
    // names the command.
    Result<RedisValue> Run(const std::vector<std::string>& args, const std::string& key) {
        auto v = _redis->Command(args, key);
        if (!v) return v;
        if (v->Type == RedisValue::Kind::Error) return MakeError(ErrorCode::Io, "redis: " + args[0] + ": " + v->Str);
        return v;
    }
    // For commands whose reply does not matter: whatever is not an error counts as success,
    // including nil.
    Result<void> Ok(const std::vector<std::string>& args, const std::string& key) {
        auto v = Run(args, key);
        if (!v) return v.GetError();
        return {};
    }
    Result<int64_t> Int(const std::vector<std::string>& args, const std::string& key) {
        auto v = Run(args, key);
        if (!v) return v.GetError();
        if (v->Type != RedisValue::Kind::Int) return MakeError(ErrorCode::Io, "redis: " + args[0] + ": not a number");
        return int64_t(v->Int);
    }

    // Entries from 0-based position start, at most count of them; ranks from start + 1.
    Result<std::vector<BoardEntry>> Range(const std::string& board, int64_t start, int64_t count) {
        if (count <= 0) return std::vector<BoardEntry>();
        auto v =
            Script(_range, RangeScript,
                   {ScoresKey(board), EntriesKey(board), std::to_string(start), std::to_string(start + count - 1)});
        if (!v) return v.GetError();
        return Entries(*v, 0, start);
    }

    // The (id, score, "run name") triples of a script's answer from element first on.
    static std::vector<BoardEntry> Entries(const RedisValue& v, size_t first, int64_t start) {
        std::vector<BoardEntry> out;
        for (size_t i = first; i + 2 < v.Elems.size(); i += 3) {
            BoardEntry e{.Rank = start + 1 + int64_t(out.size()),
                         .PlayerId = ToInt(v.Elems[i].Str),
                         .Score = ToInt(v.Elems[i + 1].Str)};
            const std::string& m = v.Elems[i + 2].Str;
            size_t space = m.find(' ');
            e.Run = ToInt(m.substr(0, space));
            if (space != std::string::npos) e.Name = m.substr(space + 1);
            out.push_back(std::move(e));
        }
        return out;
    }

    // A script by its SHA-1 (learnt from the first EVAL's node with SCRIPT LOAD), or its text
    // where a node does not have it yet. args: the two keys, then the arguments.
    struct Cached {
        std::mutex Mutex;
        std::string Sha;
    };
    Cached _range, _around;

    Result<RedisValue> Script(Cached& cached, const char* body, const std::vector<std::string>& args) {
        std::string sha;
        {
            std::lock_guard lock(cached.Mutex);
            sha = cached.Sha;
        }
        if (sha.empty()) {
            auto loaded = _redis->Command({"SCRIPT", "LOAD", body}, args[0]);
            if (!loaded) return loaded;
            if (loaded->Type == RedisValue::Kind::Str) {
                sha = loaded->Str;
                std::lock_guard lock(cached.Mutex);
                cached.Sha = sha;
            }
        }
        std::vector<std::string> call{sha.empty() ? "EVAL" : "EVALSHA", sha.empty() ? body : sha, "2"};
        call.insert(call.end(), args.begin(), args.end());
        auto v = _redis->Command(call, args[0]);
        if (v && v->Type == RedisValue::Kind::Error && v->Str.rfind("NOSCRIPT", 0) == 0) {
            // Another node of a cluster, or a restarted Redis: EVAL runs it and keeps it there.
            call[0] = "EVAL";
            call[1] = body;
            v = _redis->Command(call, args[0]);
        }
        if (!v) return v;
        if (v->Type == RedisValue::Kind::Error) return MakeError(ErrorCode::Io, "redis: a board read: " + v->Str);
        return v;
    }
};

} // namespace

// Connects before building the store, so a failed connection is reported here and not at the first
// command. The store then owns the client.
Result<std::unique_ptr<BoardStore>> OpenRedisStore(const std::string& hostPort) {
    auto client = RedisClient::Connect(hostPort);
    if (!client) return client.GetError();
    return std::unique_ptr<BoardStore>(std::make_unique<RedisBoardStore>(std::move(client.Value())));
}

} // namespace bw::server
