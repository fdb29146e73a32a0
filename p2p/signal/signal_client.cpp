// Signalling client: request and reply over one WebSocket, the offer polling with
// its growing wait, and the answer.
#include "p2p/signal/signal_client.h"

#include "base/sys_log.h"
#include "p2p/signal/signal_reply.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 50;
constexpr int kDrainMs = 10;
constexpr int kDrainMaxMessages = 256;

bool isLoopbackHost(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string localHostName()
{
    char name[256] = {};
    // The last byte is kept out of the call's reach, so the zeroed buffer stays terminated even
    // when the name is cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

std::string dumpCompact(const nlohmann::json& object)
{
    // Text that is not UTF-8 is replaced rather than refused: the server gets a request.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

P2PSignalClient::P2PSignalClient(std::string listenId) : P2PSignalClient(std::move(listenId), Options()) {}

P2PSignalClient::P2PSignalClient(std::string listenId, Options options)
    : listenId_(std::move(listenId)), options_(std::move(options))
{
}

P2PSignalClient::~P2PSignalClient()
{
    // Comes before the close, so that a back-off sleep or a request holding ioMutex_ ends instead
    // of keeping closeWebSocket waiting.
    setStopping(true);
    closeWebSocket();
}

void P2PSignalClient::setServerUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(socketMutex_);
    url_ = url;
}

std::string P2PSignalClient::serverUrl() const
{
    std::lock_guard<std::mutex> lock(socketMutex_);
    return url_;
}

std::shared_ptr<vxp2p::WsClient> P2PSignalClient::currentSocket() const
{
    std::lock_guard<std::mutex> lock(socketMutex_);
    return socket_;
}

void P2PSignalClient::setStopping(bool stopping)
{
    // Stored before the socket is looked up, while reconnect publishes its socket before it reads
    // this flag. Whichever runs first, at least one side sees the other and stops the socket.
    stopping_.store(stopping);
    if (!stopping)
        return;
    // Cuts a connect or a reply wait at once; the socket is done for good, so the
    // flags drop with it.
    if (std::shared_ptr<vxp2p::WsClient> ws = currentSocket()) {
        ws->stop();
        webSocketOpen_.store(false);
        connected_.store(false);
    }
}

bool P2PSignalClient::reconnect()
{
    // Cleared even when the client is already connected, so that the next closeWebSocket does its
    // work instead of skipping it.
    closed_.store(false);
    if (connected_.load())
        return true;
    bool expected = false;
    // The winner of this exchange goes on to connect; the loser leaves here rather than queue on
    // ioMutex_ for the length of a connect.
    if (!connecting_.compare_exchange_strong(expected, true)) {
        log_ios_print(LL_INFO, "[Signal-CLIENT] reconnect() SKIP - already connecting\r\n");
        return false;
    }
    std::lock_guard<std::mutex> io(ioMutex_);
    // Checked again because another caller may have finished connecting between the first check
    // and the exchange. It sets connected_ before it clears connecting_, so whoever wins the
    // exchange after it sees the new connection here.
    if (connected_.load()) {
        connecting_.store(false);
        return true;
    }
    std::shared_ptr<vxp2p::WsClient> old;
    std::string url;
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        // Taken out under the pointer lock but closed after it is released: close() may send a
        // frame, and setStopping must not wait for that to reach the pointer.
        old = std::move(socket_);
        url = url_;
    }
    if (old)
        old->close();
    webSocketOpen_.store(false);

    std::optional<vxp2p::WsUrl> parsed = vxp2p::parseWsUrl(url);
    // The exchange stands last in the condition, so the one warning per client is used up only
    // when it is really written.
    if (parsed && !parsed->tls && !isLoopbackHost(parsed->host) && !warnedPlainText_.exchange(true))
        log_ios_print(LL_WARN, "[Signal-CLIENT] signalling over ws:// sends the verification code unencrypted (%s)\r\n",
                      parsed->host.c_str());

    vxp2p::WsClient::Options wsOptions;
    wsOptions.timeoutMs = options_.connectTimeoutMs;
    wsOptions.keySource = options_.keySource;
    auto ws = std::make_shared<vxp2p::WsClient>(wsOptions);
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        socket_ = ws;
    }
    // A debt belongs to the connection it was made on; a late reply cannot arrive on the new
    // socket.
    replyOwed_ = false;
    log_ios_print(LL_INFO, "[Signal-CLIENT] WS reconnect...\r\n");
    // A stop that came before the socket was published must still cut it.
    if (stopping_.load())
        ws->stop();
    if (!stopping_.load() && ws->connect(url)) {
        webSocketOpen_.store(true);
        connected_.store(true);
        connecting_.store(false);
        lastFailure_.store(vxp2p::WsFailure::None);
        log_ios_print(LL_INFO, "[Signal-CLIENT] WS reconnected !\r\n");
        if (!listenId_.empty()) {
            nlohmann::json listen = {{"action", "listen"}, {"id", listenId_}};
            // Its reply is not awaited and its result does not change the return value. If the
            // socket is lost here, the next request finds out through socketUsable.
            ws->sendText(dumpCompact(listen));
        }
        return true;
    }
    // A URL that does not parse is reported as BadUrl even during a stop, since no retry can
    // succeed until the URL is changed.
    lastFailure_.store(!parsed ? vxp2p::WsFailure::BadUrl
                       : stopping_.load() ? vxp2p::WsFailure::Stopped
                                          : ws->failure());
    log_ios_print(LL_WARN, "[Signal-CLIENT] WS reconnect FAIL ! (%s)\r\n",
                  parsed ? vxp2p::wsFailureName(ws->failure()) : "bad signalling server URL");
    connecting_.store(false);
    connected_.store(false);
    webSocketOpen_.store(false);
    return false;
}

void P2PSignalClient::closeWebSocket()
{
    std::shared_ptr<vxp2p::WsClient> ws;
    {
        // A request or connect in progress holds ioMutex_: cut it first.
        std::lock_guard<std::mutex> lock(socketMutex_);
        ws = socket_;
    }
    // Of several callers one does the closing. closed_ starts true, so a client that was never
    // asked to connect also leaves here.
    if (closed_.exchange(true)) {
        log_ios_print(LL_DEBUG, "[Signal-CLIENT] WS already closed -> skip\r\n");
        return;
    }
    connected_.store(false);
    connecting_.store(false);
    if (ws)
        ws->stop();
    // Waits for the request or connect in progress, which the stop above has cut short. Taken
    // before that stop, it could wait for a full reply or connect time-out.
    std::lock_guard<std::mutex> io(ioMutex_);
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        // While this call waited for ioMutex_ a reconnect may have published another socket; only
        // the one stopped above is dropped.
        if (socket_ == ws)
            socket_.reset();
    }
    replyOwed_ = false;
    webSocketOpen_.store(false);
    log_ios_print(LL_INFO, "[Signal-CLIENT] WebSocket closed\r\n");
}

bool P2PSignalClient::socketUsable(const std::shared_ptr<vxp2p::WsClient>& ws)
{
    if (ws && webSocketOpen_.load() && ws->isOpen())
        return true;
    // The exchange lets one caller report the loss, so repeated checks of the same dead socket log
    // it once.
    if (ws && webSocketOpen_.exchange(false)) {
        // The server closed it (or a frame broke the bounds): a dead socket is not connected.
        connected_.store(false);
        // The socket wrote its own warning when a frame broke the bounds.
        log_ios_print(LL_INFO, "[Signal-CLIENT] WebSocket lost (%s)\r\n", vxp2p::wsFailureName(ws->failure()));
    }
    return false;
}

void P2PSignalClient::drain()
{
    std::shared_ptr<vxp2p::WsClient> ws = currentSocket();
    if (stopping_.load() || !socketUsable(ws))
        return;
    // The debt is read and then cleared whether or not the reply turns up, so one lost reply costs
    // a single drain its wait and not each later request. The wait applies to each read: the drain
    // ends after the first 10 ms without a message.
    const int waitMs = replyOwed_ ? kDrainMs : 0;
    replyOwed_ = false;
    if (waitMs > 0)
        drainsWaited_.fetch_add(1);
    // Bounded: a server that never stops pushing cannot hold a request here.
    std::string dropped;
    int n = 0;
    while (n < kDrainMaxMessages && !stopping_.load() &&
           ws->read(&dropped, waitMs) == vxp2p::WsClient::Read::Message)
        ++n;
    // Both callers of drain hold ioMutex_, so a plain compare and store is enough.
    if (n > longestDrain_.load())
        longestDrain_.store(n);
    // The reads may have found the connection closed; this brings the flags up to date before the
    // caller relies on them.
    socketUsable(ws);
}

void P2PSignalClient::pump()
{
    if (stopping_.load())
        return;
    std::lock_guard<std::mutex> io(ioMutex_);
    drain();
}

// Sends one request and returns the raw text of its reply, or an empty string when it was not sent
// or no reply came in time. ioMutex_ is held from the check to the reply, so replies cannot be
// mixed up between threads. With forOfferRequest 3, for example, an answer still goes out while
// the count is 3, but not once another "requestOffer" has made it 4.
std::string P2PSignalClient::request(const std::string& action, const std::string& id, const std::string& data,
                                     std::optional<uint64_t> forOfferRequest)
{
    std::lock_guard<std::mutex> io(ioMutex_);
    // Checked under the lock every request takes: nothing can go out between the
    // check and the send, so what passed leaves before any later "requestOffer".
    if (forOfferRequest && *forOfferRequest != offerRequestsSent_.load()) {
        log_ios_print(LL_INFO, "[Signal-CLIENT] %s not sent: a newer offer was requested since\r\n", action.c_str());
        return std::string();
    }
    // A late reply to an earlier request must not be taken for this one.
    drain();
    std::shared_ptr<vxp2p::WsClient> ws = currentSocket();
    if (!socketUsable(ws))
        return std::string();
    // Counted when it may reach the server, even if the send fails.
    if (action == "requestOffer")
        offerRequestsSent_.fetch_add(1);
    nlohmann::json object = {{"action", action}, {"id", id}};
    if (!data.empty())
        object["data"] = data;
    if (!ws->sendText(dumpCompact(object))) {
        // A failed send may have closed the socket; this drops the flags so that a reconnect is
        // not skipped as already connected.
        socketUsable(ws);
        return std::string();
    }
    // Owed until taken: a reply that comes after the wait is the next drain's.
    replyOwed_ = true;
    if (stopping_.load())
        return std::string();
    repliesAwaited_.fetch_add(1);
    // One deadline for the whole wait, so pushed messages do not prolong it: with 350 ms, a push
    // after 200 ms leaves about 150 ms for the next read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.replyWaitMs);
    std::string message;
    while (!stopping_.load()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        vxp2p::WsClient::Read r = ws->read(&message, static_cast<int>(left));
        if (r == vxp2p::WsClient::Read::Closed) {
            socketUsable(ws);
            break;
        }
        // Messages without "status" are pushes and are passed over. An error status does count as
        // the reply and goes back to the caller, who reads its kind.
        if (r == vxp2p::WsClient::Read::Message && p2pReadSignalReply(message).kind != P2PSignalReply::Kind::NotReply) {
            replyOwed_ = false;
            return message;
        }
    }
    return std::string();
}

bool P2PSignalClient::requestOffer(const std::string& id)
{
    std::string text = request("requestOffer", id, std::string());
    if (text.empty())
        return false;
    return p2pReadSignalReply(text).kind == P2PSignalReply::Kind::Ok;
}

void P2PSignalClient::backoffSleep(int ms)
{
    if (options_.backoffSleep) {
        options_.backoffSleep(ms);
        return;
    }
    // The flag is looked at before each slice: a wait of 1000 ms is up to 20 slices, and a stop
    // ends it after the slice in progress.
    for (int slept = 0; slept < ms && !stopping_.load(); slept += kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
}

std::string P2PSignalClient::getOffer(const std::string& id)
{
    return fetchOffer(id, true);
}

std::string P2PSignalClient::getOfferNow(const std::string& id)
{
    return fetchOffer(id, false);
}

std::string P2PSignalClient::fetchOffer(const std::string& id, bool waitWhenNone)
{
    std::string text = request("getOffer", id, std::string());
    if (text.empty())
        return std::string();
    const P2PSignalReply reply = p2pReadSignalReply(text);
    if (reply.kind == P2PSignalReply::Kind::NoOffer) {
        if (!waitWhenNone)
            return std::string();
        // Warns on the first "No offer found" of a row and stays quiet until an Ok reply arms it
        // again.
        if (warnNoOffer_.exchange(false)) {
            noOfferWarnings_.fetch_add(1);
            log_ios_print(LL_WARN, "[P2P-CLIENT] Camera not ready (no offer). Waiting...\r\n");
        }
        const int wait = noOfferBackoffMs_.load();
        // request has released ioMutex_ by now, so other threads can use the socket during the
        // sleep.
        backoffSleep(wait);
        // Successive replies without an offer wait 1000, 2000, 3000, 4000 and then 5000 ms each
        // time.
        noOfferBackoffMs_.store(std::min(wait + 1000, kNoOfferBackoffMaxMs));
        return std::string();
    }
    // Another error neither sleeps nor touches the growing wait, so the pace of the retries is up
    // to the caller.
    if (reply.kind != P2PSignalReply::Kind::Ok) {
        log_ios_print(LL_WARN, "[WS Signal][CLIENT] getOffer returned an error status.\r\n");
        return std::string();
    }
    // An Ok reply ends the row of misses even when it has no "offer" string; the caller then gets
    // an empty text.
    warnNoOffer_.store(true);
    noOfferBackoffMs_.store(1000);
    return reply.offer;
}

std::string P2PSignalClient::sendAnswer(const std::string& id, const std::string& sdp, const std::string& verifyCode,
                                        std::optional<uint64_t> forOfferRequest)
{
    nlohmann::json answer = {
        {"client_host", localHostName()}, {"sdp", sdp}, {"type", "answer"}, {"v_code", verifyCode}};
    // The answer is serialised on its own first, so "data" carries it as a string of JSON and not
    // as a nested object.
    return request("answer", id, dumpCompact(answer), forOfferRequest);
}
