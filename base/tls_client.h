// TLS client connections on a connected socket, shared by the HTTP and RTSP
// clients: SNI, verification against the system trust store, and trust on first
// use for devices whose certificate does not verify (the SHA-256 fingerprint is
// pinned per host and port; a later different certificate is refused).
#pragma once

typedef struct ssl_st SSL;

// Name of the pin file inside the pin folder: one "host port sha256-hex" per line.
constexpr const char* TLS_PIN_FILE_NAME = "tls_pins.txt";

// Folder of the pin file; the application sets its data folder at start-up.
// Null or empty keeps pins in memory only (for the life of the process). Setting
// a different folder forgets the pins held in memory.
void tls_set_pin_folder(const char* path);

// A trust store file used in addition to the system store (null or empty: none).
void tls_set_extra_ca_file(const char* path);

// Why tls_client_connect gave no connection: the owner tells the operator a
// changed certificate apart from a connection that simply failed.
enum tls_failure {
    TLS_FAIL_NONE = 0,
    TLS_FAIL_CONNECT = 1,      // set-up, handshake or unusable certificate
    TLS_FAIL_CERT_CHANGED = 2, // the certificate differs from the one pinned
};

// Runs a TLS client handshake on fd, bounded by timeout_ms through the socket's
// send and receive time-outs. host (name or IP literal, zone allowed) is used for
// SNI, the certificate name check and the pin; port for the pin. Returns the
// connection (free it with tls_client_close) or null with the reason in error
// and, when failure is given, its tls_failure code there (TLS_FAIL_NONE on success).
SSL* tls_client_connect(int fd, const char* host, int port, int timeout_ms, char* error, int error_size,
                        int* failure = nullptr);

// Sends close_notify (without waiting for the peer's) and frees the connection;
// the socket itself is left to the caller. Null is ignored.
void tls_client_close(SSL* ssl);

// SHA-256 fingerprint pinned for host and port as lower-case hexadecimal; 1 when
// one is pinned.
int tls_get_pinned_fingerprint(const char* host, int port, char* buffer, int size);
