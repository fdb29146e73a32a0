// Self-signed test certificates through the openssl command.
#include "tests/common/test_cert.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace vxtest {

namespace {

// Paths come from mkdtemp and fixed stems, so quoting is enough here.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

bool make_test_cert(const std::string& dir, const std::string& stem, const std::string& common_name,
                    const std::string& subject_alt_names, TestCert* out)
{
    // Filled locally and copied to out only after openssl succeeds, so a failed call leaves the
    // caller's TestCert as it was.
    TestCert cert;
    cert.cert_path = dir + "/" + stem + ".crt";
    cert.key_path = dir + "/" + stem + ".key";
    // With -nodes the key is written unencrypted, so openssl never stops to ask for a passphrase.
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                          " -subj " + quoted("/CN=" + common_name) +
                          " -addext " + quoted("subjectAltName=" + subject_alt_names) +
                          " -keyout " + quoted(cert.key_path) + " -out " + quoted(cert.cert_path) +
                          " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code: -1 means no child was made, and a shell
    // killed by a signal fails WIFEXITED. A missing openssl also ends here, as the shell then
    // exits with 127.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *out = cert;
    return true;
}

std::string openssl_fingerprint_sha256(const std::string& cert_path)
{
    std::string command = "openssl x509 -noout -fingerprint -sha256 -in " + quoted(cert_path) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    char line[512] = "";
    // When openssl fails it prints nothing to stdout, so the line stays empty, has no '=' and the
    // result is "".
    if (fgets(line, sizeof(line), pipe) == nullptr)
        line[0] = '\0';
    pclose(pipe);
    std::string text(line);
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return "";
    std::string hex;
    // Starts after the '=' because the label before it contains hex digits of its own. Colons and
    // the newline drop out: "=AB:0C\n" gives "ab0c".
    for (size_t i = eq + 1; i < text.size(); i++) {
        if (isxdigit(static_cast<unsigned char>(text[i])))
            hex += static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
    }
    return hex;
}

} // namespace vxtest
