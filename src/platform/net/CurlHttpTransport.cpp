/*
 * Sends one blocking HTTP request at a time through a libcurl handle that lives as long as its
 * transport. Send sets up the handle, and while it waits libcurl calls the three functions below,
 * which fill the response's body, read its retry delay and check the abort flag. A transfer that
 * fails comes back with Status 0 and a reason; an HTTP error status such as 404 is an ordinary
 * answer.
 */
#include "platform/net/HttpTransport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>
#include <string_view>

namespace bw {
namespace {

constexpr size_t MaxBodyBytes = 8 << 20; // a reply larger than any the server sends is cut off

// Called for each piece of the body as it arrives, so the limit applies to the sum. Going over it
// fails the whole request, and Send then discards what was gathered.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (body->size() + bytes > MaxBodyBytes) return 0; // makes curl stop with an error
    body->append(data, bytes);
    return bytes;
}

// Gets one header line per call, without a terminating zero, hence the copy for atoi.
// "Retry-After: 30" gives 30; a value that does not start with a number, such as a date with its
// weekday first, gives 0.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* retryAfter = static_cast<int*>(user);
    const std::string_view line(data, size * count);
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size()) {
        bool match = true;
        for (size_t i = 0; i < name.size() && match; ++i)
            match = char(std::tolower(static_cast<unsigned char>(line[i]))) == name[i];
        if (match) *retryAfter = std::atoi(std::string(line.substr(name.size())).c_str());
    }
    return size * count;
}

// A nonzero result makes libcurl end the transfer with an error.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

class CurlHttpTransport final : public HttpTransport {
public:
    CurlHttpTransport() {
        static std::once_flag once;
        // The global set-up is shared by the whole process, so it runs once however many
        // transports are made.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        _curl = curl_easy_init();
    }
    ~CurlHttpTransport() override {
        if (_curl) curl_easy_cleanup(_curl);
    }

    HttpResponse Send(const HttpRequest& request) override {
        HttpResponse response;
        if (!_curl) {
            response.Error = "libcurl could not be started";
            return response;
        }
        // The flag is not cleared again: after Abort, each later Send ends here.
        if (_aborted) {
            response.Error = "aborted";
            return response;
        }
        // One handle reused, so its connection stays open between requests (keep-alive).
        curl_easy_reset(_curl);
        // The reset above cleared the options but kept the connections, so each option has to be
        // set again for every request.
        curl_easy_setopt(_curl, CURLOPT_URL, request.Url.c_str());
        // Only the web's own protocols: a configured URL can never reach a file or another scheme.
        curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT_MS, long(request.TimeoutSeconds * 1000));
        // Connecting gets at most 5 s of the total: a timeout of 30 s gives 30000 ms and 5000 ms,
        // one of 2.5 s gives 2500 ms for both.
        curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(request.TimeoutSeconds, 5.0) * 1000));
        curl_easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
        if (request.Method == "POST" || request.Method == "PUT") {
            // libcurl keeps only the pointer, so the body must stay alive until the transfer ends.
            // The explicit size allows zero bytes in it.
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, request.Body.data());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.Body.size()));
        } else if (request.Method == "GET") {
            curl_easy_setopt(_curl, CURLOPT_HTTPGET, 1L);
        }
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.Headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // An empty Expect: no 100-continue round trip before a body.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &response.Body);
        curl_easy_setopt(_curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(_curl, CURLOPT_HEADERDATA, &response.RetryAfter);
        // Without this libcurl would not call OnProgress, and Abort could not stop a running
        // transfer.
        curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, &_aborted);
        char error[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(_curl, CURLOPT_ERRORBUFFER, error);

        const CURLcode rc = curl_easy_perform(_curl);
        // The handle uses the list during the transfer, so it is freed only now, before either
        // return.
        curl_slist_free_all(headers);
        if (rc != CURLE_OK) {
            response.Status = 0;
            response.Body.clear();
            // The buffer holds the more detailed text, but libcurl may leave it empty; the general
            // text for the code then stands in.
            response.Error = error[0] ? error : curl_easy_strerror(rc);
            return response;
        }
        long status = 0;
        curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
        response.Status = int(status);
        return response;
    }

    // Only sets the flag and returns at once. It is atomic because Send may be blocking another
    // thread at that moment.
    void Abort() override { _aborted = true; }

private:
    CURL* _curl = nullptr;
    std::atomic<bool> _aborted{false};
};

} // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() { return std::make_unique<CurlHttpTransport>(); }

} // namespace bw
