// ASCII case conversion and hexadecimal text of binary data.
#include "base/text_convert.h"

namespace {

// The -1 for other characters lets hex_str_to_bin use this as its validity check too.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

char* lowercase(char* text)
{
    if (text == nullptr)
        return nullptr;
    // Only A to Z change, whatever the locale, so UTF-8 bytes pass through untouched.
    for (char* p = text; *p; p++) {
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    }
    return text;
}

char* uppercase(char* text)
{
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    return text;
}

int bin_to_hex_str(const uint8_t* bytes, int count, char* text, int size)
{
    static const char digits[] = "0123456789abcdef";
    if (text == nullptr || count < 0 || (count > 0 && bytes == nullptr))
        return 0;
    // The NUL needs one more byte than the digits: 4 bytes need size 9, and 8 is refused. The
    // 64-bit product cannot overflow for a large count.
    if (static_cast<long long>(count) * 2 >= size)
        return 0;
    for (int i = 0; i < count; i++) {
        // High half first: 0xA3 becomes "a3".
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    text[2 * count] = '\0';
    return 1;
}

int hex_str_to_bin(const char* text, int length, uint8_t* bytes, int size)
{
    if (text == nullptr || bytes == nullptr || length < 2 || size < length / 2)
        return 0;
    // Length 5 gives 2 bytes, and the fifth character is not even checked.
    int count = length / 2;
    // Check everything first so that a bad digit leaves the output untouched.
    for (int i = 0; i < 2 * count; i++) {
        if (hex_value(text[i]) < 0)
            return 0;
    }
    // Both digits are known to be valid here, so no -1 can reach the shift: "3F" gives 3 << 4 | 15
    // = 63.
    for (int i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(hex_value(text[2 * i]) << 4 | hex_value(text[2 * i + 1]));
    return count;
}
