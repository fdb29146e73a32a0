// WebSocket client of the signalling connection: "ws://" or "wss://" URLs, one
// connection, text messages. Connect and handshake together are bounded and run
// under the client's own I/O gate, so stop() from any thread ends them at once.
#pragma once

#include "base/io_gate.h"
#include "p2p/signal/ws_reader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

typedef struct ssl_st SSL;

namespace vxp2p {

struct WsUrl {
    bool tls = false;
    std::string host; // without brackets for an IPv6 literal
    int port = 0;
    std::string path; // what the request line carries, always starting with "/"
    std::string hostHeader;
};

// Accepted: "ws://" or "wss://", a host (name, IPv4, or [IPv6]), an optional
// ":port" (default 80 / 443), an optional "/path?query" taken unchanged. URLs of
// 512 characters or more, other schemes, user info and bad ports are refused.
std::optional<WsUrl> parseWsUrl(const std::string& url);

enum class WsFailure {
    None,
    BadUrl,
    Connect,   // no TCP connection, or the TLS handshake failed
    Timeout,   // connect and handshake did not finish within the limit
    Stopped,   // stop() was called
    Handshake, // not a 101, or a wrong Sec-WebSocket-Accept
    Protocol,  // a frame or message over the size bound, or a malformed frame
    Closed,    // the server closed the connection
};

class WsClient {
public:
    struct Options {
        int timeoutMs = 5000;              // connect and handshake together
        std::function<int64_t()> nowMs;    // monotonic clock; empty: the system's
        std::function<bool(uint8_t*, size_t)> keySource; // handshake key; empty: RAND_bytes
    };

    enum class Read { Message, Nothing, Closed };

    WsClient();
    explicit WsClient(Options options);
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Opens a connection (closing an earlier one). False with failure() set.
    bool connect(const std::string& url);

    // Sends one text message; false at once when the connection is not open.
    bool sendText(const std::string& text);

    // Waits at most timeoutMs (on the client's clock) for the next whole text or
    // binary message. Pings are answered, a close frame is answered and ends the
    // connection. Returns Closed at once when the connection is not open. With 0 it
    // takes only what has already arrived.
    Read read(std::string* message, int timeoutMs);

    // Sends a close frame (when open) and closes the socket. Owner thread only.
    void close();

    // Ends a running connect or read at once, from any thread; the client stays
    // stopped for good.
    void stop();

    bool isOpen() const { return open_.load(); }
    // True while the connection sends each frame at once (Nagle off). Owner thread;
    // a test seam.
    bool sendsAtOnce() const;
    WsFailure failure() const { return failure_.load(); }
    const std::string& failureText() const { return failureText_; }

private:
    int64_t now() const;
    bool fail(WsFailure failure, const std::string& text, bool warn);
    bool handshake(const WsUrl& url, int64_t deadline);
    // Reads what is available into in_, waiting at most until deadline. 1 bytes
    // read, 0 nothing yet, -1 closed or failed (failure set).
    int fill(int64_t deadline, bool connecting);
    bool sendAll(const uint8_t* data, size_t size);
    bool sendFrame(uint8_t opcode, const uint8_t* payload, size_t size);
    // Takes frames out of what was read; 1 a message is ready, 0 more bytes needed, -1 failed.
    int takeFrames(std::string* message);
    void dropSocket();

    Options options_;
    MacOnvifIo::Gate gate_;
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    std::string in_; // the handshake's reply, then bytes on their way to the reader
    WsMessageReader reader_;
    std::mutex sendMutex_;
    std::atomic<bool> open_{false};
    std::atomic<WsFailure> failure_{WsFailure::None};
    std::string failureText_;
};

const char* wsFailureName(WsFailure failure);

} // namespace vxp2p
