// RedisClient: commands to one Redis or a Redis Cluster over hiredis. In a cluster a
// command goes to the node that serves its key's slot; MOVED updates the slot map, and
// ASK sends just that command to the named node, after ASKING, leaving the map as it
// is. Connections are pooled per node; every call is thread-safe and bounded by
// timeouts, and a node that does not answer gives Unavailable.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Result.h"

struct redisContext;

namespace bw::server {

struct RedisValue {
    enum class Kind { Nil, Int, Str, Status, Array, Error } Type = Kind::Nil;
    long long Int = 0;
    std::string Str{};
    std::vector<RedisValue> Elems{};
};

class RedisClient {
public:
    // host:port of a node (of a cluster, any one).
    static Result<std::unique_ptr<RedisClient>> Connect(const std::string& hostPort);
    ~RedisClient();

    // Runs one command; key picks the cluster node (empty: any). A Redis error reply
    // comes back as a value of Kind::Error; an unreachable node as Unavailable.
    Result<RedisValue> Command(const std::vector<std::string>& args, const std::string& key = {});
    bool Cluster() const { return _cluster; }
    // The slot of a key (CRC16 of it, or of its {hash tag}, modulo 16384).
    static int Slot(const std::string& key);

private:
    struct Node {
        std::string Host;
        int Port = 0;
        std::vector<redisContext*> Free;
    };
    std::mutex _mutex;
    std::map<std::string, Node> _nodes;  // by "host:port"
    std::vector<std::string> _slotOwner; // 16384 entries in a cluster
    std::string _seed;
    bool _cluster = false;

    RedisClient() = default;
    Result<RedisValue> On(const std::string& node, const std::vector<std::string>& args, bool asking);
    redisContext* Take(const std::string& node);
    void Give(const std::string& node, redisContext* c);
    Result<void> LoadSlots();
    std::string NodeFor(const std::string& key);
};

} // namespace bw::server
