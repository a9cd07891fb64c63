// HttpTransport: one blocking HTTP request at a time, for the online services' worker
// threads (never called on the game thread). CurlHttpTransport is the desktop's, over
// libcurl; tests supply their own. A transport never throws: a request that gets no
// answer (no route, refused, timed out, bad address) comes back with Status 0 and the
// reason in Error.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bw {

struct HttpRequest {
    std::string Method = "GET";
    std::string Url{};                                          // absolute http:// or https:// URL
    std::vector<std::pair<std::string, std::string>> Headers{}; // name, value
    std::string Body{};
    double TimeoutSeconds = 10; // the whole exchange, connection included
};

struct HttpResponse {
    int Status = 0; // the HTTP status; 0 when no answer came
    std::string Body{};
    int RetryAfter = 0;  // seconds, from a Retry-After header (0: none)
    std::string Error{}; // why no answer came (Status 0)
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Sends `request` and waits for its answer. Safe to call from one thread at a time.
    virtual HttpResponse Send(const HttpRequest& request) = 0;
    // Makes the request in flight (and every later one) end at once with Status 0.
    // Safe to call from any thread.
    virtual void Abort() {}
};

// The desktop transport over libcurl; null where the build has no libcurl.
std::unique_ptr<HttpTransport> MakeCurlTransport();

} // namespace bw
