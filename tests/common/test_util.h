// Small helpers shared by the tests.
#pragma once

#include <string>

namespace vxtest {

// A fresh temporary directory, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

// Number of descriptors open in this process (/proc/self/fd).
int open_fd_count();

// Lower-case hexadecimal digest of text by OpenSSL ("MD5", "SHA256" ...), the
// oracle of the authentication tests; empty for an unknown digest name.
std::string openssl_hex_digest(const char* digest_name, const std::string& text);

// Root of the source tree (for peers and fixtures).
std::string source_dir();

} // namespace vxtest
