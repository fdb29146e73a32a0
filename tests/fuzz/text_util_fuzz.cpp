// Fuzz target: the line, word and name=value scanners and the URL splitter
// over message text from the network.
#include "base/url_util.h"
#include "base/word_analyse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const int len = static_cast<int>(size);

    // Lines, as the message parsers take them: the buffer holds len bytes and a NUL.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    int offset = 0;
    while (offset <= len) {
        int consumed = 0, more = 0;
        if (!GetSipLine(text.data() + offset, len - offset, &consumed, &more))
            break;
        if (consumed < 0 || offset + consumed > len + 1)
            abort();
        if (consumed == 0)
            break; // an embedded NUL: the caller stops there
        offset += consumed;
        if (!more)
            break;
    }

    // Words along the line, each bounded by the word buffer.
    const std::vector<char> line(data, data + size);
    char word[16];
    int pos = 0;
    for (int guard = 0; guard <= len + 1 && pos < len; guard++) {
        int next = pos;
        int r = GetLineWord(line.data(), pos, len, word, sizeof(word), &next, guard % 2 ? WORD_TYPE_STRING : WORD_TYPE_NUM);
        if (strlen(word) >= sizeof(word) || next > len)
            abort();
        if (!r || next <= pos)
            break;
        pos = next;
    }

    char value[8];
    for (const char* name : {"realm", "nonce", "qop", "uri", "a"}) {
        GetNameValuePair(line.data(), len, name, value, sizeof(value));
        if (strlen(value) >= sizeof(value))
            abort();
    }

    std::string url(reinterpret_cast<const char*>(data), size);
    char scheme[8], user[8], password[8], host[16], path[16];
    int port = 0;
    url_split(url.c_str(), scheme, sizeof(scheme), user, sizeof(user), password, sizeof(password), host,
              sizeof(host), &port, path, sizeof(path));
    if (port < -1 || port > 65535)
        abort();

    std::vector<char> decoded(size + 1);
    url_decode(decoded.data(), url.data(), len);
    std::vector<char> encoded(3 * size + 1);
    if (url_encode(url.data(), len, encoded.data(), static_cast<int>(encoded.size())) < 0)
        abort();
    return 0;
}
