// Line, word and name=value scanning of message text.
#include "base/word_analyse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A writable copy of text with its NUL, as the message parsers hand it over.
std::vector<char> writable(const std::string& text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    return buf;
}

TEST(WordAnalyse, Separators)
{
    const std::string separators = std::string("\0\t\n\r \"'(),:;<=>?{}", 18);
    for (int c = 0; c < 256; c++) {
        bool expected = separators.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(expected ? 1 : 0, is_separator(static_cast<char>(c))) << c;
    }
    EXPECT_EQ(0, is_separator('['));
    EXPECT_EQ(0, is_separator('/'));
    EXPECT_EQ(0, is_separator('@'));
}

TEST(WordAnalyse, CharacterClasses)
{
    for (char c : {'a', 'z', 'A', 'Z', '@', '/', '#'})
        EXPECT_EQ(1, is_char(c)) << c;
    for (char c : {'0', '-', ' ', '[', '\0'})
        EXPECT_EQ(0, is_char(c)) << c;
    EXPECT_EQ(1, is_num('0'));
    EXPECT_EQ(1, is_num('9'));
    EXPECT_EQ(0, is_num('a'));
    EXPECT_EQ(1, is_integer("0123"));
    EXPECT_EQ(1, is_integer(""));
    EXPECT_EQ(0, is_integer("12a"));
    EXPECT_EQ(0, is_integer("-1"));
    EXPECT_EQ(0, is_integer(nullptr));
}

TEST(WordAnalyse, SipLineJoinsCommaContinuation)
{
    std::string text = "Allow: OPTIONS,\r\n DESCRIBE\r\nNext: 1\r\n";
    auto buf = writable(text);
    int consumed = -1, more = -1;
    ASSERT_EQ(1, GetSipLine(buf.data(), static_cast<int>(text.size()), &consumed, &more));
    EXPECT_STREQ("Allow: OPTIONS,   DESCRIBE", buf.data());
    EXPECT_EQ(static_cast<int>(strlen("Allow: OPTIONS,\r\n DESCRIBE\r\n")), consumed);
    EXPECT_EQ(1, more);
}

TEST(WordAnalyse, SipLineEnds)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        int consumed;
        int more;
        const char* line;
    } cases[] = {
        {"crlf", "abc\r\ndef", 1, 5, 1, "abc"},
        {"lone lf then empty line", "abc\n\nxyz", 1, 5, 1, "abc"},
        {"lone cr", "abc\rdef", 1, 4, 1, "abc"},
        {"last line crlf", "abc\r\n", 1, 5, 0, "abc"},
        {"nul at length ends it unconsumed", "abc", 1, 3, 0, "abc"},
        {"empty line", "\r\nrest", 1, 2, 1, ""},
        {"two continuations", "a,\r\nb,\nc\r\n", 1, 10, 0, "a,  b, c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buf = writable(c.text);
        int consumed = -1, more = -1;
        ASSERT_EQ(c.result, GetSipLine(buf.data(), static_cast<int>(c.text.size()), &consumed, &more));
        EXPECT_EQ(c.consumed, consumed);
        EXPECT_EQ(c.more, more);
        EXPECT_STREQ(c.line, buf.data());
    }
}

TEST(WordAnalyse, SipLineIncomplete)
{
    // No line end among the bytes up to and including index length.
    char text[] = {'a', 'b', 'c', 'd', 'e'};
    int consumed = -1, more = -1;
    EXPECT_EQ(0, GetSipLine(text, 4, &consumed, &more));
    EXPECT_EQ(-1, consumed);
    EXPECT_EQ(0, GetSipLine(nullptr, 4, &consumed, &more));
}

TEST(WordAnalyse, LineTextLeavesTextAlone)
{
    const std::string text = "one\r\ntwo\nthree";
    int line_len = -1, next = -1;
    EXPECT_EQ(1, GetLineText(text.c_str(), 0, static_cast<int>(text.size()), &line_len, &next));
    EXPECT_EQ(3, line_len);
    EXPECT_EQ(5, next);
    EXPECT_EQ(1, GetLineText(text.c_str(), next, static_cast<int>(text.size()), &line_len, &next));
    EXPECT_EQ(3, line_len);
    EXPECT_EQ(9, next);
    EXPECT_EQ(0, GetLineText(text.c_str(), next, static_cast<int>(text.size()), &line_len, &next));
    EXPECT_EQ(5, line_len);
    EXPECT_EQ(14, next);
    EXPECT_EQ("one\r\ntwo\nthree", text);
}

struct WordCase {
    const char* name;
    const char* line;
    int start;
    int type;
    int word_size;
    int result;
    const char* word;
    int next;
};

TEST(WordAnalyse, LineWord)
{
    const WordCase cases[] = {
        {"first word", "Digest realm", 0, WORD_TYPE_STRING, 64, 1, "Digest", 6},
        {"second word", "Digest realm", 6, WORD_TYPE_STRING, 64, 0, "realm", 12},
        {"digits", "554;x", 0, WORD_TYPE_NUM, 64, 1, "554", 3},
        {"letters as number", "abc;x", 0, WORD_TYPE_NUM, 64, 1, "", 3},
        {"separator word", "=\"x\"", 0, WORD_TYPE_STRING, 64, 1, "=", 1},
        {"separator at end", "a=", 1, WORD_TYPE_STRING, 64, 0, "=", 2},
        {"ipv6 literal", "[fe80::1]:554", 0, WORD_TYPE_STRING, 64, 1, "fe80::1", 9},
        {"bracket not followed by separator", "[a]b c", 0, WORD_TYPE_STRING, 64, 1, "[a]b", 4},
        {"unclosed bracket", "[ab c", 0, WORD_TYPE_STRING, 64, 1, "[ab", 3},
        {"path with slash", "RTP/AVP/TCP;unicast", 0, WORD_TYPE_STRING, 64, 1, "RTP/AVP/TCP", 11},
        {"tabs and spaces skipped", " \t x", 0, WORD_TYPE_STRING, 64, 0, "x", 4},
        {"only blanks", "   ", 0, WORD_TYPE_STRING, 64, 0, "", 3},
        {"word too long", "abcdef ghi", 0, WORD_TYPE_STRING, 6, 1, "", -7},
        {"word just fits", "abcde ghi", 0, WORD_TYPE_STRING, 6, 1, "abcde", 5},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        char word[64];
        memset(word, 'x', sizeof(word));
        int next = -7;
        int end = static_cast<int>(strlen(c.line));
        EXPECT_EQ(c.result, GetLineWord(c.line, c.start, end, word, c.word_size, &next, c.type));
        EXPECT_STREQ(c.word, word);
        EXPECT_EQ(c.next, next);
    }
}

TEST(WordAnalyse, LineWordStopsAtEndIndexAndNul)
{
    char word[16];
    int next = 0;
    // The line ends at index 3 even though more bytes follow.
    EXPECT_EQ(0, GetLineWord("abcdef", 0, 3, word, sizeof(word), &next, WORD_TYPE_STRING));
    EXPECT_STREQ("abc", word);
    const char with_nul[] = {'a', 'b', '\0', 'c', 'd'};
    EXPECT_EQ(0, GetLineWord(with_nul, 0, 5, word, sizeof(word), &next, WORD_TYPE_STRING));
    EXPECT_STREQ("ab", word);
    EXPECT_EQ(2, next);
}

struct PairCase {
    const char* name;
    const char* text;
    const char* key;
    int result;
    const char* value;
};

TEST(WordAnalyse, NameValuePair)
{
    const char* digest = "realm=\"cam\", nonce=\"a1b2\", qop=auth";
    const PairCase cases[] = {
        {"quoted", digest, "nonce", 1, "a1b2"},
        {"first", digest, "realm", 1, "cam"},
        {"unquoted last", digest, "qop", 1, "auth"},
        {"missing", digest, "opaque", 0, ""},
        {"case sensitive", digest, "Nonce", 0, ""},
        {"name without value", "RTP/AVP;unicast;client_port=8000-8001", "unicast", 1, ""},
        {"unquoted with dash", "RTP/AVP;unicast;client_port=8000-8001", "client_port", 1, "8000-8001"},
        {"ampersand list", "a=1&b=two words&c=3", "b", 1, "two words"},
        {"spaces around =", "a = \"x y\" , b = 2", "b", 1, "2"},
        {"quote with comma inside", "a=\"x,y\", b=\"z\"", "b", 1, "z"},
        {"unclosed quote", "a=\"x, b=1", "b", 0, ""},
        {"junk after quote", "a=\"x\" junk, b=1", "b", 0, ""},
        {"two words", "a b=1", "b", 0, ""},
        {"empty pairs skipped", ";;a=1,,b=2", "b", 1, "2"},
        {"prefix of a name is no match", "nonce2=\"x\", nonce=\"y\"", "nonce", 1, "y"},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        char value[32];
        memset(value, 'x', sizeof(value));
        EXPECT_EQ(c.result, GetNameValuePair(c.text, static_cast<int>(strlen(c.text)), c.key, value, sizeof(value)));
        EXPECT_STREQ(c.value, value);
    }
}

TEST(WordAnalyse, NameValuePairCutsAndBounds)
{
    char small[4];
    const char* text = "nonce=\"0123456789\"";
    EXPECT_EQ(1, GetNameValuePair(text, static_cast<int>(strlen(text)), "nonce", small, sizeof(small)));
    EXPECT_STREQ("012", small);
    // Only the first end bytes are looked at.
    char value[16];
    EXPECT_EQ(0, GetNameValuePair(text, 10, "nonce", value, sizeof(value)));
    const char* unquoted = "a=1,b=22";
    EXPECT_EQ(1, GetNameValuePair(unquoted, 7, "b", value, sizeof(value)));
    EXPECT_STREQ("2", value);
}

} // namespace
