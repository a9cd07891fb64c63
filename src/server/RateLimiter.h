// RateLimiter: a token bucket per key (an address, a token's hash). Each key may
// make Burst requests at once and Rate a second after that; an over-limit request
// learns how many whole seconds to wait. Keys idle for a minute are forgotten, so
// memory follows the number of recent callers. Thread-safe.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace bw::server {

class RateLimiter {
public:
    RateLimiter(double ratePerSecond, double burst) : _rate(ratePerSecond), _burst(burst) {}
    // 0 when allowed now, else the seconds to wait (at least 1). Rate <= 0 allows all.
    int Take(const std::string& key);

private:
    struct Bucket {
        double Tokens = 0;
        std::chrono::steady_clock::time_point Last{};
    };
    double _rate;
    double _burst;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
    std::chrono::steady_clock::time_point _lastSweep{};
};

} // namespace bw::server
