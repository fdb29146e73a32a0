// WebSocket client: URL parsing, the bounded handshake and message framing.
#include "p2p/signal/ws_client.h"

#include "base/base64.h"
#include "base/net_conn.h"
#include "base/sha1.h"
#include "base/sys_log.h"
#include "base/tls_client.h"
#include "base/ws_frame.h"

#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vxp2p {

namespace {

constexpr size_t kMaxUrl = 512;
// Checked before each read, so the buffer can pass this by at most one read of 4096 bytes.
constexpr size_t kMaxHead = 8192;
// The longest single poll in fill; between polls it looks at the stop flag and the deadline again.
constexpr int kSliceMs = 50;
// Fixed by the WebSocket standard (RFC 6455): the server joins it to the client's key to prove
// that it understood the upgrade.
constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

enum : uint8_t { kText = 1, kClose = 8, kPong = 10 };

std::string lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 127 may become.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r");
    // For a lone "\r" begin is 0 and end is npos, so the length wraps round to 0 and the result is
    // still empty.
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Computes the Sec-WebSocket-Accept value the server must return for key: the SHA-1 of key and
// GUID in base64. The 20 digest bytes become 28 characters, which fit the buffer with their
// terminator.
std::string acceptFor(const std::string& key)
{
    std::string joined = key + kAcceptGuid;
    sha1_context ctx;
    unsigned char digest[20];
    sha1_starts(&ctx);
    sha1_update(&ctx, reinterpret_cast<const unsigned char*>(joined.data()), static_cast<uint32_t>(joined.size()));
    sha1_finish(&ctx, digest);
    char text[40];
    base64_encode(digest, sizeof digest, text, sizeof text);
    return text;
}

} // namespace

std::optional<WsUrl> parseWsUrl(const std::string& url)
{
    if (url.size() >= kMaxUrl)
        return std::nullopt;
    WsUrl result;
    std::string rest;
    std::string head = lower(url.substr(0, std::min<size_t>(url.size(), 6)));
    if (head.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else if (head == "wss://") {
        result.tls = true;
        rest = url.substr(6);
    } else {
        return std::nullopt;
    }
    // Host and path are copied as they are into the request text, where a space or line break
    // would end the field early.
    for (char c : rest)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '#' || c == '\0')
            return std::nullopt;

    size_t pathStart = rest.find_first_of("/?");
    std::string authority = rest.substr(0, pathStart);
    result.path = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
    if (result.path[0] == '?')
        result.path.insert(0, "/");
    if (authority.empty() || authority.find('@') != std::string::npos)
        return std::nullopt;

    std::string portText;
    // An IPv6 address comes in brackets, as its own colons could not be told from the port's. The
    // host is kept without them, as the connect and the loopback test use it; "[]" and a bracketed
    // text without a colon are refused.
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos || close == 1)
            return std::nullopt;
        result.host = authority.substr(1, close - 1);
        if (result.host.find(':') == std::string::npos)
            return std::nullopt;
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':' || after.size() == 1)
                return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        // Splits at the first colon. An IPv6 address without brackets therefore leaves more colons
        // in portText and fails the digit check below.
        size_t colon = authority.find(':');
        result.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
        if (result.host.empty())
            return std::nullopt;
    }
    const int defaultPort = result.tls ? 443 : 80;
    result.port = defaultPort;
    if (!portText.empty()) {
        // Five digits at most keep stoi within int, so it cannot throw; a value such as 99999 gets
        // past this and is refused by the range check.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        result.port = std::stoi(portText);
        if (result.port < 1 || result.port > 65535)
            return std::nullopt;
    }
    std::string hostText = result.host.find(':') != std::string::npos ? "[" + result.host + "]" : result.host;
    result.hostHeader = result.port == defaultPort ? hostText : hostText + ":" + std::to_string(result.port);
    return result;
}

const char* wsFailureName(WsFailure failure)
{
    switch (failure) {
    case WsFailure::None: return "none";
    case WsFailure::BadUrl: return "bad url";
    case WsFailure::Connect: return "connect failed";
    case WsFailure::Timeout: return "timed out";
    case WsFailure::Stopped: return "stopped";
    case WsFailure::Handshake: return "bad handshake";
    case WsFailure::Protocol: return "protocol error";
    case WsFailure::Closed: return "closed";
    }
    return "unknown";
}

WsClient::WsClient() : WsClient(Options{}) {}

WsClient::WsClient(Options options) : options_(std::move(options)) {}

WsClient::~WsClient()
{
    // Drops the connection without a close frame; close() is the way that sends one.
    dropSocket();
}

int64_t WsClient::now() const
{
    // The fallback is the steady clock, so setting the system time does not move a running
    // deadline.
    if (options_.nowMs)
        return options_.nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The common end of a failed step: records the reason, drops the connection and returns false, so
// callers can return its result directly. Callers that report by number discard it with ", -1".
bool WsClient::fail(WsFailure failure, const std::string& text, bool warn)
{
    // A stop wins over whatever error the shut-down socket produced; a deadline
    // that passed first stays a time-out.
    if (failure != WsFailure::Timeout && gate_.isStopped()) {
        failure = WsFailure::Stopped;
        warn = false;
    }
    // Keeps whether the connection was open before the flag drops; without warn the reason is only
    // recorded, and a Closed failure is logged only for a connection that had been open.
    const bool wasOpen = open_.exchange(false);
    failure_ = failure;
    failureText_ = failure == WsFailure::Stopped ? std::string("stopped") : text;
    if (warn && (wasOpen || failure != WsFailure::Closed))
        log_ios_print(LL_WARN, "%s, %s\r\n", "WsClient", failureText_.c_str());
    dropSocket();
    return false;
}

void WsClient::dropSocket()
{
    open_ = false;
    // Unregistered before the descriptor is closed: the system may give the same number to another
    // connection, which a late stop would then shut down.
    gate_.clearConnectedSocket();
    if (ssl_ != nullptr) {
        tls_client_close(ssl_);
        ssl_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Leftover bytes or half a frame of this connection must not be read as the start of the next
    // one.
    in_.clear();
    reader_.clear();
}

void WsClient::stop()
{
    // Touches the gate alone, since another thread may be using the socket and TLS state. That
    // thread notices the stop and cleans up through fail. connect does not clear the stop, so a
    // stopped client cannot be used again.
    gate_.stop();
}

bool WsClient::connect(const std::string& url)
{
    dropSocket();
    failure_ = WsFailure::None;
    failureText_.clear();
    std::optional<WsUrl> parsed = parseWsUrl(url);
    if (!parsed)
        return fail(WsFailure::BadUrl, "unusable WebSocket URL", false);
    if (gate_.isStopped())
        return fail(WsFailure::Stopped, "stopped", false);

    // One deadline covers TCP, TLS and the handshake: with 5000 ms, a TCP connect that takes 3000
    // leaves 2000 for the rest.
    const int64_t deadline = now() + options_.timeoutMs;
    {
        MacOnvifIo::GateScope scope(&gate_);
        const int left = static_cast<int>(std::max<int64_t>(deadline - now(), 1));
        fd_ = tcp_connect(parsed->host.c_str(), parsed->port, left);
    }
    if (fd_ <= 0) {
        // 0 counts as failure too. It must become -1, because dropSocket closes any descriptor
        // from 0 up.
        fd_ = -1;
        return fail(WsFailure::Connect, "cannot connect to " + parsed->hostHeader, false);
    }
    // Registered for the life of the connection: a stop shuts it down and wakes
    // the handshake or a read at once.
    if (!gate_.watchConnectedSocket(fd_))
        return fail(WsFailure::Stopped, "stopped", false);
    // Each frame leaves at once: a request that follows one with no reply (the
    // "listen") would otherwise wait for the server's delayed ACK (40 ms).
    const int noDelay = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (now() >= deadline)
        return fail(WsFailure::Timeout, "connect timed out", false);

    if (parsed->tls) {
        char error[256] = {0};
        const int left = static_cast<int>(std::max<int64_t>(deadline - now(), 1));
        ssl_ = tls_client_connect(fd_, parsed->host.c_str(), parsed->port, left, error, sizeof error);
        if (ssl_ == nullptr)
            return fail(WsFailure::Connect, std::string("TLS: ") + error, false);
    }
    if (!handshake(*parsed, deadline))
        return false;
    // Set last: until here sendText and read refuse to work.
    open_ = true;
    return true;
}

// Sends the upgrade request, collects the reply up to its blank line, then checks the status line
// and the two headers that prove the upgrade. On failure fail has already dropped the connection,
// so connect just returns.
bool WsClient::handshake(const WsUrl& url, int64_t deadline)
{
    uint8_t nonce[16];
    const bool haveKey = options_.keySource ? options_.keySource(nonce, sizeof nonce)
                                            : RAND_bytes(nonce, sizeof nonce) == 1;
    if (!haveKey)
        return fail(WsFailure::Handshake, "no random key", true);
    char key[32];
    // 16 bytes become 24 characters of base64, which fit key with the terminator.
    base64_encode(nonce, sizeof nonce, key, sizeof key);

    std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + url.hostHeader +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                          "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!sendAll(reinterpret_cast<const uint8_t*>(request.data()), request.size()))
        return fail(WsFailure::Connect, "handshake not sent", false);

    size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
        if (in_.size() > kMaxHead)
            return fail(WsFailure::Handshake, "handshake reply too long", true);
        // fill returns 0 at the deadline without recording a failure; the loop comes back here and
        // reports the time-out.
        if (now() >= deadline)
            return fail(WsFailure::Timeout, "handshake timed out", false);
        if (fill(deadline, true) < 0)
            return false;
    }
    std::string head = in_.substr(0, end);
    // Only the head is removed. A server may send its first frame together with the reply, and
    // those bytes stay in in_ for takeFrames.
    in_.erase(0, end + 4);

    size_t lineEnd = head.find("\r\n");
    std::string status = head.substr(0, lineEnd);
    // "HTTP/1.1 101" is 12 characters long, so the next one must be a space or the end of the
    // line; "HTTP/1.1 1012" is refused.
    if (status.rfind("HTTP/1.1 101", 0) != 0 || (status.size() > 12 && status[12] != ' '))
        return fail(WsFailure::Handshake, "handshake refused: " + status.substr(0, 80), true);
    bool upgrade = false;
    bool accepted = false;
    const std::string expected = acceptFor(key);
    // lineEnd stands on the line break before the header to be read, hence the +2; it becomes npos
    // after the last header.
    while (lineEnd != std::string::npos) {
        size_t next = head.find("\r\n", lineEnd + 2);
        std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        lineEnd = next;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Header names and the "websocket" token ignore case, while the accept value must match
        // exactly because base64 is case-sensitive.
        std::string name = lower(trim(line.substr(0, colon)));
        std::string value = trim(line.substr(colon + 1));
        if (name == "upgrade")
            upgrade = lower(value) == "websocket";
        else if (name == "sec-websocket-accept")
            accepted = value == expected;
    }
    if (!upgrade || !accepted)
        return fail(WsFailure::Handshake, upgrade ? "wrong Sec-WebSocket-Accept" : "no WebSocket upgrade", true);
    return true;
}

// Waits until deadline for bytes and appends one read of them to in_. Returns 1 when bytes came, 0
// when the deadline passed with none, and -1 when the connection is gone. connecting selects the
// error text and whether a failure is logged as a warning.
int WsClient::fill(int64_t deadline, bool connecting)
{
    uint8_t buffer[4096];
    for (;;) {
        if (gate_.isStopped())
            return fail(WsFailure::Stopped, "stopped", false), -1;
        if (fd_ < 0)
            return -1;
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll could
        // wait although data is there.
        const bool pending = ssl_ != nullptr && SSL_pending(ssl_) > 0;
        if (!pending) {
            // At the deadline one last look without waiting: a read of 0 ms takes
            // what the socket already holds.
            const int64_t left = std::max<int64_t>(deadline - now(), 0);
            pollfd wait{fd_, POLLIN, 0};
            const int n = ::poll(&wait, 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
            if (n < 0 && errno != EINTR)
                return fail(WsFailure::Closed, "poll failed", connecting), -1;
            // An empty slice or an interrupted poll ends the wait only when no time was left;
            // otherwise the stop flag is checked again.
            if (n <= 0) {
                if (left == 0)
                    return 0;
                continue;
            }
        }
        ssize_t got;
        if (ssl_ != nullptr) {
            got = SSL_read(ssl_, buffer, sizeof buffer);
            if (got <= 0) {
                const int error = SSL_get_error(ssl_, static_cast<int>(got));
                // The socket had bytes but not yet a whole TLS record, or TLS has to write first;
                // neither is an error.
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
                    continue;
            }
        } else {
            got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
        }
        // The shutdown made by a stop also ends up here; fail then records Stopped instead of
        // Closed.
        if (got <= 0)
            return fail(WsFailure::Closed, connecting ? "server closed during the handshake" : "server closed the connection",
                        connecting), -1;
        in_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
        return 1;
    }
}

bool WsClient::sendAll(const uint8_t* data, size_t size)
{
    // Held until all bytes are out, because a send may take only part of them and another frame
    // must not land in between.
    std::lock_guard<std::mutex> lock(sendMutex_);
    while (size > 0) {
        ssize_t sent;
        if (ssl_ != nullptr) {
            // SSL_write takes its length as an int, so larger sizes go out in pieces.
            sent = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        } else {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the process.
            sent = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
        }
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool WsClient::sendFrame(uint8_t opcode, const uint8_t* payload, size_t size)
{
    if (size >= WS_MAXMESSAGE)
        return false;
    // The largest WebSocket header: 2 fixed bytes, 8 of extended length and 4 of mask.
    constexpr size_t kRoom = 14;
    std::vector<uint8_t> frame(kRoom + size);
    if (size > 0)
        std::memcpy(frame.data() + kRoom, payload, size);
    const int header = ws_encode_data(frame.data() + kRoom, static_cast<uint32_t>(size), opcode, 1);
    if (header < 0)
        return false;
    // The header ends where the payload begins, so both leave in one piece. A 6-byte header, for
    // example, starts at offset 8.
    return sendAll(frame.data() + kRoom - header, size + static_cast<size_t>(header));
}

bool WsClient::sendText(const std::string& text)
{
    if (!open_ || fd_ < 0)
        return false;
    if (!sendFrame(kText, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        // An oversized text was refused before anything was written, so the connection stays
        // usable. After other failures part of a frame may be out, and the connection is dropped.
        if (text.size() >= WS_MAXMESSAGE)
            return false;
        return fail(WsFailure::Closed, "send failed", true);
    }
    return true;
}

// Works through the buffered frames until one message is complete. Returns 1 with the message, 0
// when more bytes are needed, and -1 when the connection was dropped. Pings are answered on the
// way and are not reported to the caller.
int WsClient::takeFrames(std::string* message)
{
    // After the handshake every byte read goes to the frame reader.
    if (!in_.empty()) {
        reader_.append(in_.data(), in_.size());
        in_.clear();
    }
    for (;;) {
        std::string payload;
        switch (reader_.next(&payload)) {
        case WsMessageReader::Step::NeedMore:
            return 0;
        case WsMessageReader::Step::Message:
            *message = std::move(payload);
            return 1;
        case WsMessageReader::Step::Ping:
            // The pong must carry the ping's own payload back.
            if (!sendFrame(kPong, reinterpret_cast<const uint8_t*>(payload.data()), payload.size()))
                return fail(WsFailure::Closed, "pong not sent", true), -1;
            break;
        case WsMessageReader::Step::Close:
            // The result is ignored because the connection is dropped next in either case.
            sendFrame(kClose, nullptr, 0);
            return fail(WsFailure::Closed, "server closed the connection", false), -1;
        case WsMessageReader::Step::Error:
            return fail(WsFailure::Protocol, payload, true), -1;
        }
    }
}

WsClient::Read WsClient::read(std::string* message, int timeoutMs)
{
    if (!open_ || fd_ < 0)
        return Read::Closed;
    // A negative time-out counts as 0, which still takes what has already arrived. The deadline is
    // set once, so pings and partial frames do not extend the wait.
    const int64_t deadline = now() + std::max(timeoutMs, 0);
    for (;;) {
        // Buffered frames come before the socket: when one read brought two messages, the second
        // is returned by the next call without waiting.
        const int taken = takeFrames(message);
        if (taken > 0)
            return Read::Message;
        if (taken < 0)
            return Read::Closed;
        const int filled = fill(deadline, false);
        if (filled < 0)
            return Read::Closed;
        if (filled == 0)
            return Read::Nothing;
    }
}

bool WsClient::sendsAtOnce() const
{
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    // Asks the system for the option, since the result of setting it in connect is not kept.
    return open_ && fd_ >= 0 && getsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) == 0 && noDelay != 0;
}

void WsClient::close()
{
    // Says goodbye only on an open connection and does not wait for the server's close frame.
    if (open_ && fd_ >= 0)
        sendFrame(kClose, nullptr, 0);
    dropSocket();
}

} // namespace vxp2p
