// ONVIF SOAP transport: direct HTTP(S) route with one 401 answer and one
// fall-back to the device address, the remote-device bridge route (both read
// their reply through onvif_soap_reply), and the device record's setters and
// error texts.
#include "onvif/core/onvif_transport.h"

#include "base/http_cln_auth.h"
#include "base/io_gate.h"
#include "base/net_addr.h"
#include "base/net_conn.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_envelope.h"
#include "onvif/core/onvif_log_redact.h"
#include "onvif/core/onvif_op_impl.h"
#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_p2p_bridge.h"
#include "onvif/core/onvif_soap_reply.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>

namespace {

constexpr int kDefaultTimeoutMs = 10000;
// Size of the remote reply block, also passed to the bridge as its limit. The body and the NUL
// that OnvifSoapReply asks for share these bytes.
constexpr int kRemoteReplySize = 131072;
constexpr const char* kClientVersion = "V12.7";
constexpr const char* kRemotePrefix = "p2p://";

struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};
using HeapText = std::unique_ptr<char, FreeDeleter>;

// Undoes watchConnectedSocket of direct_route, both before the second connection after a 401 and
// when a reply was taken. Without a gate it does nothing.
void drop_gate_socket()
{
    if (MacOnvifIo::statusGate != nullptr)
        MacOnvifIo::statusGate->clearConnectedSocket();
}

// Without an installed gate the answer is false, so callers need no null check of their own.
bool gate_stopped()
{
    return MacOnvifIo::statusGate != nullptr && MacOnvifIo::statusGate->isStopped();
}

// Why a call cannot be built; logs once and sets the code. True when it can.
bool precheck(eOnvifAction action, ONVIF_DEVICE* device, void* request)
{
    const ONVIF_OP_INFO* info = onvif_op_info(action);
    const ONVIF_SVC_INFO* svc = onvif_svc_info(info->service);
    // A known action can still lack an implementation, so this test is separate from the action
    // lookup in http_onvif_trans.
    if (onvif_op_impl(action) == nullptr) {
        log_ios_print(LL_WARN, "[ONVIF] onvif_%s_%s is not available in this build (act=%d)\n", svc->prefix,
            info->name, int(action));
        device->errCode = ONVIF_ERR_HANDLE;
        return false;
    }
    // Only operations marked as needing a request record are refused here. For the others a null
    // request goes on to the builder.
    if (info->req == ONVIF_REQ_REQUIRED && request == nullptr) {
        log_ios_print(LL_WARN, "[ONVIF] onvif_%s_%s called without its request record\n", svc->prefix,
            info->name);
        device->errCode = ONVIF_ERR_HANDLE;
        return false;
    }
    // The user name goes into the token and into Authorization lines; a control
    // character there would be invalid XML or end a header line.
    if (!http_auth_text_allowed(device->username)) {
        log_ios_print(LL_ERROR, "[ONVIF] the user name for %s holds a control character; onvif_%s_%s not sent\n",
            device->binfo.XAddr.host, svc->prefix, info->name);
        device->errCode = ONVIF_ERR_AUTH_FAULT;
        // Needed beside the code: for ONVIF_ERR_AUTH_FAULT alone onvif_GetErrString prints
        // fault.Reason, and http_onvif_trans clears the fault only after this check, so it could
        // still hold an earlier call's text.
        device->authFailed = 1;
        return false;
    }
    return true;
}

// Builds the request text; false (code -2, logged) when it does not fit.
bool build_request(char* buf, eOnvifAction action, ONVIF_DEVICE* device, void* request, int* length)
{
    // buf must have ONVIF_REQ_BUF_SIZE bytes. On failure *length keeps its old value, so callers
    // must not go on with it.
    int n = build_onvif_req_xml(buf, ONVIF_REQ_BUF_SIZE, action, device, request);
    if (n < 0) {
        const ONVIF_OP_INFO* info = onvif_op_info(action);
        log_ios_print(LL_ERROR, "[ONVIF] request of onvif_%s_%s does not fit in %d bytes, not sent\n",
            onvif_svc_info(info->service)->prefix, info->name, ONVIF_REQ_BUF_SIZE);
        device->errCode = ONVIF_ERR_MEMORY;
        return false;
    }
    *length = n;
    return true;
}

// Points req at the device's own service address for the fall-back in onvif_connect. Only host,
// port and the TLS flag change; the path and the other flags, such as those for authentication,
// stay.
void take_device_address(http_req* req, const ONVIF_DEVICE* device)
{
    const onvif_XAddr& dev = device->binfo.XAddr;
    // Bit 0 alone decides on TLS. The flag has to be cleared as well as set, because the address
    // that failed may have been HTTPS while the device's own is plain HTTP.
    if (dev.https & 1)
        req->flags |= HTTP_REQ_USE_TLS;
    else
        req->flags &= ~uint32_t(HTTP_REQ_USE_TLS);
    req->port = uint32_t(dev.port);
    snprintf(req->host, sizeof(req->host), "%s", dev.host);
}

// How a name lookup ended: a name that does not resolve is not the same fault as a
// resolver that did not answer in time.
enum class Lookup { Found, Unknown, NoAnswer };

// Fills out only on Found in the gated case. With a gate the lookup is bounded by timeout_ms;
// without one it runs on the calling thread and timeout_ms plays no part.
Lookup resolve(const char* host, int timeout_ms, bool use_gate, ZR_SOCKADDR* out)
{
    // A literal address needs no resolver: it is parsed here, not on a gate's thread.
    MacOnvifIo::Gate* gate = use_gate && !is_address_literal(host) ? MacOnvifIo::statusGate : nullptr;
    if (gate == nullptr)
        return get_address_by_name(host, ZR_LOOKUP_TCP, out) == 1 ? Lookup::Found : Lookup::Unknown;
    // The name is copied and the address returned by value because a lookup that overran its time
    // may still be running after this function has returned. References to host or out would then
    // dangle.
    std::string name(host);
    auto result = gate->run(timeout_ms, [name]() {
        ZR_SOCKADDR a;
        memset(&a, 0, sizeof(a));
        int ok = get_address_by_name(name.c_str(), ZR_LOOKUP_TCP, &a);
        return std::make_pair(ok, a);
    });
    // No result: the time ran out, or an earlier lookup that ran out still holds
    // the gate (or the gate stopped, which the caller checks).
    if (!result)
        return Lookup::NoAnswer;
    if (result->first != 1)
        return Lookup::Unknown;
    *out = result->second;
    return Lookup::Found;
}

// The device error for a failed receive: a refused reply is named, not called a time-out.
int rx_error_code(int rx_error)
{
    switch (rx_error) {
    case HTTP_RX_ERR_CLOSED: return ONVIF_ERR_RX_CLOSED;
    case HTTP_RX_ERR_TOO_LARGE: return ONVIF_ERR_RX_TOO_LARGE;
    case HTTP_RX_ERR_MALFORMED: return ONVIF_ERR_RX_MALFORMED;
    case HTTP_RX_ERR_DEADLINE: return ONVIF_ERR_RX_DEADLINE;
    default: return ONVIF_ERR_RX_TIMEOUT;
    }
}

// The direct route after the common start. Returns 1 or 0; codes set here.
int direct_route(http_req* req, int timeout, eOnvifAction action, ONVIF_DEVICE* device, void* request,
    void* reply, char* buf, int length)
{
    // Not null here: http_onvif_trans has already refused an action that has no row.
    const ONVIF_ACTION* row = onvif_find_action_by_type(action);
    // A further pass follows only a 401 that came while HTTP_REQ_USE_AUTH was unset. A 401 with
    // the flag set ends the call, so a wrong password is not tried again and again.
    for (;;) {
        int fd = onvif_connect(req, timeout, device, 1);
        if (fd == -1) {
            device->errCode = ONVIF_ERR_CONNECT;
            return 0;
        }
        // errCode stays ONVIF_ERR_OK, so a result of 0 with that code is how a stopped call
        // differs from a failed one.
        if (fd == 0)
            return 0; // gate stopped: the caller checks the gate
        if (fd < 0) {
            // The gate may have stopped after onvif_connect last looked, so it is asked again. A
            // stop must not be reported as a connect failure.
            device->errCode = gate_stopped() ? ONVIF_ERR_OK : ONVIF_ERR_CONNECT;
            return 0;
        }
        // Done before the handshake, the sending and the receiving, so the gate knows the socket
        // during those waits. A refusal counts as a stop when the gate says so, otherwise as a
        // connect failure.
        if (MacOnvifIo::statusGate != nullptr && !MacOnvifIo::statusGate->watchConnectedSocket(req->socket)) {
            device->errCode = gate_stopped() ? ONVIF_ERR_OK : ONVIF_ERR_CONNECT;
            return 0;
        }
        // The flag is read after connecting because the fall-back in onvif_connect may have
        // switched between HTTPS and HTTP.
        if ((req->flags & HTTP_REQ_USE_TLS) && !http_cln_ssl_conn(req, timeout)) {
            device->errCode = ONVIF_ERR_CONNECT;
            return 0;
        }
        // Last look at the gate before the request goes out: once stopped, the operation is not
        // sent to the device.
        if (gate_stopped())
            return 0;
        // Fails when the host cannot be formatted, the head does not fit or a send falls short.
        // All of these come out as ONVIF_ERR_MEMORY.
        if (!http_onvif_req(req, row->action_url, buf, length)) {
            device->errCode = ONVIF_ERR_MEMORY;
            return 0;
        }
        if (!http_cln_rx_timeout(req, timeout)) {
            device->errCode = rx_error_code(req->rx_error);
            return 0;
        }
        if (req->rx_msg->code == 401) {
            if (req->flags & HTTP_REQ_USE_AUTH) {
                device->errCode = ONVIF_ERR_AUTH_FAULT;
                device->authFailed = 1;
                return 0;
            }
            // Without WS-Security the caller chose HTTP Digest: Basic is never sent then.
            if (!device->wsSecurity)
                req->flags |= HTTP_REQ_DIGEST_ONLY;
            // A negative result means the challenge cannot be answered, so no second request is
            // made.
            if (http_cln_auth_set(req, device->username, device->password) < 0) {
                device->errCode = ONVIF_ERR_AUTH_FAULT;
                device->authFailed = 1;
                return 0;
            }
            // Each request is sent with "Connection: close", so the answer to the challenge needs
            // a new connection. The next pass reads host, port, path and flags from req again, so
            // they have to outlast this call.
            http_cln_free_req(req);
            drop_gate_socket();
            // A fresh nonce and Created time for the second request.
            if (!build_request(buf, action, device, request, &length))
                return 0;
            continue;
        }
        break;
    }

    // The record borrows req->host and the reply held by req, so it has to be read before
    // http_onvif_trans frees the exchange.
    const OnvifSoapReply in {OnvifRoute::Direct, req->rx_msg->code, http_get_ctt(req->rx_msg), req->rx_msg->ctt_len,
        req->host, int(req->port)};
    if (!onvif_read_soap_reply(in, action, device, reply))
        return 0;
    drop_gate_socket();
    return 1;
}

// Makes a single bridge call: there is no 401 loop, no gate and no fall-back address here. A
// refusal by the device shows up in the status or fault that onvif_read_soap_reply examines.
int remote_route(http_req* req, int timeout, eOnvifAction action, ONVIF_DEVICE* device, void* reply,
    const char* text)
{
    const ONVIF_ACTION* row = onvif_find_action_by_type(action);
    // Zero-filled, so a reply shorter than the block is followed by the NUL that the in-place
    // parser needs.
    HeapText block(static_cast<char*>(calloc(1, kRemoteReplySize)));
    if (!block) {
        device->errCode = ONVIF_ERR_MEMORY;
        return 0;
    }
    // Stays 0 unless the bridge reports a status, and the reply reader takes 0 as no reply.
    int status = 0;
    const char* id = device->binfo.XAddr.host + strlen(kRemotePrefix);
    int n = p2p_try_http_soap(id, req->path, row->action_url, text, timeout, block.get(), kRemoteReplySize, &status);
    const OnvifSoapReply in {OnvifRoute::Remote, status, block.get(), n, device->binfo.XAddr.host, 0};
    return onvif_read_soap_reply(in, action, device, reply);
}

} // namespace

int onvif_is_remote_host(const char* host)
{
    return host != nullptr && strncmp(host, kRemotePrefix, strlen(kRemotePrefix)) == 0;
}

int onvif_connect(http_req* req, int timeout_ms, ONVIF_DEVICE* device, int use_gate)
{
    for (;;) {
        // A link-local IPv6 address can be reached only with its interface scope, which a service
        // address may lack. It is taken over from the device's host before the lookup, and again
        // on the fall-back pass.
        inherit_ipv6_scope(req->host, sizeof(req->host), device->binfo.XAddr.host);
        ZR_SOCKADDR addr;
        memset(&addr, 0, sizeof(addr));
        const Lookup lookup = resolve(req->host, timeout_ms, use_gate != 0, &addr);
        if (lookup != Lookup::Found) {
            // Asked before the two log lines, because a stopped gate also yields no lookup result
            // and would otherwise be logged as a slow resolver.
            if (use_gate && gate_stopped())
                return 0;
            if (use_gate && lookup == Lookup::NoAnswer)
                log_ios_print(LL_WARN, "[HTTP] name lookup of %s gave no answer within %d ms\n", req->host, timeout_ms);
            else if (use_gate)
                log_ios_print(LL_WARN, "[HTTP] invalid host %s\n", req->host);
            // A failed lookup ends here without trying the device address. Only a name that
            // resolved but did not connect reaches the fall-back below.
            return -1;
        }
        int fd;
        // With both families present only IPv4 is tried; a failed IPv4 connection does not lead to
        // an IPv6 attempt.
        if (addr.has_ipv4) {
            addr.addr4.sin_port = htons(uint16_t(req->port));
            req->family = AF_INET;
            fd = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&addr.addr4), timeout_ms);
        } else if (addr.has_ipv6) {
            addr.addr6.sin6_port = htons(uint16_t(req->port));
            req->family = AF_INET6;
            fd = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&addr.addr6), timeout_ms);
        } else {
            // With no address of either family the socket already in req is taken. After
            // onvif_init_req that is 0, which fails the test below.
            fd = req->socket;
        }
        if (fd > 0) {
            req->socket = fd;
            return fd;
        }
        // Checked even when use_gate is 0, and before the fall-back, so that a stop does not start
        // another connection attempt.
        if (gate_stopped())
            return 0;
        if (strcasecmp(req->host, device->binfo.XAddr.host) != 0) {
            take_device_address(req, device);
            continue;
        }
        return -2;
    }
}

// Checks the call and builds the whole request before a route is entered, so a request that cannot
// be built opens no connection. The 401 answer in direct_route builds the text again from the same
// record and into the same buffer.
int http_onvif_trans(http_req* req, int timeout_ms, eOnvifAction action, ONVIF_DEVICE* device, void* request,
    void* reply)
{
    if (req == nullptr || device == nullptr)
        return 0;
    device->authFailed = 0;
    device->errCode = ONVIF_ERR_OK;
    int timeout = timeout_ms < 1 ? kDefaultTimeoutMs : timeout_ms;
    // The device's host chooses the route, not the host in req, which may name a separate service
    // address.
    bool remote = onvif_is_remote_host(device->binfo.XAddr.host);

    if (onvif_find_action_by_type(action) == nullptr) {
        log_ios_print(LL_ERROR, "[ONVIF-TRANS] action not found (act=%d)\n", int(action));
        device->errCode = ONVIF_ERR_HANDLE;
        return 0;
    }
    if (!precheck(action, device, request))
        return 0;
    HeapText buf(static_cast<char*>(malloc(ONVIF_REQ_BUF_SIZE)));
    if (!buf) {
        device->errCode = ONVIF_ERR_MEMORY;
        return 0;
    }

    // A remote PTZ move must stop by itself within 2 s should the stop request be
    // lost on the way: the copy asks for 1 or 2 s, the caller's record stays.
    ptz_ContinuousMove_REQ move;
    // Points at the caller's record or at move. move is declared at function level because the
    // pointer is used until the route returns.
    void* built_from = request;
    if (remote && action == ePTZ_ContinuousMove && request != nullptr) {
        move = *static_cast<ptz_ContinuousMove_REQ*>(request);
        // A set timeout of 1 or 2 is kept. A timeout of 10, or a record without the flag, becomes
        // 2.
        if (!(move.TimeoutFlag && (move.Timeout == 1 || move.Timeout == 2))) {
            move.TimeoutFlag = 1;
            move.Timeout = 2;
        }
        built_from = &move;
    }
    int length = 0;
    if (!build_request(buf.get(), action, device, built_from, &length))
        return 0;

    // The fault of this call alone, on either route.
    memset(&device->fault, 0, sizeof(device->fault));
    int ok;
    if (remote) {
        ok = remote_route(req, timeout, action, device, reply, buf.get());
    } else {
        // Gets built_from so that a rebuild after a 401 matches the first request. Freeing req
        // here covers each return of direct_route; the remote route opens no connection in req.
        ok = direct_route(req, timeout, action, device, built_from, reply, buf.get(), length);
        http_cln_free_req(req);
    }
    return ok;
}

int http_onvif_req(http_req* req, const char* action, const char* body, int length)
{
    char host[258];
    if (!format_uri_host(req->host, host, sizeof(host), 0))
        return 0;
    char head[2048];
    int n = snprintf(head, sizeof(head),
        "POST %s HTTP/1.1\r\nHost: %s:%d\r\n"
        "User-Agent: Vextora onvif client %s\r\nContent-Type: application/soap+xml; charset=utf-8; "
        "action=\"%s\"\r\nContent-Length: %d\r\n",
        req->path, host, int(req->port), kClientVersion, action ? action : "", length);
    // snprintf returns the length it wanted, so 2048 or more means the head was cut. A cut head is
    // not sent.
    if (n < 0 || n >= int(sizeof(head)))
        return 0;
    if (req->flags & HTTP_REQ_USE_AUTH) {
        // The Authorization line goes between the fixed headers and the closing blank line. If it
        // cannot be built the request is given up, not sent without it.
        int a = http_build_auth_msg(req, "POST", head + n, int(sizeof(head)) - n);
        if (a <= 0)
            return 0;
        n += a;
    }
    int tail = snprintf(head + n, sizeof(head) - size_t(n), "Connection: close\r\n\r\n");
    if (tail < 0 || tail >= int(sizeof(head)) - n)
        return 0;
    n += tail;

    // Lower levels are more detailed. The test saves making the redacted copies when they would
    // not be printed; head and body must pass through the redactors because they can carry
    // credentials.
    if (log_get_level() <= LL_DEBUG) {
        char safe_head[2048];
        log_ios_print(LL_DEBUG, "TX >> %s", http_head_for_log(head, n, safe_head, sizeof(safe_head)));
        if (body != nullptr && length > 0) {
            std::unique_ptr<char[]> safe(new char[size_t(length) + 1]);
            log_ios_print(LL_DEBUG, "%s\r\n\r\n", onvif_xml_for_log(body, safe.get(), length + 1));
        }
    }
    int sent = http_cln_tx(req, head, n);
    if (sent != n)
        return 0;
    if (body != nullptr && length > 0) {
        int b = http_cln_tx(req, body, length);
        if (b != length)
            return 0;
    }
    return 1;
}

// Wipes the whole record, including socket and reply fields, so call it before an exchange and not
// on one that still holds a connection.
void onvif_init_req(http_req* req, const onvif_XAddr* addr)
{
    memset(req, 0, sizeof(*req));
    snprintf(req->host, sizeof(req->host), "%s", addr->host);
    req->port = uint32_t(addr->port);
    if (addr->https & 1)
        req->flags |= HTTP_REQ_USE_TLS;
    snprintf(req->path, sizeof(req->path), "%s", addr->path[0] ? addr->path : "/onvif/device_service");
}

// Sets the address only; credentials, time settings and error fields stay as they are. flags is
// stored whole, though this transport reads just bit 0, for TLS.
void onvif_initDevice(ONVIF_DEVICE* device, const char* host, int port, int flags)
{
    onvif_XAddr& a = device->binfo.XAddr;
    a.https = flags;
    a.port = port;
    snprintf(a.host, sizeof(a.host), "%s", host ? host : "");
    snprintf(a.path, sizeof(a.path), "%s", "/onvif/device_service");
}

// Null counts as empty, and strncpy pads with zeros, so the old text is overwritten. An empty user
// name also means that no security token is written.
void onvif_SetAuthInfo(ONVIF_DEVICE* device, const char* user, const char* password)
{
    // At most 31 characters each; the last byte stays as it was.
    strncpy(device->username, user ? user : "", sizeof(device->username) - 1);
    strncpy(device->password, password ? password : "", sizeof(device->password) - 1);
}

// Method 1 selects the token in the SOAP header. Any other value turns it off and limits
// direct_route to HTTP Digest when a 401 arrives.
void onvif_SetAuthMethod(ONVIF_DEVICE* device, int method)
{
    device->wsSecurity = method == 1 ? 1 : 0;
}

// http_onvif_trans does not read this field; it takes its limit from its timeout_ms argument.
void onvif_SetReqTimeout(ONVIF_DEVICE* device, int ms)
{
    device->timeout = ms;
}

const char* onvif_GetErrString(ONVIF_DEVICE* device)
{
    thread_local char text[260]; // each thread its own: device reads fail side by side
    text[0] = '\0';
    if (device == nullptr)
        return text;
    const char* t;
    // Takes precedence over errCode, so a refused login reads the same whichever code came with
    // it.
    if (device->authFailed) {
        t = "Authentication failed";
    } else {
        switch (device->errCode) {
        case ONVIF_ERR_OK: t = "OK"; break;
        case ONVIF_ERR_CONNECT: t = "Connect failure"; break;
        case ONVIF_ERR_MEMORY: t = "Memory malloc failure"; break;
        case ONVIF_ERR_NO_HTTPS: t = "Not support https"; break;
        case ONVIF_ERR_RX_TIMEOUT: t = "Receive timeout"; break;
        case ONVIF_ERR_CONTENT_TYPE: t = "Invalid content type"; break;
        case ONVIF_ERR_NULL_CONTENT: t = "Null content"; break;
        case ONVIF_ERR_PARSE: t = "Parse failed"; break;
        case ONVIF_ERR_HANDLE: t = "Handle failed"; break;
        case ONVIF_ERR_AUTH_FAULT: t = device->fault.Reason; break;
        case ONVIF_ERR_RX_CLOSED: t = "Connection closed before the reply was complete"; break;
        case ONVIF_ERR_RX_TOO_LARGE: t = "Reply too large"; break;
        case ONVIF_ERR_RX_MALFORMED: t = "Malformed HTTP reply"; break;
        case ONVIF_ERR_RX_DEADLINE: t = "Reply not complete within the deadline"; break;
        default: t = "Unknown error"; break;
        }
    }
    // The precision stops reading one byte before the end of fault.Reason, even if the device's
    // text filled the field without a NUL.
    snprintf(text, sizeof(text), "%.*s", int(sizeof(device->fault.Reason)) - 1, t);
    return text;
}
