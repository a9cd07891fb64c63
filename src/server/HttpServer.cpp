/*
 * Serves HTTP/1.1 over Boost.Beast on a pool of threads that share one io_context. BeastServer
 * accepts connections and gives each a Session, which loops from Read through OnRead, the handler
 * and Reply back to Read while the connection is kept alive. Requests that cannot be parsed or are
 * too large are answered here without the handler. Stop closes the acceptor, waits briefly, then
 * ends the loop and joins the threads.
 */
#include "server/HttpServer.h"

#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/Log.h"

namespace bw::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// One connection. Each pending operation holds a shared_ptr to the session, so it lives until no
// operation is left. Its handlers run on the socket's strand, one at a time, so the members need
// no lock. _def and _handler refer to the server's own copies, which must outlive it.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const HttpServerDef& def, const HttpServer::Handler& handler)
        : _stream(std::move(socket)), _def(def), _handler(handler) {}

    void Start() { Read(); }

private:
    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
    const HttpServerDef& _def;
    const HttpServer::Handler& _handler;
    std::unique_ptr<http::request_parser<http::string_body>> _parser;
    std::shared_ptr<http::response<http::string_body>> _response;
    std::vector<char> _drainBuffer;
    size_t _drained = 0;
    bool _drainAfterReply = false;

    void Read() {
        // A Beast parser reads a single message, so each request needs a new one. _buffer is kept,
        // as it may already hold the start of the next request.
        _parser = std::make_unique<http::request_parser<http::string_body>>();
        _parser->body_limit(_def.MaxBodyBytes);
        _parser->header_limit(16 * 1024);
        _stream.expires_after(std::chrono::milliseconds(int64_t(_def.ReadTimeoutSeconds * 1000)));
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted) {
            Close();
            return;
        }
        if (ec == http::error::body_limit) {
            // The client may still be sending the body, so the connection is drained after the
            // answer instead of closed at once.
            _drainAfterReply = true;
            Reply(OwnAnswer(Error(413, "too_large", "the request body is larger than this server takes")), false);
            return;
        }
        if (ec) {
            if (ec != asio::error::connection_reset && ec != asio::error::eof)
                Reply(OwnAnswer(Error(400, "bad_request", "the request is not valid HTTP/1.1")), false);
            else Close();
            return;
        }
        HttpRequest in = Request();
        in.Body = _parser->get().body();
        // The handler runs here, on an io thread; while it blocks, one fewer thread serves the
        // other connections.
        Reply(_handler(in), _parser->get().keep_alive());
    }

    // What the parser has of the request: all of it once read, the headers before the fault otherwise.
    HttpRequest Request() {
        const auto& req = _parser->get();
        HttpRequest in;
        in.Method = std::string(req.method_string());
        in.Target = std::string(req.target());
        if (auto it = req.find(http::field::authorization); it != req.end())
            in.Authorization = std::string(it->value());
        if (auto it = req.find(http::field::origin); it != req.end()) in.Origin = std::string(it->value());
        beast::error_code peerError;
        auto peer = _stream.socket().remote_endpoint(peerError);
        // The lookup fails when the peer has already gone; such requests all share the address
        // "?".
        in.Address = peerError ? std::string("?") : peer.address().to_string();
        return in;
    }

    HttpResponse OwnAnswer(HttpResponse answer) {
        // The handler is not called for these answers, so whatever it adds to a reply for the page
        // must be added by this optional callback.
        if (_def.MarkOwnAnswer) _def.MarkOwnAnswer(Request(), answer);
        return answer;
    }

    static HttpResponse Error(int status, const char* code, const char* message) {
        // Nothing is escaped, so code and message must be free of quotes and backslashes.
        return {.Status = status,
                .Body = std::string("{\"error\":{\"code\":\"") + code + "\",\"message\":\"" + message + "\"}}"};
    }

    void Reply(const HttpResponse& r, bool keepAlive) {
        // Kept in a member because async_write only refers to the message, which must live until
        // the write completes. 11 stands for HTTP/1.1.
        _response = std::make_shared<http::response<http::string_body>>(http::status(r.Status), 11);
        _response->set(http::field::server, "bladewheel-server");
        _response->set(http::field::content_type, r.ContentType);
        _response->set(http::field::cache_control, "no-store");
        if (r.RetryAfter > 0) _response->set(http::field::retry_after, std::to_string(r.RetryAfter));
        for (const auto& [name, value] : r.Headers) _response->set(name, value);
        _response->keep_alive(keepAlive);
        _response->body() = r.Body;
        // Derives Content-Length from the body, so it must come after the body is set.
        _response->prepare_payload();
        http::async_write(_stream, *_response, [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
            if (!ec && self->_drainAfterReply) {
                self->Drain();
                return;
            }
            if (ec || !keepAlive) {
                self->Close();
                return;
            }
            self->Read();
        });
    }

    // After refusing a body part-way: stop sending and read (and drop) what the client
    // still sends, for a bounded time and amount, so closing does not reset the
    // connection before the client has read the answer.
    void Drain() {
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        // The deadline starts anew on each pass, so 5 seconds bounds one silence, while the total
        // is capped at 64 << 20 = 67108864 bytes. Either limit, or the client closing, ends the
        // loop.
        _stream.expires_after(std::chrono::seconds(5));
        _drainBuffer.resize(64 * 1024);
        _stream.async_read_some(asio::buffer(_drainBuffer),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    self->_drained += n;
                                    if (ec || self->_drained > (64u << 20)) {
                                        beast::error_code ignored;
                                        self->_stream.socket().close(ignored);
                                        return;
                                    }
                                    self->Drain();
                                });
    }

    void Close() {
        beast::error_code ec;
        // Ends the sending side only. No new operation is started, so the socket itself closes
        // when the last reference to the session goes.
        _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }
};

class BeastServer : public HttpServer {
public:
    BeastServer(HttpServerDef def, Handler handler)
        : _def(std::move(def)), _handler(std::move(handler)), _io(std::max(1, _def.Threads)), _acceptor(_io) {}

    ~BeastServer() override { Stop(); }

    Result<void> Listen() {
        beast::error_code ec;
        auto address = asio::ip::make_address(_def.Host, ec);
        if (ec) return MakeError(ErrorCode::InvalidValue, "listen: " + _def.Host + " is not an IP address");
        tcp::endpoint endpoint(address, _def.Port);
        _acceptor.open(endpoint.protocol(), ec);
        if (!ec) _acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) _acceptor.bind(endpoint, ec);
        if (!ec) _acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            return MakeError(ErrorCode::Io,
                             "listen on " + _def.Host + ":" + std::to_string(_def.Port) + ": " + ec.message());
        // Read back from the socket, because port 0 lets the system choose one.
        _port = _acceptor.local_endpoint().port();
        // Must come before the threads start: run() returns at once when the io_context has no
        // work.
        Accept();
        for (int i = 0; i < std::max(1, _def.Threads); ++i) _threads.emplace_back([this] { _io.run(); });
        return {};
    }

    unsigned short Port() const override { return _port; }

    void Stop() override {
        // The destructor calls Stop again after an explicit call; the exchange makes the second
        // one do nothing. It must not be called from a handler, as an io thread cannot join
        // itself.
        if (_stopped.exchange(true)) return;
        asio::post(_acceptor.get_executor(), [this] {
            beast::error_code ec;
            _acceptor.close(ec);
        });
        // Connections finish their answer; idle keep-alive ones end at their read timeout,
        // so give them a moment and then stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _io.stop();
        for (std::thread& t : _threads) t.join();
        _threads.clear();
    }

private:
    HttpServerDef _def;
    Handler _handler;
    // Declared after _def, whose thread count it needs, and before _acceptor, which is built on
    // it.
    asio::io_context _io;
    tcp::acceptor _acceptor;
    std::vector<std::thread> _threads;
    unsigned short _port = 0;
    std::atomic<bool> _stopped{false};

    void Accept() {
        // Each socket gets its own strand, which is what keeps a session's handlers from
        // overlapping. One accept is pending at a time and each completion starts the next;
        // closing the acceptor in Stop gives operation_aborted, which ends the chain.
        _acceptor.async_accept(asio::make_strand(_io), [this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (ec != asio::error::operation_aborted) {
                    LogLine("warning", "accept failed: " + ec.message());
                    if (_acceptor.is_open()) Accept();
                }
                return;
            }
            std::make_shared<Session>(std::move(socket), _def, _handler)->Start();
            Accept();
        });
    }
};

} // namespace

Result<std::unique_ptr<HttpServer>> HttpServer::Start(HttpServerDef def, Handler handler) {
    auto server = std::make_unique<BeastServer>(std::move(def), std::move(handler));
    // On failure the server is destroyed on return, which runs Stop with no threads to join.
    if (auto r = server->Listen(); !r) return r.GetError();
    return std::unique_ptr<HttpServer>(std::move(server));
}

} // namespace bw::server
