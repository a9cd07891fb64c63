// AsyncHttpTransport: HTTP requests that never make the game thread wait. Start hands a
// request over and returns at once; its answer is delivered by a later Poll (the games
// service's pump, once a frame), never inside Start. On the desktop a worker thread
// runs a blocking HttpTransport (libcurl) one request at a time, in the order they were
// started; in the browser the page's fetch runs them (FetchHttpTransport, several at
// once). Either way a request that gets no answer (no route, refused, timed out,
// aborted) comes back with Status 0 and the reason in Error, and Retry-After is read.
// Destroying a transport aborts what is in flight and drops the answers not delivered.
//
// Game thread only (the worker is internal).
#pragma once

#include "platform/net/HttpTransport.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace bw {

class AsyncHttpTransport {
public:
    using Done = std::function<void(HttpResponse)>;
    virtual ~AsyncHttpTransport() = default;
    // Sends `request`; `done` gets its answer in a later Poll.
    virtual void Start(HttpRequest request, Done done) = 0;
    // Delivers the answers that arrived before this call; requests started by a `done`
    // are answered in a later Poll.
    virtual void Poll() = 0;
    // Requests started whose answer has not been delivered.
    virtual size_t InFlight() const = 0;
};

// The blocking `transport` on a worker thread of its own (the browser build, which has no
// threads, asks it from Poll instead: only tests hand it one there).
std::unique_ptr<AsyncHttpTransport> MakeWorkerTransport(std::unique_ptr<HttpTransport> transport);
// This build's network: libcurl on a worker thread on the desktop, fetch in the browser.
std::unique_ptr<AsyncHttpTransport> MakeDefaultTransport();

} // namespace bw
