// TLS client helper against the Python peer: SNI, trust store, name check and
// trust-on-first-use pins.
#include "base/tls_client.h"

#include "base/net_conn.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <openssl/ssl.h>
#include <unistd.h>

namespace {

int connect_loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 3000);
}

// GET path over the TLS connection; returns the whole reply text.
std::string get_over_tls(SSL* ssl, const std::string& path)
{
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    if (SSL_write(ssl, request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
        return "";
    std::string reply;
    char buffer[1024];
    int n;
    while ((n = SSL_read(ssl, buffer, sizeof(buffer))) > 0)
        reply.append(buffer, n);
    return reply;
}

class TlsClient : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vxtest::make_test_cert(dir.path(), "device", "camera.test", "DNS:camera.test,DNS:localhost", &cert));
        ASSERT_TRUE(peer.start("http_peer.py", {"--tls", cert.cert_path, cert.key_path}));
        tls_set_pin_folder(pins.path().c_str());
    }
    void TearDown() override
    {
        tls_set_pin_folder(nullptr);
        tls_set_extra_ca_file(nullptr);
    }

    // Connects and runs the handshake; the socket is closed on failure.
    SSL* connect_as(const char* host, int* fd, std::string* error = nullptr, int* failure = nullptr)
    {
        *fd = connect_loopback(peer.port());
        if (*fd <= 0)
            return nullptr;
        char text[512] = "";
        SSL* ssl = tls_client_connect(*fd, host, peer.port(), 5000, text, sizeof(text), failure);
        if (error != nullptr)
            *error = text;
        if (ssl == nullptr) {
            close(*fd);
            *fd = -1;
        }
        return ssl;
    }

    vxtest::TempDir dir;
    vxtest::TempDir pins;
    vxtest::TestCert cert;
    vxtest::PeerProcess peer;
};

TEST_F(TlsClient, SelfSignedIsPinnedOnFirstUseAndAcceptedAgain)
{
    vxtest::KitLogCapture log(LL_WARN);
    int fd;
    int failure = -1;
    SSL* ssl = connect_as("127.0.0.1", &fd, nullptr, &failure);
    ASSERT_NE(nullptr, ssl);
    EXPECT_EQ(failure, TLS_FAIL_NONE);
    EXPECT_NE(std::string::npos, get_over_tls(ssl, "/html").find("200 OK"));
    tls_client_close(ssl);
    close(fd);

    std::string expected = vxtest::openssl_fingerprint_sha256(cert.cert_path);
    ASSERT_EQ(64u, expected.size());
    char pinned[128] = "";
    ASSERT_EQ(1, tls_get_pinned_fingerprint("127.0.0.1", peer.port(), pinned, sizeof(pinned)));
    EXPECT_EQ(expected, pinned);
    std::string file = vxtest::read_file(pins.file(TLS_PIN_FILE_NAME));
    EXPECT_EQ("127.0.0.1 " + std::to_string(peer.port()) + " " + expected + "\n", file);
    EXPECT_TRUE(log.mentions("[WARN] TLS: certificate of 127.0.0.1:" + std::to_string(peer.port()) +
                             " does not verify"))
        << log.text();
    EXPECT_TRUE(log.mentions("trusted on first use, SHA-256 " + expected)) << log.text();

    // A fresh process state (another folder and back) still honours the file.
    tls_set_pin_folder(dir.path().c_str());
    tls_set_pin_folder(pins.path().c_str());
    ssl = connect_as("127.0.0.1", &fd);
    ASSERT_NE(nullptr, ssl);
    tls_client_close(ssl);
    close(fd);
    EXPECT_EQ(0, tls_get_pinned_fingerprint("127.0.0.1", peer.port() + 1, pinned, sizeof(pinned)));
}

TEST_F(TlsClient, ChangedCertificateIsRefusedWithAClearError)
{
    vxtest::KitLogCapture log(LL_ERROR);
    std::string wrong(64, 'a');
    std::ofstream(pins.file(TLS_PIN_FILE_NAME)) << "127.0.0.1 " << peer.port() << " " << wrong << "\n";
    int fd;
    std::string error;
    int failure = TLS_FAIL_NONE;
    EXPECT_EQ(nullptr, connect_as("127.0.0.1", &fd, &error, &failure));
    EXPECT_EQ(failure, TLS_FAIL_CERT_CHANGED); // told apart from a failed handshake
    EXPECT_NE(std::string::npos, error.find("changed")) << error;
    EXPECT_NE(std::string::npos, error.find(wrong)) << error;
    EXPECT_NE(std::string::npos, error.find(vxtest::openssl_fingerprint_sha256(cert.cert_path))) << error;
    EXPECT_TRUE(log.mentions("[ERROR] TLS: certificate of 127.0.0.1:" + std::to_string(peer.port()) + " changed"))
        << log.text();
    // The pin is not replaced by the refused certificate.
    EXPECT_NE(std::string::npos, vxtest::read_file(pins.file(TLS_PIN_FILE_NAME)).find(wrong));
}

TEST_F(TlsClient, SendsServerNameForNamesButNotForAddresses)
{
    int fd;
    SSL* ssl = connect_as("localhost", &fd);
    ASSERT_NE(nullptr, ssl);
    std::string reply = get_over_tls(ssl, "/sni");
    tls_client_close(ssl);
    close(fd);
    EXPECT_NE(std::string::npos, reply.find("\r\n\r\nlocalhost")) << reply;

    ssl = connect_as("127.0.0.1", &fd);
    ASSERT_NE(nullptr, ssl);
    reply = get_over_tls(ssl, "/sni");
    tls_client_close(ssl);
    close(fd);
    EXPECT_NE(std::string::npos, reply.find("Content-Length: 0")) << reply;
}

TEST_F(TlsClient, CertificateThatVerifiesNeedsNoPin)
{
    tls_set_extra_ca_file(cert.cert_path.c_str()); // the self-signed certificate as a trust anchor
    int fd;
    SSL* ssl = connect_as("localhost", &fd);
    ASSERT_NE(nullptr, ssl);
    tls_client_close(ssl);
    close(fd);
    char pinned[128];
    EXPECT_EQ(0, tls_get_pinned_fingerprint("localhost", peer.port(), pinned, sizeof(pinned)));

    // Trusted anchor but the wrong name: the name check fails, so it falls back
    // to a pin for that host.
    ssl = connect_as("127.0.0.1", &fd);
    ASSERT_NE(nullptr, ssl);
    tls_client_close(ssl);
    close(fd);
    EXPECT_EQ(1, tls_get_pinned_fingerprint("127.0.0.1", peer.port(), pinned, sizeof(pinned)));
}

TEST_F(TlsClient, MemoryOnlyPinsWithoutAFolder)
{
    tls_set_pin_folder("");
    int fd;
    SSL* ssl = connect_as("127.0.0.1", &fd);
    ASSERT_NE(nullptr, ssl);
    tls_client_close(ssl);
    close(fd);
    char pinned[128];
    EXPECT_EQ(1, tls_get_pinned_fingerprint("127.0.0.1", peer.port(), pinned, sizeof(pinned)));
    EXPECT_EQ("", vxtest::read_file(pins.file(TLS_PIN_FILE_NAME)));
}

TEST(TlsClientPlain, HandshakeWithAPlainPeerFails)
{
    vxtest::PeerProcess plain;
    ASSERT_TRUE(plain.start("http_peer.py"));
    int fd = connect_loopback(plain.port());
    ASSERT_GT(fd, 0);
    char error[256] = "";
    int failure = TLS_FAIL_NONE;
    EXPECT_EQ(nullptr, tls_client_connect(fd, "127.0.0.1", plain.port(), 3000, error, sizeof(error), &failure));
    EXPECT_NE(std::string::npos, std::string(error).find("SSL_connect failed")) << error;
    EXPECT_EQ(failure, TLS_FAIL_CONNECT);
    close(fd);
    EXPECT_EQ(nullptr, tls_client_connect(0, "127.0.0.1", 1, 100, error, sizeof(error)));
    EXPECT_EQ(nullptr, tls_client_connect(fd, nullptr, 1, 100, nullptr, 0));
}

} // namespace
