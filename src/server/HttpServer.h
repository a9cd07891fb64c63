// HttpServer: HTTP/1.1 over Boost.Beast and Asio, keep-alive, a body size limit
// (413 above it), a read timeout, several threads. It hands every request to a
// handler and writes its answer; the answers it gives by itself (413, 400) go
// through MarkOwnAnswer, so they carry what the handler's would (CORS). Stop
// closes the listener and lets the answers in progress finish.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Result.h"
#include "server/Api.h"

namespace bw::server {

// Called with what was read of a request (its headers, no body) and the server's own answer to it.
using MarkAnswer = std::function<void(const HttpRequest&, HttpResponse&)>;

struct HttpServerDef {
    std::string Host = "127.0.0.1";
    unsigned short Port = 8787;
    int Threads = 4;
    size_t MaxBodyBytes = 1 << 20;
    double ReadTimeoutSeconds = 30;
    MarkAnswer MarkOwnAnswer{}; // null: the server's own answers go as they are
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    static Result<std::unique_ptr<HttpServer>> Start(HttpServerDef def, Handler handler);
    virtual ~HttpServer() = default;
    // The port it listens on (the one asked for, or the one given for port 0).
    virtual unsigned short Port() const = 0;
    // Stops accepting, waits for the connections' answers, joins the threads.
    virtual void Stop() = 0;
};

} // namespace bw::server
