// SRTP keyed by SDES against a scripted RTSPS server that protects FFmpeg-made
// H.264 with libsrtp on the test side: every suite of the table plays (or
// fails with its clear message where the installed libsrtp cannot serve it),
// a key of the wrong length and AES-GCM outside a direct TLS connection are
// refused with notify 8.
#include "base/base64.h"
#include "base/tls_client.h"
#include "media/codec/video_size.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "media/srtp/srtp_suite.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/free_port.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"
#include "tests/media/ffmpeg_rtp_helper.h"
#include "tests/media/rtsp_client_helper.h"
#include "tests/media/rtsp_fake_server_helper.h"

#include <openssl/ssl.h>
#include <srtp2/srtp.h>

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What the scripted camera offers.
struct Offer {
    std::string crypto;             // the crypto attribute's value
    // Raw bytes, while crypto carries the same bytes in base64. The client can only open the
    // packets if both come from one value.
    std::string key;                // master key and salt it protects with
    const srtp_suite_info* suite;   // its policy
    std::string extra = "";         // more attribute lines of the section
};

// A one-connection-at-a-time RTSP server, under TLS or plain, that answers the
// negotiation and after PLAY sends every packet of the stream protected with
// the offer's key as interleaved frames on channel 0.
class SrtpCamera {
public:
    // A null cert leaves ctx_ null, and that alone makes the camera speak plain RTSP. The offer is
    // copied but the stream is only referenced, so the stream must outlive the camera.
    SrtpCamera(const vxtest::TestCert* cert, const Offer& offer, const vxtest::FfmpegRtp& stream)
        : offer_(offer), stream_(stream)
    {
        if (cert != nullptr) {
            ctx_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(ctx_, cert->cert_path.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(ctx_, cert->key_path.c_str(), SSL_FILETYPE_PEM);
        }
        listen_fd_ = vxtest::listenLoopback(4, &port_);
        // Started last, because serve() reads ctx_ and listen_fd_ without a lock and both must be
        // final by then.
        thread_ = std::thread([this] { serve(); });
    }
    ~SrtpCamera()
    {
        // The flag ends both loops of serve(), which look at it again after each 20 ms poll. The
        // socket and the TLS context are released only after the join, as the thread uses them
        // until it returns.
        stopping_ = true;
        thread_.join();
        close(listen_fd_);
        if (ctx_ != nullptr)
            SSL_CTX_free(ctx_);
    }
    int port() const { return port_; }

private:
    // True only when all the bytes went out in one call. MSG_NOSIGNAL turns a plain connection
    // closed by the client into an error return instead of a SIGPIPE that would end the test
    // process.
    bool write(SSL* ssl, int fd, const std::string& bytes)
    {
        if (ssl != nullptr)
            return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    std::string sdp() const
    {
        // The extra lines are inserted as they are, directly before a=control, so each of them has
        // to bring its own CRLF.
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=SRTP\r\nt=0 0\r\nm=video 0 RTP/SAVP 96\r\n"
               "a=rtpmap:96 H264/90000\r\na=fmtp:96 " + stream_.fmtp + "\r\na=crypto:" + offer_.crypto +
               "\r\n" + offer_.extra + "a=control:trackID=1\r\n";
    }
    // Sends the stream through one outbound libsrtp session. If libsrtp cannot create a session
    // for the suite, nothing is sent and the connection stays open; a failed protect or write ends
    // the sending early.
    void stream_protected(SSL* ssl, int fd)
    {
        srtp_policy_t policy;
        // Zeroing also sets policy.next to null, which ends libsrtp's list of policies.
        memset(&policy, 0, sizeof(policy));
        offer_.suite->set_rtp(&policy.rtp);
        offer_.suite->set_rtcp(&policy.rtcp);
        std::string key = offer_.key;
        // libsrtp takes the number of key bytes from the policy, not from this string. Padding to
        // 64 bytes keeps that read inside the buffer even for a key shorter than the suite wants,
        // such as 29 bytes where 30 are due.
        key.resize(64);
        policy.key = reinterpret_cast<unsigned char*>(key.data());
        // Accepts whatever SSRC FFmpeg put into the packets, so it need not be known here.
        policy.ssrc.type = ssrc_any_outbound;
        srtp_t session = nullptr;
        if (srtp_create(&session, &policy) != srtp_err_status_ok)
            return;
        for (const vxtest::Bytes& p : stream_.packets) {
            std::string packet(p.begin(), p.end());
            int len = static_cast<int>(packet.size());
            // srtp_protect works in place and appends its trailer, so the buffer must have room
            // before the call. len goes in as the RTP length and comes out as the SRTP length:
            // 1000 bytes with an 80-bit tag become 1010, and the resize after the call cuts off
            // the unused rest.
            packet.resize(packet.size() + SRTP_MAX_TRAILER_LEN);
            if (srtp_protect(session, packet.data(), &len) != srtp_err_status_ok)
                break;
            packet.resize(static_cast<size_t>(len));
            if (!write(ssl, fd, vxtest::rtsp_interleaved(0, packet)))
                break;
        }
        srtp_dealloc(session);
    }
    void serve()
    {
        while (!stopping_) {
            // The short timeout brings the thread back to the stopping_ test when no client
            // connects.
            pollfd p{listen_fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int fd = accept(listen_fd_, nullptr, nullptr);
            if (fd < 0)
                continue;
            SSL* ssl = nullptr;
            if (ctx_ != nullptr) {
                ssl = SSL_new(ctx_);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    close(fd);
                    continue;
                }
            }
            std::string pending;
            while (!stopping_) {
                pollfd q{fd, POLLIN, 0};
                // Bytes that OpenSSL has already decrypted no longer make the socket readable.
                // Without the SSL_pending test a request held there would wait until more data
                // arrived.
                if ((ssl == nullptr || SSL_pending(ssl) == 0) && poll(&q, 1, 20) <= 0)
                    continue;
                char buf[4096];
                int n = ssl != nullptr ? SSL_read(ssl, buf, sizeof(buf)) : static_cast<int>(recv(fd, buf, sizeof(buf), 0));
                if (n <= 0)
                    break;
                pending.append(buf, static_cast<size_t>(n));
                size_t end;
                // A request is taken to end at its blank line. Several requests in one read are
                // answered in turn, and an incomplete one stays in pending until the next read
                // completes it.
                while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
                    std::string head = pending.substr(0, end + 4);
                    pending.erase(0, end + 4);
                    std::string out;
                    if (head.rfind("DESCRIBE", 0) == 0)
                        out = vxtest::rtsp_answer(head, "200 OK", "Content-Base: rtsp://127.0.0.1/cam/\r\n", sdp());
                    else if (head.rfind("SETUP", 0) == 0)
                        out = vxtest::rtsp_answer(head, "200 OK",
                                                  "Transport: RTP/SAVP/TCP;unicast;interleaved=0-1\r\n"
                                                  "Session: 5eed;timeout=60\r\n");
                    else
                        out = vxtest::rtsp_answer(head, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY\r\n");
                    write(ssl, fd, out);
                    // The media follows the PLAY answer on the same thread, so a request that
                    // arrives meanwhile is read only after the last packet has been written.
                    if (head.rfind("PLAY", 0) == 0)
                        stream_protected(ssl, fd);
                }
            }
            if (ssl != nullptr) {
                // Called once, this sends the close notification without waiting for the client's
                // own.
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            close(fd);
        }
    }

    Offer offer_;
    const vxtest::FfmpegRtp& stream_;
    SSL_CTX* ctx_ = nullptr;
    int listen_fd_ = -1;
    int port_ = 0;
    // Written by the destructor on the test's thread while serve() reads it on its own.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The bytes are fixed by their position, not random: i * 37 + 11 modulo 256 gives 11, 48, 85 and,
// at i = 7, 270 - 256 = 14. Runs are therefore repeatable, and a shorter key is the beginning of a
// longer one.
std::string random_key(int len)
{
    std::string key(static_cast<size_t>(len), '\0');
    for (int i = 0; i < len; i++)
        key[static_cast<size_t>(i)] = static_cast<char>(i * 37 + 11);
    return key;
}

std::string b64(const std::string& bytes)
{
    // The longest key these suites use, 46 bytes, gives 64 characters, well within the buffer. The
    // return builds the string from a C string, so it depends on the encoder's terminator.
    char out[256];
    base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), out,
                  sizeof(out));
    return out;
}

class RtspClientSrtpTest : public ::testing::Test {
protected:
    // Runs FFmpeg and makes the certificate once for the whole suite, as the tests only read them.
    // Ten frames with a key frame at least each fifth give the client more than one place to start
    // decoding.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(1, media_startup());
        dir_ = new vxtest::TempDir();
        cert_ = new vxtest::TestCert();
        ASSERT_TRUE(vxtest::make_test_cert(dir_->path(), "cam", "localhost", "DNS:localhost,IP:127.0.0.1", cert_));
        stream_ = new vxtest::FfmpegRtp();
        ASSERT_TRUE(vxtest::ffmpeg_to_rtp({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "10",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "5", "-pix_fmt", "yuv420p"},
                                          stream_))
            << stream_->log;
    }
    static void TearDownTestSuite()
    {
        delete stream_;
        delete cert_;
        delete dir_;
    }
    void SetUp() override { tls_set_pin_folder(nullptr); }

    static vxtest::TempDir* dir_;
    static vxtest::TestCert* cert_;
    static vxtest::FfmpegRtp* stream_;
};

vxtest::TempDir* RtspClientSrtpTest::dir_ = nullptr;
vxtest::TestCert* RtspClientSrtpTest::cert_ = nullptr;
vxtest::FfmpegRtp* RtspClientSrtpTest::stream_ = nullptr;

} // namespace

// Walks the client's own suite table, so a suite added there is tested without a change here. Each
// row gets a new camera, with a key of the length the row asks for.
TEST_F(RtspClientSrtpTest, EverySdesSuitePlaysOrFailsByName)
{
    int count = 0;
    const srtp_suite_info* rows = srtp_suites(&count);
    for (int i = 0; i < count; i++) {
        const srtp_suite_info& s = rows[i];
        SCOPED_TRACE(s.name);
        std::string key = random_key(s.master_len);
        SrtpCamera camera(cert_, {std::string("1 ") + s.name + " inline:" + b64(key), key, &s}, *stream_);
        vxtest::KitLogCapture log(LL_ERROR);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        ASSERT_EQ(1, client.rtsp_start(("rtsps://127.0.0.1:" + std::to_string(camera.port()) + "/cam").c_str(), "", ""));
        // Which suites work depends on how the installed libsrtp was built, so both outcomes are
        // valid. An unavailable one must end in the SRTP failure code and be named in the log.
        if (srtp_suite_available(&s)) {
            ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
            EXPECT_TRUE(obs.wait_video(5, 10));
            int width = 0, height = 0;
            // Not each unit carries the picture size, so units are tried in order until one yields
            // a width; the later ones are then skipped.
            for (const vxtest::RtspUnit& u : obs.video())
                if (width == 0)
                    avc_parse_video_size(1, reinterpret_cast<const unsigned char*>(u.bytes.data()),
                                         static_cast<int>(u.bytes.size()), &width, &height);
            EXPECT_EQ(width, 320);
            EXPECT_EQ(height, 240);
            // 3 is the code for interleaved media over RTSPS; the same method gives 2 after the
            // fall-back to UDP. A protection code of 2 stands for keys from SDES.
            EXPECT_EQ(client.negotiatedVideoTransport(), 3);
            EXPECT_EQ(client.negotiatedVideoProtection(), 2);
            EXPECT_EQ(client.negotiatedVideoCipher(), s.cipher_code);
        } else {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_SRTP_FAILED, 10));
            EXPECT_TRUE(log.mentions(std::string("SRTP suite ") + s.name + " is not available"));
        }
        client.rtsp_stop();
        client.rtsp_close();
    }
}

// A section with both a crypto and a key-mgmt attribute is keyed by SDES,
// unless the URL asks for MIKEY ("keymgmt=mikey"), which this offer does not
// carry in a usable form.
TEST_F(RtspClientSrtpTest, CryptoAttributeWinsUnlessTheUrlAsksForMikey)
{
    const srtp_suite_info* cm128 = srtp_find_suite("AES_CM_128_HMAC_SHA1_80");
    // 30 bytes are the 16-byte AES-128 master key followed by the 14-byte salt.
    std::string key = random_key(30);
    Offer offer{"1 AES_CM_128_HMAC_SHA1_80 inline:" + b64(key), key, cm128, "a=key-mgmt:mikey AQAFAA==\r\n"};
    SrtpCamera camera(cert_, offer, *stream_);
    // One camera serves both passes, since serve() returns to accept when a connection ends. The
    // first client must therefore be closed before the second can be answered.
    for (const char* query : {"", "?keymgmt=mikey"}) {
        SCOPED_TRACE(query);
        vxtest::KitLogCapture log(LL_ERROR);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        std::string url = "rtsps://127.0.0.1:" + std::to_string(camera.port()) + "/cam" + query;
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
        if (query[0] == '\0') {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
            EXPECT_TRUE(obs.wait_video(3, 10));
            EXPECT_EQ(client.negotiatedVideoProtection(), 2);
        } else {
            // The crypto attribute that played in the first pass is still in the offer, so this
            // shows that the client does not fall back to it once MIKEY was asked for.
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_SRTP_FAILED, 10));
            EXPECT_TRUE(log.mentions("RTSP: Invalid or unsupported MIKEY offer on track 0."));
        }
        client.rtsp_stop();
        client.rtsp_close();
    }
}

TEST_F(RtspClientSrtpTest, UnusableOffersAreRefused)
{
    const srtp_suite_info* cm128 = srtp_find_suite("AES_CM_128_HMAC_SHA1_80");
    const srtp_suite_info* gcm = srtp_find_suite("AEAD_AES_128_GCM");
    // 29 bytes is one short for the AES-128 counter mode suite, 28 is right for AES-128-GCM (16 of
    // key, 12 of salt), and 30 is a correct key, so the rows using it can fail only for their
    // parameters or suite name.
    std::string key29 = random_key(29), key28 = random_key(28), key30 = random_key(30);
    const struct {
        const char* what;
        // Chooses both the camera's certificate and the URL scheme, so the two ends agree on
        // whether TLS is used.
        bool tls;
        Offer offer;
        const char* logged;
    } cases[] = {
        {"key of 29 bytes", true, {"1 AES_CM_128_HMAC_SHA1_80 inline:" + b64(key29), key29, cm128},
         "Invalid SRTP key length on track 0 (got 29 bytes, expected 30)"},
        {"GCM over plain RTSP", false, {"1 AEAD_AES_128_GCM inline:" + b64(key28), key28, gcm},
         "SRTP AES-GCM requires a direct TLS connection"},
        {"lifetime after the key", true, {"1 AES_CM_128_HMAC_SHA1_80 inline:" + b64(key30) + "|2^20", key30, cm128},
         "Invalid inline SRTP key encoding or unsupported key parameters (0)"},
        {"unknown suite", true, {"1 F8_128_HMAC_SHA1_80 inline:" + b64(key30), key30, cm128},
         "Unsupported SRTP crypto suite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SrtpCamera camera(c.tls ? cert_ : nullptr, c.offer, *stream_);
        vxtest::KitLogCapture log(LL_ERROR);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        std::string url = std::string(c.tls ? "rtsps" : "rtsp") + "://127.0.0.1:" + std::to_string(camera.port()) + "/cam";
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_SRTP_FAILED, 10));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
        client.rtsp_close();
        EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
        EXPECT_TRUE(log.mentions(c.logged)) << log.text();
        // This general message is expected in each row, so the specific one checked before it is
        // what tells the causes apart.
        EXPECT_TRUE(log.mentions("RTSP: Cannot initialise the offered SRTP track (0)."));
    }
}

// A refused interleaved SETUP is tried again over UDP on plain RTSP whatever
// the status; over RTSPS only for 461 and when no usable channel would carry
// its media in the clear.
TEST(RtspClientSrtpFallback, UdpRetryOverRtspsNeeds461AndEveryChannelKeyed)
{
    const struct {
        const char* what;
        bool tls;
        int status;
        uint8_t audio_flags; // the audio channel (video is always keyed)
        bool allowed;
    } cases[] = {
        {"plain RTSP, 400", false, 400, 0, true},
        {"RTSPS, 461, every channel keyed", true, 461, RCUA_CH_SRTP_KEYED, true},
        {"RTSPS, 461, audio in the clear", true, 461, 0, false},
        {"RTSPS, 461, clear audio switched off", true, 461, RCUA_CH_OFF, true},
        {"RTSPS, 400, every channel keyed", true, 400, RCUA_CH_SRTP_KEYED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRtspClient client;
        // No connection is made: the session state is written by hand and the decision asked for
        // directly. With video keyed in each row, the result turns on TLS, the status and the
        // audio flags. For 461 over RTSPS, audio flags of 0 refuse the retry while RCUA_CH_OFF
        // allows it.
        client.m_rua.flags = RCUA_FLAG_INTERLEAVED | (c.tls ? RCUA_FLAG_OVER_TLS : 0);
        snprintf(client.m_rua.channels[RCUA_CH_VIDEO].ctl, 16, "trackID=1");
        client.m_rua.channels[RCUA_CH_VIDEO].flags = RCUA_CH_SRTP_KEYED;
        snprintf(client.m_rua.channels[RCUA_CH_AUDIO].ctl, 16, "trackID=2");
        client.m_rua.channels[RCUA_CH_AUDIO].flags = c.audio_flags;
        EXPECT_EQ(client.rtsp_udp_fallback_allowed(c.status), c.allowed);
    }
}
