// Structured log lines of the leaderboard server: one JSON object a line on stderr
// (journald keeps them), with time, level, message and fields. Secrets (tokens, the
// Authorization header) are never passed here.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bw::server {

// Writes {"time": ..., "level": level, "msg": message, ...fields}; thread-safe.
void LogLine(const std::string& level, const std::string& message,
             const nlohmann::json& fields = nlohmann::json::object());
// Off in tests that want a quiet stderr.
void SetLogQuiet(bool quiet);

} // namespace bw::server
