// bladewheel-server: the online leaderboards. Every submitted score is verified by
// replaying its run headless before it enters a board. See the README ("Running the
// leaderboard server") for the options, the config file and running it behind a proxy.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "server/Api.h"
#include "server/BoardStore.h"
#include "server/Cors.h"
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Verifier.h"

namespace bw::server {
namespace {

// Builds the settings from defaults, an optional JSON file and the command line, then wires the
// store, the verifier, the API and the HTTP server together and runs until SIGTERM or SIGINT. A
// request passes the CORS layer on its way to the API, and a verdict comes back from the verifier
// through a callback into the same API object. Run with --verify-worker, the program becomes a
// verification worker and leaves main before a store or a port is opened. Shutdown stops HTTP
// first and then drains the verifier.
struct ServerOptions {
    std::string Listen = "127.0.0.1:8787";
    std::string Db = "bladewheel-server.db";
    // Empty selects the SQLite file named by Db; anything else selects Redis, and Db is then not
    // used.
    std::string Redis{};
    std::vector<std::string> Content{};
    int Workers = 0; // 0: the machine's cores
    int Threads = 0; // 0: the machine's hardware threads
    size_t Queue = 1024;
    size_t MaxBody = 1 << 20;
    // This timeout (in seconds) and the four rate settings below have no command-line option: only
    // the config file can change them, so main's merge takes them from the file as they are.
    double VerifyTimeout = 30;
    double AddressRate = 200, AddressBurst = 400;
    double TokenRate = 2, TokenBurst = 10;
    std::vector<std::string> CorsOrigins{}; // pages that may call the API from a browser (none by default)
};

// The path this program was started from, which the verifier is given as the program for its
// workers. The /proc link does not depend on the working directory or on PATH, as argv[0] may;
// argv[0] is the fallback where the link cannot be read.
std::string SelfPath(const char* argv0) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return argv0;
    // readlink writes no terminator. It was offered one byte less than the buffer, so n is at most
    // 4095 and this index is in range.
    buf[n] = 0;
    return buf;
}

// Reads the config file's keys into options; a key the server does not know is an error.
bool ApplyConfig(const std::string& file, ServerOptions& o, std::string* why) {
    std::ifstream in(file);
    if (!in) return *why = file + ": cannot be read", false;
    // With exceptions switched off, a syntax error gives a discarded value instead of a throw, so
    // both kinds of bad file end in the same message.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return *why = file + ": not a JSON object", false;
    try {
        // Keys are applied one by one, so a failure can leave o partly changed; main passes a
        // scratch object and exits on false. Keys missing from the file keep their defaults.
        for (auto& [key, value] : j.items()) {
            if (key == "listen") o.Listen = value.get<std::string>();
            else if (key == "db") o.Db = value.get<std::string>();
            else if (key == "redis") o.Redis = value.get<std::string>();
            else if (key == "content") o.Content = value.get<std::vector<std::string>>();
            else if (key == "workers") o.Workers = value.get<int>();
            else if (key == "threads") o.Threads = value.get<int>();
            else if (key == "queue") o.Queue = value.get<size_t>();
            else if (key == "max_body") o.MaxBody = value.get<size_t>();
            else if (key == "verify_timeout") o.VerifyTimeout = value.get<double>();
            else if (key == "address_rate") o.AddressRate = value.get<double>();
            else if (key == "address_burst") o.AddressBurst = value.get<double>();
            else if (key == "token_rate") o.TokenRate = value.get<double>();
            else if (key == "token_burst") o.TokenBurst = value.get<double>();
            else if (key == "cors_origins") o.CorsOrigins = value.get<std::vector<std::string>>();
            else return *why = file + ": /" + key + ": unknown setting", false;
        }
    } catch (const nlohmann::json::exception& e) {
        return *why = file + ": a setting of the wrong type (" + e.what() + ")", false;
    }
    return true;
}

// Set by the signal handler and polled by main every 100 ms. The handler does nothing else,
// because little more than a lock-free atomic store is permitted inside a signal handler.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

} // namespace
} // namespace bw::server

// Exit codes: 2 for unusable settings, 1 when the store or the listening socket cannot be opened,
// 0 after an orderly stop. Command-line parse errors use CLI11's own codes.
int main(int argc, char** argv) {
    using namespace bw::server;
    ServerOptions o;
    bool worker = false;
    std::string config;
    CLI::App cli{"bladewheel-server: Bladewheel's online leaderboards; every score is verified by replaying its run.",
                 "bladewheel-server"};
    cli.add_option("--config", config, "A JSON file of settings (the options' names, '-' as '_'); options override it");
    // The returned option pointers are kept because the merge below has to know whether an option
    // was given, which its value alone cannot tell.
    auto* listen = cli.add_option("--listen", o.Listen, "HOST:PORT to listen on (default 127.0.0.1:8787)");
    auto* db = cli.add_option("--db", o.Db, "The SQLite file (the default store)");
    auto* redis =
        cli.add_option("--redis", o.Redis, "Keep everything in Redis at HOST:PORT (a node of a cluster will do)");
    auto* content =
        cli.add_option("--content", o.Content, "A content folder whose version the server verifies (repeat for more)");
    auto* workers = cli.add_option("--workers", o.Workers, "Verification worker processes (default: one per core)");
    auto* threads = cli.add_option("--threads", o.Threads, "HTTP threads (default: the machine's hardware threads)")
                        ->check(CLI::Range(0, 1024));
    auto* queue = cli.add_option("--queue", o.Queue, "Runs that may wait for verification; beyond: 503");
    auto* maxBody = cli.add_option("--max-body", o.MaxBody, "Largest request body in bytes; beyond: 413");
    auto* cors = cli.add_option(
        "--cors-origin", o.CorsOrigins,
        "A web page's origin (https://host[:port]) that may call the API from a browser (repeat for more)");
    // The empty group keeps this flag out of the help text.
    cli.add_flag("--verify-worker", worker)->group("");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here too, as a ParseError; exit prints the fitting text and returns the
        // code for it.
        return cli.exit(e);
    }
    // Comes before the config file is read, so a worker knows only the --content folders of its
    // own command line.
    if (worker) return RunVerifyWorker(o.Content);
    if (!config.empty()) {
        ServerOptions fromFile;
        std::string why;
        if (!ApplyConfig(config, fromFile, &why)) {
            std::fprintf(stderr, "bladewheel-server: %s\n", why.c_str());
            return 2;
        }
        // The command line wins over the file.
        ServerOptions merged = fromFile;
        // Each test asks whether the option was given, not what it holds: --workers 0 still
        // overrides "workers": 8 in the file. Lists are replaced whole, not joined. A new option
        // needs its line here, or it is lost whenever a config file is used.
        if (*listen) merged.Listen = o.Listen;
        if (*db) merged.Db = o.Db;
        if (*redis) merged.Redis = o.Redis;
        if (*content) merged.Content = o.Content;
        if (*workers) merged.Workers = o.Workers;
        if (*threads) merged.Threads = o.Threads;
        if (*queue) merged.Queue = o.Queue;
        if (*maxBody) merged.MaxBody = o.MaxBody;
        if (*cors) merged.CorsOrigins = o.CorsOrigins;
        o = merged;
    }
    if (o.Content.empty()) {
        std::fprintf(stderr, "bladewheel-server: no content to verify runs with; give --content DIR\n");
        return 2;
    }
    // The last colon splits host from port, so colons inside the host stay with the host.
    const size_t colon = o.Listen.rfind(':');
    int port = colon == std::string::npos ? -1 : std::atoi(o.Listen.c_str() + colon + 1);
    if (colon == std::string::npos || port < 0 || port > 65535) {
        std::fprintf(stderr, "bladewheel-server: --listen wants HOST:PORT, not %s\n", o.Listen.c_str());
        return 2;
    }
    if (const std::string why = Cors::Check(o.CorsOrigins); !why.empty()) {
        std::fprintf(stderr, "bladewheel-server: --cors-origin: %s\n", why.c_str());
        return 2;
    }
    // hardware_concurrency may return 0 when the count is unknown; max turns that into one worker.
    if (o.Workers <= 0) o.Workers = int(std::max(1u, std::thread::hardware_concurrency()));
    // A submission's answer waits for its commit (an acknowledged run is stored), so on SQLite
    // the HTTP threads bound how many commit at once: as many as the machine runs together.
    if (o.Threads <= 0 || o.Threads > 1024) o.Threads = int(std::max(1u, std::thread::hardware_concurrency()));

    auto store = o.Redis.empty() ? OpenSqliteStore(o.Db) : OpenRedisStore(o.Redis);
    if (!store) {
        std::fprintf(stderr, "bladewheel-server: %s\n", store.GetError().Message.c_str());
        return 1;
    }
    Metrics metrics;
    // The verifier's callback needs the API and the API needs the verifier. The callback therefore
    // captures this pointer by reference and sees the value assigned once both exist.
    Api* api = nullptr;
    Verifier verifier(VerifierDef{.Program = SelfPath(argv[0]),
                                  .ContentDirs = o.Content,
                                  .Workers = o.Workers,
                                  .QueueCapacity = o.Queue,
                                  .TimeoutSeconds = o.VerifyTimeout},
                      [&api](const VerifyJob& job, const Verdict& v) { api->OnVerdict(job, v); });
    // The replay limit is the smaller of the body limit and 4 MiB: the default body limit of
    // 1048576 stays as it is, while one of 8 MiB gives 4194304.
    Api handler(ApiDef{.MaxReplayBytes = std::min<size_t>(o.MaxBody, 4 << 20),
                       .AddressRate = o.AddressRate,
                       .AddressBurst = o.AddressBurst,
                       .TokenRate = o.TokenRate,
                       .TokenBurst = o.TokenBurst},
                **store, verifier, metrics);
    // Must be set before any job can reach the verifier, because its verdict is delivered through
    // this pointer; hence ResumePending comes after it.
    api = &handler;
    handler.ResumePending();

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Writing to a socket or pipe whose other end has closed then fails with EPIPE instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    // Declared before http and so destroyed after it: the server's callbacks hold references to
    // pages and handler.
    const Cors pages(o.CorsOrigins);
    auto http = HttpServer::Start(
        HttpServerDef{.Host = o.Listen.substr(0, colon),
                      .Port = (unsigned short)port,
                      .Threads = o.Threads,
                      .MaxBodyBytes = o.MaxBody,
                      .MarkOwnAnswer = [&pages](const HttpRequest& r, HttpResponse& a) { pages.MarkOwnAnswer(r, a); }},
        [&handler, &pages](const HttpRequest& r) {
            return pages.Handle(r, [&handler](const HttpRequest& q) { return handler.Handle(q); });
        });
    if (!http) {
        std::fprintf(stderr, "bladewheel-server: %s\n", http.GetError().Message.c_str());
        return 1;
    }
    LogLine("info", "listening",
            {{"address", o.Listen.substr(0, colon)},
             {"port", (*http)->Port()},
             {"store", o.Redis.empty() ? "sqlite" : "redis"},
             {"workers", o.Workers}});
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LogLine("info", "stopping: finishing accepted verifications", {{"queue", verifier.Depth()}});
    (*http)->Stop();
    // HTTP has stopped, so no request can add runs while the queue empties. The store and the API
    // must still be alive here, since the last verdicts are recorded through them.
    verifier.Drain();
    LogLine("info", "stopped");
    return 0;
}
