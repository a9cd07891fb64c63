/*
 * Builds each line as a JSON object and writes it to stderr under a mutex, so lines from several
 * threads do not mix.
 */
#include "server/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace bw::server {
namespace {
std::mutex g_logMutex;
std::atomic<bool> g_quiet{false};
} // namespace

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

void LogLine(const std::string& level, const std::string& message, const nlohmann::json& fields) {
    if (g_quiet) return;
    nlohmann::json line = fields.is_object() ? fields : nlohmann::json::object();
    // Set after the caller's fields, so a field of the same name cannot replace these three.
    line["time"] = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    line["level"] = level;
    line["msg"] = message;
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(g_logMutex);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace bw::server
