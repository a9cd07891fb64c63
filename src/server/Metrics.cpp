#include "server/Metrics.h"

#include <fmt/format.h>

namespace bw::server {

void Metrics::Request(const std::string& route, int status, double seconds) {
    std::lock_guard lock(_mutex);
    ++_requests[{route, status}];
    size_t i = 0;
    while (i < Buckets.size() && seconds > Buckets[i]) ++i;
    ++_latency[i];
    _latencySum += seconds;
    ++_latencyCount;
}

void Metrics::Verified(bool accepted, const std::string& reason) {
    std::lock_guard lock(_mutex);
    if (accepted) ++_accepted;
    else ++_rejected[reason];
}

std::string Metrics::Text(size_t depth) const {
    std::lock_guard lock(_mutex);
    std::string out;
    out += "# HELP bladewheel_requests_total Requests answered, by route and status code.\n";
    out += "# TYPE bladewheel_requests_total counter\n";
    for (const auto& [key, n] : _requests)
        out += fmt::format("bladewheel_requests_total{{route=\"{}\",code=\"{}\"}} {}\n", key.first, key.second, n);
    out += "# HELP bladewheel_request_seconds Time to answer a request.\n";
    out += "# TYPE bladewheel_request_seconds histogram\n";
    uint64_t cumulative = 0;
    for (size_t i = 0; i < Buckets.size(); ++i) {
        cumulative += _latency[i];
        out += fmt::format("bladewheel_request_seconds_bucket{{le=\"{}\"}} {}\n", Buckets[i], cumulative);
    }
    cumulative += _latency[Buckets.size()];
    out += fmt::format("bladewheel_request_seconds_bucket{{le=\"+Inf\"}} {}\n", cumulative);
    out += fmt::format("bladewheel_request_seconds_sum {}\n", _latencySum);
    out += fmt::format("bladewheel_request_seconds_count {}\n", _latencyCount);
    out += "# HELP bladewheel_verify_queue_depth Runs waiting for or in verification.\n";
    out += "# TYPE bladewheel_verify_queue_depth gauge\n";
    out += fmt::format("bladewheel_verify_queue_depth {}\n", depth);
    out += "# HELP bladewheel_verifications_total Runs verified, by verdict.\n";
    out += "# TYPE bladewheel_verifications_total counter\n";
    uint64_t rejected = 0;
    for (const auto& [reason, n] : _rejected) rejected += n;
    out += fmt::format("bladewheel_verifications_total{{verdict=\"accepted\"}} {}\n", _accepted);
    out += fmt::format("bladewheel_verifications_total{{verdict=\"rejected\"}} {}\n", rejected);
    out += "# HELP bladewheel_rejections_total Runs rejected, by reason.\n";
    out += "# TYPE bladewheel_rejections_total counter\n";
    for (const auto& [reason, n] : _rejected)
        out += fmt::format("bladewheel_rejections_total{{reason=\"{}\"}} {}\n", reason, n);
    return out;
}

} // namespace bw::server
