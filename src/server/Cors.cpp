/*
 * Decides, from a request's Origin, whether it reaches the API and which headers let a browser
 * page read the answer. Before settles refusals and OPTIONS requests itself and returns nullopt
 * for the rest, whose answers Mark then labels. Check is a separate test of the configured list;
 * the constructor does not call it, so a caller must run it first to catch a bad entry.
 */
#include "server/Cors.h"

#include <algorithm>
#include <cctype>

namespace bw::server {
namespace {

constexpr const char* AllowedMethods = "GET, POST";
constexpr const char* AllowedHeaders = "Authorization, Content-Type, Accept";
constexpr const char* PreflightMaxAge = "600"; // seconds a browser may keep a preflight's answer

HttpResponse Refused() {
    return {
        .Status = 403,
        .Body =
            R"({"error":{"code":"origin_not_allowed","message":"this server does not take requests from that page's origin"}})"};
}

// "scheme://host[:port]" as a browser sends it: lower-case, no path, no trailing slash;
// an IPv6 host in brackets.
bool IsOrigin(const std::string& text) {
    size_t at = 0;
    if (text.rfind("https://", 0) == 0) at = 8;
    else if (text.rfind("http://", 0) == 0) at = 7;
    else return false;
    const auto hostChar = [](unsigned char c) { return std::islower(c) || std::isdigit(c) || c == '-' || c == '.'; };
    size_t end = at;
    if (end < text.size() && text[end] == '[') {
        const size_t close = text.find(']', end);
        if (close == std::string::npos || close == end + 1) return false;
        for (size_t i = end + 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i])) && text[i] != ':') return false;
        end = close + 1;
    } else {
        while (end < text.size() && hostChar(static_cast<unsigned char>(text[end]))) ++end;
        if (end == at) return false;
    }
    if (end == text.size()) return true;
    if (text[end] != ':' || end + 1 == text.size()) return false;
    for (size_t i = end + 1; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

} // namespace

std::string Cors::Check(const std::vector<std::string>& origins) {
    for (const std::string& o : origins)
        if (o != "*" && !IsOrigin(o))
            return "\"" + o +
                   "\" is not an origin (scheme://host or scheme://host:port, lower-case, no path), nor \"*\"";
    return "";
}

bool Cors::Allowed(const std::string& origin) const {
    // Whole strings are compared, so another port or scheme is another origin. An empty list
    // allows none.
    return std::any_of(_origins.begin(), _origins.end(), [&](const std::string& o) { return o == "*" || o == origin; });
}

std::optional<HttpResponse> Cors::Before(const HttpRequest& request) const {
    if (request.Origin.empty()) {
        if (request.Method != "OPTIONS") return std::nullopt;
        // Not a browser's preflight: what the API takes.
        HttpResponse r{.Status = 204};
        r.Headers.emplace_back("Allow", std::string(AllowedMethods) + ", OPTIONS");
        return r;
    }
    // Comes before the OPTIONS test, so a preflight from an unlisted origin gets the 403 too.
    if (!Allowed(request.Origin)) return Refused();
    if (request.Method != "OPTIONS") return std::nullopt;
    HttpResponse r{.Status = 204};
    Mark(request, r);
    r.Headers.emplace_back("Access-Control-Allow-Methods", AllowedMethods);
    r.Headers.emplace_back("Access-Control-Allow-Headers", AllowedHeaders);
    r.Headers.emplace_back("Access-Control-Max-Age", PreflightMaxAge);
    return r;
}

void Cors::MarkOwnAnswer(const HttpRequest& request, HttpResponse& response) const {
    if (!request.Origin.empty() && !Allowed(request.Origin)) response = Refused();
    else Mark(request, response);
}

void Cors::Mark(const HttpRequest& request, HttpResponse& response) const {
    if (request.Origin.empty() || !Allowed(request.Origin)) return;
    const bool any = std::find(_origins.begin(), _origins.end(), "*") != _origins.end();
    response.Headers.emplace_back("Access-Control-Allow-Origin", any ? "*" : request.Origin);
    // The answer names one origin, so a cache must not hand it to a page from another. With "*" it
    // is the same for all and needs no Vary.
    if (!any) response.Headers.emplace_back("Vary", "Origin");
    response.Headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
}

} // namespace bw::server
