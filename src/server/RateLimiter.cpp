/*
 * Refills a key's bucket from the time passed since its last call, so no timer is needed.
 */
#include "server/RateLimiter.h"

#include <cmath>

namespace bw::server {

int RateLimiter::Take(const std::string& key) {
    if (_rate <= 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(_mutex);
    if (now - _lastSweep > std::chrono::seconds(60)) {
        std::erase_if(_buckets, [&](const auto& kv) { return now - kv.second.Last > std::chrono::seconds(60); });
        _lastSweep = now;
    }
    auto [it, fresh] = _buckets.try_emplace(key, Bucket{_burst, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.Tokens = std::min(_burst, b.Tokens + std::chrono::duration<double>(now - b.Last).count() * _rate);
        b.Last = now;
    }
    if (b.Tokens >= 1) {
        b.Tokens -= 1;
        return 0;
    }
    // The time until one whole token is there, rounded up: with 0.5 tokens and a rate of 0.1 it is
    // 5 seconds.
    return std::max(1, int(std::ceil((1 - b.Tokens) / _rate)));
}

} // namespace bw::server
