/*
 * Supplies a transport that does no network work: each request is answered at once with Status 0
 * and a reason.
 */
#include "platform/net/HttpTransport.h"

namespace bw {
namespace {

class NoHttpTransport final : public HttpTransport {
public:
    HttpResponse Send(const HttpRequest&) override {
        return {.Status = 0, .Error = "this build has no network client"};
    }
};

} // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() { return std::make_unique<NoHttpTransport>(); }

} // namespace bw
