// Metrics: the leaderboard server's counters, exposed on /metrics in the Prometheus
// text format: requests by route and code, request latency as a histogram, the
// verification queue's depth, verifications and rejections by reason.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace bw::server {

class Metrics {
public:
    // One answered request: its route ("top", "submit", ...), status code and latency (s).
    void Request(const std::string& route, int status, double seconds);
    void Verified(bool accepted, const std::string& reason);
    // The Prometheus text; depth is the verification queue's.
    std::string Text(size_t depth) const;

    static constexpr std::array<double, 12> Buckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                    0.05,   0.1,   0.25,   0.5,   1,    5};

private:
    mutable std::mutex _mutex;
    std::map<std::pair<std::string, int>, uint64_t> _requests;
    std::array<uint64_t, Buckets.size() + 1> _latency{};
    double _latencySum = 0;
    uint64_t _latencyCount = 0;
    uint64_t _accepted = 0;
    std::map<std::string, uint64_t> _rejected;
};

} // namespace bw::server
