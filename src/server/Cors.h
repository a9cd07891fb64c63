// Cors: which web pages may call the API from a browser (the game's web build on its
// own host). An allow-list of origins ("https://play.example.org", scheme, host and an
// optional port), empty by default: no page anywhere may. A request from a listed
// origin gets Access-Control-Allow-Origin naming it (and Vary: Origin), with Retry-After
// readable by the page; a preflight (OPTIONS) from it is answered 204 with the methods
// and headers the API takes (the token's Authorization among them). A request that
// names an origin not on the list is refused with 403 origin_not_allowed before it
// reaches the API. Requests without an Origin (the desktop game, scripts) pass as they
// are. "*" allows every origin; the API uses no cookies, so no answer ever allows
// credentials.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/Api.h"

namespace bw::server {

class Cors {
public:
    // Empty when every entry is "*" or an origin; else the first bad entry and why.
    static std::string Check(const std::vector<std::string>& origins);
    explicit Cors(std::vector<std::string> origins) : _origins(std::move(origins)) {}
    // Answers a preflight or a refused origin itself; anything else goes to `next`, its
    // answer marked for the page. `Next` is HttpResponse(const HttpRequest&).
    template <class Next>
    HttpResponse Handle(const HttpRequest& request, Next&& next) const {
        if (auto early = Before(request)) return *early;
        HttpResponse response = next(request);
        Mark(request, response);
        return response;
    }

    // Marks an answer to a listed origin for its page (an error too, so the page reads it as
    // the error it is, not as the server being unreachable); others stay as they are.
    void Mark(const HttpRequest& request, HttpResponse& response) const;
    // The HTTP server's own answer (413, 400) as Handle would give it: refused for a page not
    // on the list, marked for one on it.
    void MarkOwnAnswer(const HttpRequest& request, HttpResponse& response) const;

private:
    bool Allowed(const std::string& origin) const;
    std::optional<HttpResponse> Before(const HttpRequest& request) const;

    std::vector<std::string> _origins;
};

} // namespace bw::server
