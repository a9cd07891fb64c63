// The browser's transport: each request goes to the page's fetch (web/library_bladewheel.js:
// an AbortController per request, its timeout, CORS without credentials), and the page
// hands the answer back through bw_web_http_done between frames. Answers wait here until
// the next Poll, so they reach the game from the pump as on the desktop.
#include "platform/net/AsyncHttpTransport.h"

#include <emscripten.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" {
// web/library_bladewheel.js
void bw_fetch_start(int id, const char* method, const char* url, const char* headersJson, const char* body,
                    int bodyLength, int timeoutMs);
void bw_fetch_abort(int id);
}

namespace bw {
namespace {

class FetchHttpTransport;

// Requests in flight by id, across transports: an answer for an id no longer here (its
// transport is gone) is dropped.
std::map<int, FetchHttpTransport*>& Live() {
    static std::map<int, FetchHttpTransport*> live;
    return live;
}
int g_nextId = 1;

class FetchHttpTransport final : public AsyncHttpTransport {
public:
    ~FetchHttpTransport() override {
        for (auto it = Live().begin(); it != Live().end();) {
            if (it->second != this) {
                ++it;
                continue;
            }
            bw_fetch_abort(it->first);
            it = Live().erase(it);
        }
    }

    void Start(HttpRequest request, Done done) override {
        const int id = g_nextId++;
        nlohmann::json headers = nlohmann::json::array();
        for (const auto& [name, value] : request.Headers) headers.push_back({name, value});
        _waiting[id] = std::move(done);
        Live()[id] = this;
        bw_fetch_start(id, request.Method.c_str(), request.Url.c_str(), headers.dump().c_str(), request.Body.data(),
                       int(request.Body.size()), int(request.TimeoutSeconds * 1000));
    }

    void Poll() override {
        std::vector<std::pair<int, HttpResponse>> ready;
        ready.swap(_arrived);
        for (auto& [id, response] : ready) {
            auto it = _waiting.find(id);
            if (it == _waiting.end()) continue;
            Done done = std::move(it->second);
            _waiting.erase(it);
            if (done) done(std::move(response));
        }
    }

    size_t InFlight() const override { return _waiting.size(); }

    void Arrived(int id, HttpResponse response) { _arrived.emplace_back(id, std::move(response)); }

private:
    std::map<int, Done> _waiting;
    std::vector<std::pair<int, HttpResponse>> _arrived;
};

// A blocking transport in a build without threads: asked at the next Poll (tests only).
class DeferredHttpTransport final : public AsyncHttpTransport {
public:
    explicit DeferredHttpTransport(std::unique_ptr<HttpTransport> transport) : _transport(std::move(transport)) {}
    void Start(HttpRequest request, Done done) override { _jobs.emplace_back(std::move(request), std::move(done)); }
    void Poll() override {
        std::vector<std::pair<HttpRequest, Done>> jobs;
        jobs.swap(_jobs);
        for (auto& [request, done] : jobs) {
            HttpResponse response = _transport->Send(request);
            if (done) done(std::move(response));
        }
    }
    size_t InFlight() const override { return _jobs.size(); }

private:
    std::unique_ptr<HttpTransport> _transport;
    std::vector<std::pair<HttpRequest, Done>> _jobs;
};

} // namespace

std::unique_ptr<AsyncHttpTransport> MakeWorkerTransport(std::unique_ptr<HttpTransport> transport) {
    if (!transport) return MakeDefaultTransport();
    return std::make_unique<DeferredHttpTransport>(std::move(transport));
}

std::unique_ptr<AsyncHttpTransport> MakeDefaultTransport() { return std::make_unique<FetchHttpTransport>(); }

} // namespace bw

// The page's answer to request `id` (status 0: none, with `error`); `body` is the page's
// copy, freed by the page after this returns.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_http_done(int id, int status, int retryAfter, const char* body,
                                                      int bodyLength, const char* error) {
    auto it = bw::Live().find(id);
    if (it == bw::Live().end()) return;
    bw::FetchHttpTransport* transport = it->second;
    bw::Live().erase(it);
    bw::HttpResponse response{.Status = status, .RetryAfter = retryAfter};
    if (status > 0 && body && bodyLength > 0) response.Body.assign(body, size_t(bodyLength));
    if (status == 0) response.Error = error && *error ? error : "no answer";
    transport->Arrived(id, std::move(response));
}
