/*
 * Counts requests and verification verdicts in per-thread shards and renders their sum as
 * Prometheus text. Request and Verified fetch the calling thread's shard through Mine and change
 * it under that shard's lock. Text takes the list lock, then each shard's lock in turn, sums into
 * a local Counts and formats after both are released. Mine drops the list lock before its caller
 * locks the shard, so the two paths cannot deadlock.
 */
#include "server/Metrics.h"

#include <atomic>

#include <fmt/format.h>

namespace bw::server {
namespace {

// Ids start at 1, so the Owner of 0 in a new thread matches no instance and its first count makes
// a shard.
std::atomic<uint64_t> g_nextMetrics{1};

// The shard this thread used last, and whose: a thread counts for one server at a time.
struct ThreadShard {
    uint64_t Owner = 0;
    void* Shard = nullptr;
};
thread_local ThreadShard t_shard;

} // namespace

Metrics::Metrics() : _id(g_nextMetrics.fetch_add(1)) {}

Metrics::~Metrics() = default;

Metrics::Shard& Metrics::Mine() {
    if (t_shard.Owner != _id) {
        std::lock_guard lock(_shardsMutex);
        _shards.push_back(std::make_unique<Shard>());
        // The pointer stays good when _shards grows: the vector moves its unique_ptrs, not the
        // shards they own.
        t_shard = {_id, _shards.back().get()};
    }
    return *static_cast<Shard*>(t_shard.Shard);
}

void Metrics::Counts::Add(const Counts& other) {
    for (const auto& [key, n] : other.Requests) Requests[key] += n;
    for (size_t i = 0; i < Latency.size(); ++i) Latency[i] += other.Latency[i];
    LatencySum += other.LatencySum;
    LatencyCount += other.LatencyCount;
    Accepted += other.Accepted;
    for (const auto& [reason, n] : other.Rejected) Rejected[reason] += n;
}

void Metrics::Request(const std::string& route, int status, double seconds) {
    // Finds the first bound that seconds does not exceed: 0.003 stops at index 3 (0.005), exactly
    // 0.001 at index 1, and 7 runs to index 12, the extra slot past the last bound.
    size_t i = 0;
    while (i < Buckets.size() && seconds > Buckets[i]) ++i;
    Shard& shard = Mine();
    std::lock_guard lock(shard.Mutex);
    ++shard.Values.Requests[{route, status}];
    ++shard.Values.Latency[i];
    shard.Values.LatencySum += seconds;
    ++shard.Values.LatencyCount;
}

void Metrics::Verified(bool accepted, const std::string& reason) {
    Shard& shard = Mine();
    std::lock_guard lock(shard.Mutex);
    if (accepted) ++shard.Values.Accepted;
    else ++shard.Values.Rejected[reason];
}

std::string Metrics::Text(size_t depth) const {
    Counts all;
    {
        std::lock_guard lock(_shardsMutex);
        for (const auto& shard : _shards) {
            std::lock_guard shardLock(shard->Mutex);
            all.Add(shard->Values);
        }
    }
    std::string out;
    out += "# HELP bladewheel_requests_total Requests answered, by route and status code.\n";
    out += "# TYPE bladewheel_requests_total counter\n";
    for (const auto& [key, n] : all.Requests)
        out += fmt::format("bladewheel_requests_total{{route=\"{}\",code=\"{}\"}} {}\n", key.first, key.second, n);
    out += "# HELP bladewheel_request_seconds Time to answer a request.\n";
    out += "# TYPE bladewheel_request_seconds histogram\n";
    // Slots are stored separately but a histogram's buckets are cumulative: slots of 2, 0, 3 print
    // as 2, 2, 5.
    uint64_t cumulative = 0;
    for (size_t i = 0; i < Buckets.size(); ++i) {
        cumulative += all.Latency[i];
        out += fmt::format("bladewheel_request_seconds_bucket{{le=\"{}\"}} {}\n", Buckets[i], cumulative);
    }
    // Adding the slot above the last bound makes +Inf equal the count line, since Request raises
    // one slot and LatencyCount under the same lock.
    cumulative += all.Latency[Buckets.size()];
    out += fmt::format("bladewheel_request_seconds_bucket{{le=\"+Inf\"}} {}\n", cumulative);
    out += fmt::format("bladewheel_request_seconds_sum {}\n", all.LatencySum);
    out += fmt::format("bladewheel_request_seconds_count {}\n", all.LatencyCount);
    out += "# HELP bladewheel_verify_queue_depth Runs waiting for or in verification.\n";
    out += "# TYPE bladewheel_verify_queue_depth gauge\n";
    out += fmt::format("bladewheel_verify_queue_depth {}\n", depth);
    out += "# HELP bladewheel_verifications_total Runs verified, by verdict.\n";
    out += "# TYPE bladewheel_verifications_total counter\n";
    uint64_t rejected = 0;
    for (const auto& [reason, n] : all.Rejected) rejected += n;
    out += fmt::format("bladewheel_verifications_total{{verdict=\"accepted\"}} {}\n", all.Accepted);
    out += fmt::format("bladewheel_verifications_total{{verdict=\"rejected\"}} {}\n", rejected);
    out += "# HELP bladewheel_rejections_total Runs rejected, by reason.\n";
    out += "# TYPE bladewheel_rejections_total counter\n";
    for (const auto& [reason, n] : all.Rejected)
        out += fmt::format("bladewheel_rejections_total{{reason=\"{}\"}} {}\n", reason, n);
    return out;
}

} // namespace bw::server
