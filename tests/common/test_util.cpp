// Small helpers shared by the tests.
#include "tests/common/test_util.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vxtest {

TempDir::TempDir()
{
    // mkdtemp overwrites the XXXXXX in place, so it needs this writable string.
    std::string templ = (std::filesystem::temp_directory_path() / "vxtest-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    // An empty path_ marks a failed mkdtemp, and the destructor then removes nothing.
    path_ = made != nullptr ? std::string(made) : std::string();
}

TempDir::~TempDir()
{
    if (!path_.empty()) {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor ends the process.
        std::filesystem::remove_all(path_, ec);
    }
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int open_fd_count()
{
    int count = 0;
    std::error_code ec;
    // The iterator holds a descriptor on the directory while it walks, and that one is counted
    // too. It cancels out when two counts are compared.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        count++;
    return count;
}

std::string source_dir()
{
    // A non-empty environment variable wins over the path compiled in.
    const char* env = getenv("VX_SOURCE_DIR");
    if (env != nullptr && *env != '\0')
        return env;
#ifdef VX_SOURCE_DIR
    return VX_SOURCE_DIR;
#else
    return ".";
#endif
}

std::string openssl_hex_digest(const char* digest_name, const std::string& text)
{
    const EVP_MD* md = EVP_get_digestbyname(digest_name);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (md == nullptr || EVP_Digest(text.data(), text.size(), out, &len, md, nullptr) != 1)
        return std::string();
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < len; i++) {
        // Two digits and the terminator fill the buffer exactly; the zero padding keeps byte 10 as
        // "0a".
        snprintf(two, sizeof(two), "%02x", out[i]);
        hex += two;
    }
    return hex;
}

} // namespace vxtest
