// Self-signed test certificates made at test time by the openssl command.
#pragma once

#include <string>

namespace vxtest {

struct TestCert {
    std::string cert_path; // PEM certificate
    std::string key_path;  // PEM private key
};

// Makes a self-signed EC certificate for common_name with the given
// subjectAltName text (e.g. "DNS:localhost,IP:127.0.0.1") in dir, files named
// after stem. False when openssl failed.
bool make_test_cert(const std::string& dir, const std::string& stem, const std::string& common_name,
                    const std::string& subject_alt_names, TestCert* out);

// SHA-256 fingerprint of a PEM certificate as openssl computes it, lower-case hex
// without colons; empty on failure.
std::string openssl_fingerprint_sha256(const std::string& cert_path);

} // namespace vxtest
