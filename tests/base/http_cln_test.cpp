// HTTP client exchanges against real loopback peers: the Python peer for
// authentication, TLS and framing modes, and a scripted server for byte-exact
// replies (split heads, bodies across reads, bad framing).
#include "base/http_cln.h"

#include "base/http_cln_auth.h"
#include "base/io_gate.h"
#include "base/net_conn.h"
#include "base/sys_log.h"
#include "base/tls_client.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/common/scripted_server.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Compared byte for byte with what the peer sends for several paths, so this text and the peer's
// must be changed together.
const std::string kSoapBody = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
                              "<s:Body><Reply>ok</Reply></s:Body></s:Envelope>";

std::unique_ptr<http_req> new_req(int port, const std::string& path, bool tls = false)
{
    auto req = std::make_unique<http_req>();
    // Zeroed bytes are the expected starting state: socket 0 means not connected, and an rx_limit
    // of 0 leaves the default reply limit in force.
    memset(req.get(), 0, sizeof(http_req));
    snprintf(req->host, sizeof(req->host), "127.0.0.1");
    snprintf(req->path, sizeof(req->path), "%s", path.c_str());
    req->port = static_cast<uint32_t>(port);
    if (tls)
        req->flags |= HTTP_REQ_USE_TLS;
    return req;
}

// Connects, runs TLS when asked, sends a GET head (with the Authorization line
// when use_auth is set) and waits for the reply: the owner's steps 2 to 5.
int exchange(http_req* req, int timeout_ms = 5000)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(req->port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), timeout_ms);
    // Zero counts as failure too, since a socket value of 0 in the record means that there is
    // none.
    if (fd <= 0)
        return 0;
    req->socket = fd;
    req->family = AF_INET;
    // The handshake has to finish before the head is sent, or the request would leave in plain
    // text.
    if ((req->flags & HTTP_REQ_USE_TLS) && !http_cln_ssl_conn(req, timeout_ms))
        return 0;
    std::string head = "GET " + std::string(req->path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(req->port) +
                       "\r\nUser-Agent: kit test\r\n";
    // The flag is set once a 401 has been answered, so the first request goes out bare. The line
    // is built anew per request, which is what advances the nonce count.
    if (req->flags & HTTP_REQ_USE_AUTH) {
        char line[1024];
        if (http_build_auth_msg(req, "GET", line, sizeof(line)) <= 0)
            return 0;
        // The next header is appended directly, so the built line has to end with its own CR LF.
        head += line;
    }
    head += "Connection: close\r\n\r\n";
    // A partial send counts as a failure, because the peer would wait for the rest of the head.
    if (http_cln_tx(req, head.data(), static_cast<int>(head.size())) != static_cast<int>(head.size()))
        return 0;
    return http_cln_rx_timeout(req, timeout_ms);
}

// The owner's whole exchange with one answer to a 401; the final status or -1.
int exchange_with_auth(http_req* req, const char* user, const char* password)
{
    // The first round draws the challenge and the second answers it. A 401 in the second round is
    // returned as the result, since the same credentials would be refused again.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!exchange(req))
            return -1;
        if (req->rx_msg->code != 401 || (req->flags & HTTP_REQ_USE_AUTH))
            return req->rx_msg->code;
        // Has to come before the record is freed, because the challenge is read from the reply
        // that it holds.
        if (http_cln_auth_set(req, user, password) < 0)
            return req->rx_msg->code; // no challenge this client answers
        // Drops the connection and the reply but keeps the credentials, challenge and flags, so
        // the same record can be used for the second round.
        http_cln_free_req(req);
    }
    return -1;
}

// Uses the stored length rather than strlen, so a binary body with a NUL is compared in full. A
// reply without a body gives an empty string.
std::string body_of(http_req* req)
{
    char* body = http_get_ctt(req->rx_msg);
    return body != nullptr ? std::string(body, static_cast<size_t>(req->rx_msg->ctt_len)) : std::string();
}

// One peer process serves all tests of this suite, so a test must not rely on what an earlier one
// did to it. The password holds a space, a colon and a non-ASCII letter to exercise both schemes.
class HttpClientPeer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        peer = new vxtest::PeerProcess();
        ASSERT_TRUE(peer->start("http_peer.py", {"--user", "admin", "--password", "pa ss:wörd"}));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    static vxtest::PeerProcess* peer;
};
vxtest::PeerProcess* HttpClientPeer::peer = nullptr;

TEST_F(HttpClientPeer, DigestVariantsAnswerTheChallenge)
{
    // Covers both hashes with and without the session form, an empty or lower-case algorithm, a
    // missing qop, and auth listed before or after auth-int. A wrong choice shows up as a second
    // 401.
    const char* paths[] = {
        "/digest?alg=MD5",          "/digest?alg=SHA-256",           "/digest?alg=MD5-sess",
        "/digest?alg=SHA-256-sess", "/digest?alg=&qop=auth",         "/digest?alg=MD5&qop=none",
        "/digest?alg=md5&qop=auth-int,auth", "/digest?alg=SHA-256&qop=auth,auth-int",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        auto req = new_req(peer->port(), path);
        EXPECT_EQ(200, exchange_with_auth(req.get(), "admin", "pa ss:wörd"));
        // An auth_method of 1 means Digest and 0 means Basic.
        EXPECT_EQ(1, req->auth_method);
        EXPECT_NE(std::string::npos, body_of(req.get()).find("<ok")) << body_of(req.get());
        http_cln_free_req(req.get());
    }
}

TEST_F(HttpClientPeer, NonceCountStartsAtOneAndAdvancesPerRequest)
{
    auto req = new_req(peer->port(), "/digest?alg=MD5");
    ASSERT_EQ(200, exchange_with_auth(req.get(), "admin", "pa ss:wörd"));
    // The peer repeats the received count in its body, which is how the test sees what was sent.
    EXPECT_NE(std::string::npos, body_of(req.get()).find("nc=\"00000001\"")) << body_of(req.get());
    // Copied now, because building the next Authorization line replaces the cnonce in the record.
    std::string first_cnonce = req->auth.cnonce;
    http_cln_free_req(req.get());
    // Calls exchange directly, so the header goes out without a new 401. The nonce is unchanged,
    // hence the count must move from 00000001 to 00000002; a repeated count could be taken for a
    // replay.
    ASSERT_EQ(1, exchange(req.get())); // same record, same nonce
    EXPECT_EQ(200, req->rx_msg->code);
    EXPECT_NE(std::string::npos, body_of(req.get()).find("nc=\"00000002\"")) << body_of(req.get());
    EXPECT_NE(first_cnonce, req->auth.cnonce);
    http_cln_free_req(req.get());
}

TEST_F(HttpClientPeer, BasicWhenNoDigestIsOfferedAndDigestWhenOfferedSecond)
{
    auto basic = new_req(peer->port(), "/basic");
    EXPECT_EQ(200, exchange_with_auth(basic.get(), "admin", "pa ss:wörd"));
    EXPECT_EQ(0, basic->auth_method);
    http_cln_free_req(basic.get());

    auto both = new_req(peer->port(), "/basic-then-digest");
    EXPECT_EQ(200, exchange_with_auth(both.get(), "admin", "pa ss:wörd"));
    // Basic comes first in this reply, yet Digest is chosen: the stronger scheme wins over the
    // order of the headers.
    EXPECT_EQ(1, both->auth_method);
    http_cln_free_req(both.get());
}

TEST_F(HttpClientPeer, SecondChallengeIsAnAuthenticationFailure)
{
    auto always = new_req(peer->port(), "/always401");
    EXPECT_EQ(401, exchange_with_auth(always.get(), "admin", "pa ss:wörd"));
    // The flag shows that credentials were sent, which separates a refused login from a challenge
    // the client could not answer.
    EXPECT_TRUE(always->flags & HTTP_REQ_USE_AUTH);
    http_cln_free_req(always.get());

    auto wrong = new_req(peer->port(), "/digest?alg=SHA-256");
    EXPECT_EQ(401, exchange_with_auth(wrong.get(), "admin", "wrong"));
    http_cln_free_req(wrong.get());
}

TEST_F(HttpClientPeer, ExchangesLeaveNoDescriptorOpen)
{
    // Taken before the first connection as the baseline. The paths end in success, in a chunked
    // reply and in a body cut short, and the count must return to the baseline after each.
    int before = vxtest::open_fd_count();
    const char* paths[] = {"/digest?alg=MD5", "/chunked", "/cut?announce=300&send=100", "/length?n=5000"};
    for (const char* path : paths) {
        auto req = new_req(peer->port(), path);
        // The result is ignored on purpose, because one of the paths is meant to fail.
        exchange_with_auth(req.get(), "admin", "pa ss:wörd");
        http_cln_free_req(req.get());
        EXPECT_EQ(before, vxtest::open_fd_count()) << path;
    }
}

TEST_F(HttpClientPeer, HtmlLoginPageArrivesAsHtml)
{
    auto req = new_req(peer->port(), "/html");
    ASSERT_EQ(1, exchange(req.get()));
    EXPECT_EQ(200, req->rx_msg->code);
    // The type comes through as HTML with status 200, so a caller can tell a login page from a
    // SOAP answer.
    EXPECT_EQ(CTT_HTM, req->rx_msg->ctt_type);
    EXPECT_NE(std::string::npos, body_of(req.get()).find("<html>"));
    http_cln_free_req(req.get());
}

TEST_F(HttpClientPeer, ChunkedReplyIsDecoded)
{
    auto req = new_req(peer->port(), "/chunked");
    ASSERT_EQ(1, exchange(req.get()));
    EXPECT_EQ(200, req->rx_msg->code);
    EXPECT_EQ(CTT_XML, req->rx_msg->ctt_type);
    // The length counts decoded bytes; the chunk sizes and line ends are not part of it.
    EXPECT_EQ(static_cast<int>(kSoapBody.size()), req->rx_msg->ctt_len);
    EXPECT_EQ(kSoapBody, body_of(req.get()));
    EXPECT_EQ(kSoapBody, std::string(http_get_ctt(req->rx_msg))); // NUL-terminated text
    http_cln_free_req(req.get());
}

TEST_F(HttpClientPeer, CloseDelimitedRepliesAreReadToTheEnd)
{
    // The reply announces no length, so its end is the close of the connection. Forty copies make
    // it long enough to need several kilobytes of buffer.
    std::string expected;
    for (int i = 0; i < 40; i++)
        expected += kSoapBody;
    auto req = new_req(peer->port(), "/close");
    ASSERT_EQ(1, exchange(req.get()));
    EXPECT_EQ(expected, body_of(req.get()));

    auto jpeg = new_req(peer->port(), "/jpeg-close");
    ASSERT_EQ(1, exchange(jpeg.get()));
    EXPECT_EQ(CTT_JPG, jpeg->rx_msg->ctt_type);
    EXPECT_EQ(static_cast<int>(expected.size()), jpeg->rx_msg->ctt_len);
    http_cln_free_req(req.get());
    http_cln_free_req(jpeg.get());
}

TEST_F(HttpClientPeer, LargeBodiesMoveToTheHeapAndLimitsHold)
{
    auto req = new_req(peer->port(), "/length?n=5000");
    ASSERT_EQ(1, exchange(req.get()));
    EXPECT_EQ(5000, req->rx_msg->ctt_len);
    // The body no longer fits in the record's own buffer, so it must have moved to an allocated
    // one.
    EXPECT_NE(nullptr, req->rx_heap);
    std::string body = body_of(req.get());
    EXPECT_EQ('A', body[0]);
    // The peer repeats the letters A to Z. Since 4999 % 26 is 7, the last byte has to be H, which
    // a shifted or overlapping copy would miss.
    EXPECT_EQ('A' + 4999 % 26, body[4999]);
    http_cln_free_req(req.get());

    // 9 MiB is 9437184 bytes, above the default limit of 8388608 and below the download limit used
    // further down.
    const int nine_mib = 9 * 1024 * 1024;
    {
        vxtest::KitLogCapture log(LL_ERROR);
        auto soap = new_req(peer->port(), "/length?n=" + std::to_string(nine_mib));
        EXPECT_EQ(0, exchange(soap.get())); // over the SOAP reply limit
        http_cln_free_req(soap.get());
        EXPECT_TRUE(log.has("ERROR", "http_cln_rx, Content-Length " + std::to_string(nine_mib) +
                                         " of the reply from 127.0.0.1 exceeds the limit of 8388608 bytes"))
            << log.text();
    }

    auto download = new_req(peer->port(), "/length?n=" + std::to_string(nine_mib));
    // The limit is raised for this record alone; others keep the default.
    download->rx_limit = HTTP_DOWNLOAD_MAX;
    ASSERT_EQ(1, exchange(download.get(), 20000));
    EXPECT_EQ(nine_mib, download->rx_msg->ctt_len);
    http_cln_free_req(download.get());

    auto small = new_req(peer->port(), "/close");
    // Without a Content-Length nothing can be refused in advance, so the limit has to be checked
    // while the bytes arrive.
    small->rx_limit = 1000; // a close-delimited body past the limit fails too
    EXPECT_EQ(0, exchange(small.get()));
    http_cln_free_req(small.get());
}

TEST_F(HttpClientPeer, BodyCutShortIsAnError)
{
    // One path announces 2 MiB and the other 300 bytes, so the check is made for large and small
    // bodies.
    const char* paths[] = {"/cut?announce=2097152&send=1000", "/cut?announce=300&send=100"};
    for (const char* path : paths) {
        auto req = new_req(peer->port(), path);
        EXPECT_EQ(0, exchange(req.get())) << path;
        // The incomplete message is dropped, so a caller cannot mistake the part that arrived for
        // a full reply.
        EXPECT_EQ(nullptr, req->rx_msg);
        http_cln_free_req(req.get());
    }
    // The same announced size with all bytes sent succeeds, which shows that the failure above
    // came from the cut and not from the size.
    auto whole = new_req(peer->port(), "/cut?announce=2097152&send=2097152");
    ASSERT_EQ(1, exchange(whole.get()));
    EXPECT_EQ(2097152, whole->rx_msg->ctt_len);
    http_cln_free_req(whole.get());
}

TEST_F(HttpClientPeer, ReplyInSegmentsCompletesAfterTheLast)
{
    auto req = new_req(peer->port(), "/segments");
    ASSERT_EQ(1, exchange(req.get()));
    EXPECT_EQ(300, req->rx_msg->ctt_len);
    // Equal to the stored length, so no stray NUL sits inside the body and the terminator follows
    // its last byte.
    EXPECT_EQ(300u, strlen(http_get_ctt(req->rx_msg)));
    http_cln_free_req(req.get());
}

TEST_F(HttpClientPeer, IdleTimeOutWithoutGate)
{
    // 500 ms allows one idle second; the peer stays silent for three.
    vxtest::KitLogCapture log(LL_WARN);
    auto req = new_req(peer->port(), "/slow?delay=3000");
    EXPECT_EQ(0, exchange(req.get(), 500));
    http_cln_free_req(req.get());
    EXPECT_TRUE(log.has("WARN", "http_cln_rx_timeout, timeout!!!")) << log.text();
    // Data that keeps arriving is not idle: the head comes at once, the body later.
    auto late = new_req(peer->port(), "/slow?delay=300&head=1");
    ASSERT_EQ(1, exchange(late.get(), 1000));
    EXPECT_EQ("late", body_of(late.get()));
    http_cln_free_req(late.get());
}

TEST_F(HttpClientPeer, GateDeadlineAndStopEndTheWait)
{
    {
        // With a gate in scope the 300 ms limit applies as given, well before the peer answers
        // after three seconds.
        MacOnvifIo::Gate gate;
        MacOnvifIo::GateScope scope(&gate);
        auto req = new_req(peer->port(), "/slow?delay=3000");
        EXPECT_EQ(0, exchange(req.get(), 300));
        http_cln_free_req(req.get());
    }

    MacOnvifIo::Gate gate;
    auto req = new_req(peer->port(), "/slow?delay=10000");
    // Tells the main thread that the request is out, so that the 200 ms below measure the receive
    // and not the connection setup.
    std::promise<void> sent;
    auto call = std::async(std::launch::async, [&] {
        // Opened inside the lambda, because the gate has to apply to the worker that will block.
        MacOnvifIo::GateScope scope(&gate);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(peer->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        req->socket = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 3000);
        // The socket is put under the gate's watch before the receive, so that a stop from another
        // thread can end the wait.
        if (req->socket <= 0 || !gate.watchConnectedSocket(req->socket)) {
            // The promise has to be fulfilled on this path too, or the main thread would wait for
            // it without end.
            sent.set_value();
            return -1;
        }
        std::string head = "GET /slow?delay=10000 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        http_cln_tx(req.get(), head.data(), static_cast<int>(head.size()));
        sent.set_value();
        return http_cln_rx_timeout(req.get(), 30000);
    });
    sent.get_future().wait();
    EXPECT_EQ(std::future_status::timeout, call.wait_for(200ms)); // blocked in the receive
    // Installed before the stop, so that a time-out line written while the call ends would be
    // caught.
    vxtest::KitLogCapture log(LL_TRACE);
    gate.stop();
    // Far inside the 30 s time-out: the stop ended the wait.
    ASSERT_EQ(std::future_status::ready, call.wait_for(3s));
    // 0 comes from the receive itself; -1 would mean that the connection was never set up and the
    // test had proved nothing.
    EXPECT_EQ(0, call.get());
    http_cln_free_req(req.get());
    EXPECT_FALSE(log.mentions("timeout!!!")); // a stopped call ends without a time-out line
}

TEST_F(HttpClientPeer, AuthorizationNeverReachesTheLog)
{
    vxtest::TempDir dir;
    std::string base = dir.file("kit");
    ASSERT_EQ(0, log_time_init(base.c_str()));
    int previous = log_get_level();
    // The most detailed level is the hardest case, since everything the client can log is then
    // written.
    log_set_level(LL_TRACE);
    auto req = new_req(peer->port(), "/digest?alg=MD5");
    EXPECT_EQ(200, exchange_with_auth(req.get(), "admin", "pa ss:wörd"));
    std::string response = req->auth.response;
    http_cln_free_req(req.get());
    // The level belongs to the whole process, so it is put back for the tests that follow.
    log_set_level(previous);
    // The log is closed before it is read, so that buffered lines are in the file.
    log_close();
    std::string log = vxtest::read_file(base + ".log");
    EXPECT_NE(std::string::npos, log.find("RX from 127.0.0.1")); // the heads were logged
    EXPECT_EQ(std::string::npos, log.find(response));
    EXPECT_EQ(std::string::npos, log.find("pa ss:wörd"));
}

TEST(HttpClientTls, DigestOverTlsWithAPinnedCertificate)
{
    vxtest::TempDir dir;
    vxtest::TestCert cert;
    ASSERT_TRUE(vxtest::make_test_cert(dir.path(), "cam", "camera.test", "DNS:camera.test", &cert));
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("http_peer.py", {"--tls", cert.cert_path, cert.key_path, "--password", "s3cret"}));
    // The fresh folder holds no pin for this host and port, so the first connection is accepted.
    tls_set_pin_folder(dir.path().c_str());

    auto req = new_req(peer.port(), "/digest?alg=SHA-256", true);
    EXPECT_EQ(200, exchange_with_auth(req.get(), "admin", "s3cret"));
    EXPECT_NE(nullptr, req->tls_mutex);
    http_cln_free_req(req.get());
    // Freeing the record has to release the TLS session, its mutex and the socket, and clear the
    // fields so that a later free finds nothing left.
    EXPECT_EQ(nullptr, req->tls);
    EXPECT_EQ(nullptr, req->tls_mutex);
    EXPECT_EQ(0, req->socket);

    auto chunked = new_req(peer.port(), "/chunked", true);
    ASSERT_EQ(1, exchange(chunked.get()));
    EXPECT_EQ(kSoapBody, body_of(chunked.get()));
    http_cln_free_req(chunked.get());

    // A different certificate for the same host and port is refused.
    std::string pins = dir.file(TLS_PIN_FILE_NAME);
    // Opening with w replaces the earlier contents, so the entry written here is the one that the
    // next connection is compared with.
    FILE* f = fopen(pins.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "127.0.0.1 %d %s\n", peer.port(), std::string(64, '0').c_str());
    fclose(f);
    auto refused = new_req(peer.port(), "/html", true);
    // The handshake step fails, so no request is sent to the peer.
    EXPECT_EQ(0, exchange(refused.get()));
    http_cln_free_req(refused.get());
    // The folder setting outlives this test while the directory does not, so it has to be reset.
    tls_set_pin_folder(nullptr);
}

// --- Byte-exact replies from the scripted server --------------------------

// A reply whose 5-byte body holds a NUL.
std::string with_nul(const std::string& type)
{
    // The explicit length is needed because a string built from the literal alone would stop at
    // the NUL.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: 5\r\n\r\n" + std::string("ab\0cd", 5);
}

// For a case with ok set to 0 the status and body are not compared; what counts then is that no
// message is left.
struct RawCase {
    const char* name;
    std::vector<vxtest::ScriptStep> script;
    int ok;
    int status;
    std::string body;
};

TEST(HttpClientRaw, FramingTable)
{
    // The 3000-byte header must still be accepted by moving to a larger buffer, while the
    // 70000-byte one has to be refused.
    const std::string big_header = "X-Pad: " + std::string(3000, 'p') + "\r\n";
    const std::string huge_header = "X-Pad: " + std::string(70000, 'p') + "\r\n";
    // Contradictory framing is refused, not guessed at: lengths 5 and 6 fail, but 5 given twice is
    // fine. Chunked coding overrides a Content-Length, so the case announcing 3 yields the 2
    // decoded bytes. In the split case, chunks of 5 and 6 bytes give the 11 bytes of "hello
    // world", with the extension and trailer discarded.
    const RawCase cases[] = {
        {"head split over three reads",
         {{"HTTP/1.1 200 OK\r\nCon", 30}, {"tent-Length: 5\r\nContent-Type: text/plain\r\n", 30}, {"\r\nhello", 0}},
         1, 200, "hello"},
        {"empty line split between reads",
         {{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r", 30}, {"\nhel", 30}, {"lo", 0}},
         1, 200, "hello"},
        {"head longer than the inline buffer",
         {{"HTTP/1.1 200 OK\r\n" + big_header + "Content-Length: 2\r\nContent-Type: text/plain\r\n\r\nok", 0}},
         1, 200, "ok"},
        {"head longer than the head limit",
         {{"HTTP/1.1 200 OK\r\n" + huge_header + "Content-Length: 2\r\n\r\nok", 0}}, 0, 0, ""},
        {"head alone, body later, end by close",
         {{"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n", 100}, {"<a>late body</a>", 0}}, 1, 200,
         "<a>late body</a>"},
        {"no body and close", {{"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n", 0}}, 1, 200, ""},
        {"negative Content-Length", {{"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", 0}}, 0, 0, ""},
        {"Content-Length with letters", {{"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", 0}}, 0, 0, ""},
        {"Content-Length overflow", {{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nhello", 0}}, 0, 0, ""},
        {"conflicting Content-Length",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 0}}, 0, 0, ""},
        {"repeated equal Content-Length",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello", 0}},
         1, 200, "hello"},
        {"peer closes inside the head", {{"HTTP/1.1 200 OK\r\nContent-Le", 0}}, 0, 0, ""},
        {"not HTTP", {{"SSH-2.0-OpenSSH_9.2p1 Debian\r\n", 0}}, 0, 0, ""},
        {"status not numeric", {{"HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n", 0}}, 0, 0, ""},
        {"text body holding a NUL", {{with_nul("text/xml"), 0}}, 0, 0, ""},
        {"binary body holding a NUL", {{with_nul("image/jpeg"), 0}}, 1, 200, std::string("ab\0cd", 5)},
        {"chunks across reads with extension and trailer",
         {{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhel", 30},
          {"lo\r\n", 30},
          {"6\r\n world\r", 30},
          {"\n0\r\nX-T: 1\r\n\r\n", 0}},
         1, 200, "hello world"},
        {"chunked beside Content-Length",
         {{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
           "2\r\nok\r\n0\r\n\r\n",
           0}},
         1, 200, "ok"},
        {"chunk size not hexadecimal",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 0}}, 0, 0, ""},
        {"chunk size overflow",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\nx\r\n", 0}}, 0, 0, ""},
        {"chunk data without its line end",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXX\r\n0\r\n\r\n", 0}}, 0, 0, ""},
        {"chunked cut before the last chunk",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", 0}}, 0, 0, ""},
        {"unsupported transfer coding",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", 0}}, 0, 0, ""},
        {"lone line feeds", {{"HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 2\n\nok", 0}}, 1, 200,
         "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::ScriptedServer server(c.script);
        ASSERT_GT(server.port(), 0);
        auto req = new_req(server.port(), "/x");
        EXPECT_EQ(c.ok, exchange(req.get(), 3000));
        if (c.ok) {
            // Has to stop the test when null, because the checks below read through the pointer.
            ASSERT_NE(nullptr, req->rx_msg);
            EXPECT_EQ(c.status, req->rx_msg->code);
            EXPECT_EQ(c.body, body_of(req.get()));
            // Catches bytes after the body, such as a chunk trailer, being counted as content.
            EXPECT_EQ(static_cast<int>(c.body.size()), req->rx_msg->ctt_len);
        } else {
            EXPECT_EQ(nullptr, req->rx_msg);
        }
        http_cln_free_req(req.get());
        // Holds after failed exchanges as well, so an error path cannot leave a closed descriptor
        // in the record.
        EXPECT_EQ(0, req->socket);
    }
}

TEST(HttpClientRaw, ReplyArrivingByteByByte)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
    std::vector<vxtest::ScriptStep> script;
    // One step per character lets a read end at any position, including inside the status line,
    // inside a number and between the CR and LF that close the head.
    for (char c : reply)
        script.push_back({std::string(1, c), 1});
    vxtest::ScriptedServer server(script);
    auto req = new_req(server.port(), "/x");
    ASSERT_EQ(1, exchange(req.get(), 5000));
    EXPECT_EQ(200, req->rx_msg->code);
    EXPECT_EQ("hello", body_of(req.get()));
    http_cln_free_req(req.get());
}

TEST(HttpClientRaw, NoContentRepliesCompleteWithoutWaitingForClose)
{
    // The reply has neither a length nor chunks, which normally means reading until the close. A
    // 204 never has a body, so the head alone must complete it.
    vxtest::ScriptedServer server({{"HTTP/1.1 204 No Content\r\nContent-Type: text/xml\r\n\r\n", 0}}, true);
    auto req = new_req(server.port(), "/x");
    ASSERT_EQ(1, exchange(req.get(), 3000));
    EXPECT_EQ(204, req->rx_msg->code);
    EXPECT_EQ(0, req->rx_msg->ctt_len);
    http_cln_free_req(req.get());
}

TEST(HttpClientRaw, TxWithoutSocketAndFreeAreSafe)
{
    // Nothing connects here, so the port is never used and the socket stays 0.
    auto req = new_req(1, "/");
    // Sending reports -1 without a socket, while the receive and the handshake report 0, so
    // callers must test each by its own failure value.
    EXPECT_EQ(-1, http_cln_tx(req.get(), "x", 1));
    EXPECT_EQ(0, http_cln_rx_timeout(req.get(), 100));
    EXPECT_EQ(0, http_cln_ssl_conn(req.get(), 100));
    http_cln_free_req(req.get());
    // The second call finds the fields already cleared and has nothing to release, so an owner may
    // free on an error path and again at the end.
    http_cln_free_req(req.get());
    http_cln_free_req(nullptr);
}

} // namespace
