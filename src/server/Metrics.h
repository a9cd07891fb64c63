// Metrics: the leaderboard server's counters, exposed on /metrics in the Prometheus
// text format: requests by route and code, request latency as a histogram, the
// verification queue's depth, verifications and rejections by reason.
//
// Every request counts itself, on every HTTP thread at once, so the counters are kept
// in one shard per thread: a thread only ever touches its own (its lock is taken by
// nobody else but /metrics, which adds the shards up), and requests never wait on each
// other. A thread's shard outlives the thread, so nothing it counted is lost.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bw::server {

class Metrics {
public:
    Metrics();
    ~Metrics();
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // One answered request: its route ("top", "submit", ...), status code and latency (s).
    void Request(const std::string& route, int status, double seconds);
    void Verified(bool accepted, const std::string& reason);
    // The Prometheus text; depth is the verification queue's.
    std::string Text(size_t depth) const;

    static constexpr std::array<double, 12> Buckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                    0.05,   0.1,   0.25,   0.5,   1,    5};

private:
    struct Counts {
        std::map<std::pair<std::string, int>, uint64_t> Requests;
        std::array<uint64_t, Buckets.size() + 1> Latency{};
        double LatencySum = 0;
        uint64_t LatencyCount = 0;
        uint64_t Accepted = 0;
        std::map<std::string, uint64_t> Rejected;
        void Add(const Counts& other);
    };
    struct Shard {
        std::mutex Mutex; // the owning thread's, and /metrics' while it reads
        Counts Values;
    };

    // This thread's shard, made on its first count.
    Shard& Mine();

    const uint64_t _id; // tells this instance from one made later at the same address
    mutable std::mutex _shardsMutex;
    std::vector<std::unique_ptr<Shard>> _shards;
};

} // namespace bw::server
