// TLS client helper over OpenSSL: SNI, system trust store, pinned fingerprints.
#include "base/tls_client.h"

#include "base/net_addr.h"
#include "base/sys_log.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

std::mutex g_tls_mutex;
SSL_CTX* g_ctx = nullptr;
std::string g_extra_ca_file;
std::string g_pin_folder;
std::map<std::string, std::string> g_memory_pins;

void set_error(char* error, int size, const char* format, const char* a = "", const char* b = "")
{
    if (error != nullptr && size > 0)
        snprintf(error, size, format, a, b);
}

std::string last_ssl_error()
{
    unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof(text));
    ERR_clear_error();
    return text;
}

// The shared client context, made on first use (caller holds g_tls_mutex).
SSL_CTX* client_context()
{
    if (g_ctx != nullptr)
        return g_ctx;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr)
        return nullptr;
    SSL_CTX_set_default_verify_paths(ctx);
    if (!g_extra_ca_file.empty())
        SSL_CTX_load_verify_locations(ctx, g_extra_ca_file.c_str(), nullptr);
    // The chain is checked after the handshake, so that a device with a
    // self-signed certificate can be trusted on first use.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    g_ctx = ctx;
    return g_ctx;
}

std::string pin_key(const char* host, int port)
{
    std::string key;
    for (const char* p = host; *p != '\0'; p++)
        key += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return key + " " + std::to_string(port);
}

bool host_can_be_pinned(const char* host)
{
    size_t len = strlen(host);
    if (len == 0 || len > 255)
        return false;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (c <= ' ' || c == 0x7F)
            return false;
    }
    return true;
}

std::string pin_file_path()
{
    return (std::filesystem::path(g_pin_folder) / TLS_PIN_FILE_NAME).string();
}

// Pins of the pin file (caller holds g_tls_mutex); empty without a folder.
std::map<std::string, std::string> read_pin_file()
{
    std::map<std::string, std::string> pins;
    if (g_pin_folder.empty())
        return pins;
    std::ifstream in(pin_file_path());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string host, port, fingerprint;
        if (fields >> host >> port >> fingerprint)
            pins[host + " " + port] = fingerprint;
    }
    return pins;
}

bool write_pin_file(const std::map<std::string, std::string>& pins)
{
    std::error_code ec;
    std::filesystem::create_directories(g_pin_folder, ec);
    std::string path = pin_file_path();
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out)
            return false;
        for (const auto& [key, fingerprint] : pins)
            out << key << ' ' << fingerprint << '\n';
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

bool lookup_pin(const std::string& key, std::string* fingerprint)
{
    auto file_pins = read_pin_file();
    auto it = file_pins.find(key);
    if (it != file_pins.end()) {
        *fingerprint = it->second;
        return true;
    }
    auto mem = g_memory_pins.find(key);
    if (mem != g_memory_pins.end()) {
        *fingerprint = mem->second;
        return true;
    }
    return false;
}

void store_pin(const std::string& key, const std::string& fingerprint)
{
    g_memory_pins[key] = fingerprint;
    if (g_pin_folder.empty())
        return;
    auto pins = read_pin_file();
    pins[key] = fingerprint;
    if (!write_pin_file(pins))
        log_ios_print(LL_ERROR, "TLS: cannot write the pin file %s; the pin is kept in memory only\r\n",
                      pin_file_path().c_str());
}

bool certificate_fingerprint(X509* cert, std::string* hex)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &len) != 1)
        return false;
    static const char digits[] = "0123456789abcdef";
    hex->clear();
    for (unsigned int i = 0; i < len; i++) {
        *hex += digits[digest[i] >> 4];
        *hex += digits[digest[i] & 0x0F];
    }
    return true;
}

void set_socket_timeouts(int fd, int timeout_ms)
{
    int ms = timeout_ms > 0 ? timeout_ms : 0;
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// SNI and the name check: a DNS name goes into both; an IP literal (zone
// removed) only into the check, since SNI carries no addresses.
bool set_peer_name(SSL* ssl, const char* host)
{
    char address[IPV6_ADDR_TEXT_MAX + 1];
    const char* zone = nullptr;
    if (is_ipv4_address(host))
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
    if (split_ipv6_literal(host, nullptr, &zone)) {
        size_t len = zone != nullptr ? static_cast<size_t>(zone - 1 - host) : strlen(host);
        memcpy(address, host, len);
        address[len] = '\0';
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address) == 1;
    }
    return SSL_set_tlsext_host_name(ssl, host) == 1 && SSL_set1_host(ssl, host) == 1;
}

} // namespace

void tls_set_pin_folder(const char* path)
{
    std::lock_guard<std::mutex> lock(g_tls_mutex);
    std::string folder = path != nullptr ? path : "";
    if (folder != g_pin_folder)
        g_memory_pins.clear();
    g_pin_folder = folder;
}

void tls_set_extra_ca_file(const char* path)
{
    std::lock_guard<std::mutex> lock(g_tls_mutex);
    g_extra_ca_file = path != nullptr ? path : "";
    if (g_ctx != nullptr) {
        SSL_CTX_free(g_ctx); // connections made from it keep their own reference
        g_ctx = nullptr;
    }
}

int tls_get_pinned_fingerprint(const char* host, int port, char* buffer, int size)
{
    if (host == nullptr || buffer == nullptr || size < 1)
        return 0;
    std::lock_guard<std::mutex> lock(g_tls_mutex);
    std::string fingerprint;
    if (!lookup_pin(pin_key(host, port), &fingerprint))
        return 0;
    snprintf(buffer, size, "%s", fingerprint.c_str());
    return 1;
}

SSL* tls_client_connect(int fd, const char* host, int port, int timeout_ms, char* error, int error_size,
                        int* failure)
{
    int unused = 0;
    int& fail = failure != nullptr ? *failure : unused;
    fail = TLS_FAIL_CONNECT; // until the connection is accepted
    if (fd <= 0 || host == nullptr || host[0] == '\0') {
        set_error(error, error_size, "no connection or host%s%s");
        return nullptr;
    }
    SSL* ssl = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_tls_mutex);
        SSL_CTX* ctx = client_context();
        if (ctx == nullptr) {
            set_error(error, error_size, "SSL_CTX_new failed!, %s%s", last_ssl_error().c_str());
            return nullptr;
        }
        ssl = SSL_new(ctx);
    }
    if (ssl == nullptr) {
        set_error(error, error_size, "SSL_new failed!, %s%s", last_ssl_error().c_str());
        return nullptr;
    }
    set_socket_timeouts(fd, timeout_ms);
    if (SSL_set_fd(ssl, fd) != 1 || !set_peer_name(ssl, host)) {
        set_error(error, error_size, "SSL set-up failed!, %s%s", last_ssl_error().c_str());
        SSL_free(ssl);
        return nullptr;
    }
    ERR_clear_error();
    if (SSL_connect(ssl) != 1) {
        set_error(error, error_size, "SSL_connect failed!, %s%s", last_ssl_error().c_str());
        SSL_free(ssl);
        return nullptr;
    }

    X509* cert = SSL_get1_peer_certificate(ssl);
    std::string fingerprint;
    bool have_fingerprint = cert != nullptr && certificate_fingerprint(cert, &fingerprint);
    X509_free(cert);
    if (!have_fingerprint) {
        set_error(error, error_size, "the server sent no usable certificate%s%s");
        tls_client_close(ssl);
        return nullptr;
    }
    long verify = SSL_get_verify_result(ssl);
    if (verify == X509_V_OK) {
        fail = TLS_FAIL_NONE;
        return ssl;
    }

    // Trust on first use: devices ship self-signed certificates.
    if (!host_can_be_pinned(host)) {
        set_error(error, error_size, "certificate does not verify (%s) and host %s cannot be pinned",
                  X509_verify_cert_error_string(verify), host);
        tls_client_close(ssl);
        return nullptr;
    }
    std::string key = pin_key(host, port);
    std::lock_guard<std::mutex> lock(g_tls_mutex);
    std::string pinned;
    if (!lookup_pin(key, &pinned)) {
        store_pin(key, fingerprint);
        log_ios_print(LL_WARN, "TLS: certificate of %s:%d does not verify (%s); trusted on first use, SHA-256 %s\r\n",
                      host, port, X509_verify_cert_error_string(verify), fingerprint.c_str());
        fail = TLS_FAIL_NONE;
        return ssl;
    }
    if (pinned == fingerprint) {
        fail = TLS_FAIL_NONE;
        return ssl;
    }
    fail = TLS_FAIL_CERT_CHANGED;
    log_ios_print(LL_ERROR, "TLS: certificate of %s:%d changed: pinned SHA-256 %s, presented %s; connection refused\r\n",
                  host, port, pinned.c_str(), fingerprint.c_str());
    if (error != nullptr && error_size > 0)
        snprintf(error, error_size, "certificate of %s:%d changed: pinned SHA-256 %s, presented %s", host, port,
                 pinned.c_str(), fingerprint.c_str());
    tls_client_close(ssl);
    return nullptr;
}

void tls_client_close(SSL* ssl)
{
    if (ssl == nullptr)
        return;
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
}
