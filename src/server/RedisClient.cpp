/*
 * Sends Redis commands over pooled hiredis connections, to a single server or to a cluster.
 * Command picks a node from the key's slot, On borrows a connection with Take, sends, copies the
 * reply and hands the connection back with Give, and Command follows any redirection to another
 * node. _mutex guards the node pools and the slot table, and is not held while waiting on the
 * network.
 */
#include "server/RedisClient.h"

#include <hiredis/hiredis.h>

namespace bw::server {
namespace {

// Copies a reply, nested arrays included, so that the caller can free it at once. A null reply, or
// a type without a case, gives a default RedisValue.
RedisValue Convert(const redisReply* r) {
    RedisValue v;
    if (!r) return v;
    switch (r->type) {
    case REDIS_REPLY_INTEGER:
        v.Type = RedisValue::Kind::Int;
        v.Int = r->integer;
        break;
    case REDIS_REPLY_STRING:
        v.Type = RedisValue::Kind::Str;
        // Assigned by length, so binary values with zero bytes survive.
        v.Str.assign(r->str, r->len);
        break;
    case REDIS_REPLY_STATUS:
        v.Type = RedisValue::Kind::Status;
        v.Str.assign(r->str, r->len);
        break;
    case REDIS_REPLY_ERROR:
        v.Type = RedisValue::Kind::Error;
        v.Str.assign(r->str, r->len);
        break;
    case REDIS_REPLY_ARRAY:
        v.Type = RedisValue::Kind::Array;
        for (size_t i = 0; i < r->elements; ++i) v.Elems.push_back(Convert(r->element[i]));
        break;
    default: break;
    }
    return v;
}

// The CRC must be the one Redis Cluster uses (polynomial 0x1021, start 0, high bit first), or keys
// map to the wrong nodes.
uint16_t Crc16(const char* data, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(uint8_t(data[i])) << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

bool SplitHostPort(const std::string& hp, std::string* host, int* port) {
    size_t colon = hp.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    *host = hp.substr(0, colon);
    char* end = nullptr;
    long p = std::strtol(hp.c_str() + colon + 1, &end, 10);
    // Rejects trailing characters ("6379x") and an empty port, which parses as 0.
    if (!end || *end || p <= 0 || p > 65535) return false;
    *port = int(p);
    return true;
}

} // namespace

// Hashes only the text between the first { and the next }, when there is some: "bw:{a}:scores" and
// "bw:{a}:entries" both hash "a" and share a slot. With "{}" or no braces the whole key counts.
// The mask keeps the slot within 0 to 16383.
int RedisClient::Slot(const std::string& key) {
    size_t open = key.find('{');
    if (open != std::string::npos) {
        size_t close = key.find('}', open + 1);
        if (close != std::string::npos && close > open + 1)
            return Crc16(key.data() + open + 1, close - open - 1) & 16383;
    }
    return Crc16(key.data(), key.size()) & 16383;
}

Result<std::unique_ptr<RedisClient>> RedisClient::Connect(const std::string& hostPort) {
    std::unique_ptr<RedisClient> c(new RedisClient());
    std::string host;
    int port = 0;
    if (!SplitHostPort(hostPort, &host, &port))
        return MakeError(ErrorCode::InvalidValue, "redis: " + hostPort + " is not HOST:PORT");
    c->_seed = hostPort;
    c->_nodes[hostPort] = Node{host, port, {}};
    // An unreachable server fails here. One without cluster support answers with an Error value,
    // which is not a failed Result, so the client goes on with the seed alone.
    auto info = c->On(hostPort, {"CLUSTER", "SLOTS"}, false);
    if (!info) return info.GetError();
    if (info->Type == RedisValue::Kind::Array && !info->Elems.empty()) {
        c->_cluster = true;
        if (auto r = c->LoadSlots(); !r) return r.GetError();
    }
    return c;
}

// Frees idle connections only; one lent to a running On is not in the pool, so no command may be
// in progress here.
RedisClient::~RedisClient() {
    for (auto& [name, node] : _nodes)
        for (redisContext* ctx : node.Free) redisFree(ctx);
}

// Lends an idle connection or opens a new one; null when the node cannot be reached. The caller
// must pass it to Give or free it. A node first heard of in a redirection is added on the way.
redisContext* RedisClient::Take(const std::string& node) {
    std::string host;
    int port = 0;
    {
        std::lock_guard lock(_mutex);
        auto it = _nodes.find(node);
        if (it == _nodes.end()) {
            if (!SplitHostPort(node, &host, &port)) return nullptr;
            it = _nodes.emplace(node, Node{host, port, {}}).first;
        }
        if (!it->second.Free.empty()) {
            redisContext* c = it->second.Free.back();
            it->second.Free.pop_back();
            return c;
        }
        // Copied out so that connecting, which may take a second, does not hold up other threads
        // on the lock.
        host = it->second.Host;
        port = it->second.Port;
    }
    timeval connectTimeout{1, 0};
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, connectTimeout);
    if (!c || c->err) {
        if (c) redisFree(c);
        return nullptr;
    }
    timeval commandTimeout{2, 0};
    redisSetTimeout(c, commandTimeout);
    return c;
}

// Takes back a connection whose reply was read in full. A node keeps at most 64 idle ones; beyond
// that they are closed.
void RedisClient::Give(const std::string& node, redisContext* c) {
    std::lock_guard lock(_mutex);
    auto& free = _nodes[node].Free;
    if (free.size() < 64) free.push_back(c);
    else redisFree(c);
}

Result<RedisValue> RedisClient::On(const std::string& node, const std::vector<std::string>& args, bool asking) {
    redisContext* c = Take(node);
    if (!c) return MakeError(ErrorCode::Unavailable, "redis: " + node + " does not answer");
    // ASKING holds only for the next command on the same connection, so both must go out on c.
    if (asking) {
        auto* r = static_cast<redisReply*>(redisCommand(c, "ASKING"));
        if (!r) {
            redisFree(c);
            return MakeError(ErrorCode::Unavailable, "redis: " + node + " does not answer");
        }
        freeReplyObject(r);
    }
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lens.data()));
    if (!r) {
        redisFree(c); // the connection is in an unknown state after a failure
        return MakeError(ErrorCode::Unavailable, "redis: " + node + " does not answer");
    }
    // An error reply from Redis still leaves the connection usable, so it returns to the pool and
    // the error travels as a value.
    RedisValue v = Convert(r);
    freeReplyObject(r);
    Give(node, c);
    return v;
}

Result<void> RedisClient::LoadSlots() {
    auto slots = On(_seed, {"CLUSTER", "SLOTS"}, false);
    if (!slots) return slots.GetError();
    // Filled aside and swapped in under the lock, so NodeFor sees the old table or the new one,
    // never a part. Slots in no range stay empty and fall back to the seed.
    std::vector<std::string> owner(16384);
    for (const RedisValue& range : slots->Elems) {
        if (range.Elems.size() < 3 || range.Elems[2].Elems.size() < 2) continue;
        const RedisValue& master = range.Elems[2];
        std::string name = master.Elems[0].Str + ":" + std::to_string(master.Elems[1].Int);
        for (long long s = range.Elems[0].Int; s <= range.Elems[1].Int && s < 16384; ++s) owner[size_t(s)] = name;
    }
    std::lock_guard lock(_mutex);
    _slotOwner = std::move(owner);
    return {};
}

std::string RedisClient::NodeFor(const std::string& key) {
    std::lock_guard lock(_mutex);
    if (!_cluster || key.empty() || _slotOwner.empty()) return _seed;
    const std::string& owner = _slotOwner[size_t(Slot(key))];
    return owner.empty() ? _seed : owner;
}

// Redis errors other than redirections come back as values, so callers must check Type as well as
// the Result. A lost connection is not retried, as the command may already have run.
Result<RedisValue> RedisClient::Command(const std::vector<std::string>& args, const std::string& key) {
    std::string node = NodeFor(key);
    bool asking = false;
    for (int hop = 0; hop < 5; ++hop) {
        auto v = On(node, args, asking);
        if (!v) return v;
        asking = false;
        if (v->Type != RedisValue::Kind::Error) return v;
        // "MOVED 3999 127.0.0.1:6381" or "ASK 3999 127.0.0.1:6381"
        const std::string& e = v->Str;
        const bool moved = e.rfind("MOVED ", 0) == 0, ask = e.rfind("ASK ", 0) == 0;
        if (!moved && !ask) return v;
        size_t space = e.find(' ', e.find(' ') + 1);
        if (space == std::string::npos) return v;
        node = e.substr(space + 1);
        // MOVED is lasting, so the table learns it; ASK covers one command while a slot migrates,
        // so the table stays as it is.
        if (moved) {
            int slot = std::atoi(e.c_str() + e.find(' ') + 1);
            std::lock_guard lock(_mutex);
            if (_slotOwner.size() == 16384 && slot >= 0 && slot < 16384) _slotOwner[size_t(slot)] = node;
        } else {
            asking = true;
        }
    }
    return MakeError(ErrorCode::Unavailable, "redis: too many redirections for " + (args.empty() ? "?" : args[0]));
}

} // namespace bw::server
