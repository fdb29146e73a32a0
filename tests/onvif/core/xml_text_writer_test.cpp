// XML text escaping for request bodies.
#include "onvif/core/xml_text_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Both functions escape angle brackets and quotes but differ on "&". The text form keeps one that
// already starts a well-formed reference, so "x&amp;y" stays as it is, while the uri form escapes
// it again to "x&amp;amp;y".
TEST(XmlTextWriter, EscapesMarkupAndBareAmpersands)
{
    struct {
        const char* in;
        const char* text;
        const char* uri;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"a<b>c", "a&lt;b&gt;c", "a&lt;b&gt;c"},
        {"say \"hi\"", "say &quot;hi&quot;", "say &quot;hi&quot;"},
        {"R&D", "R&amp;D", "R&amp;D"},
        {"x&amp;y", "x&amp;y", "x&amp;amp;y"},
        {"&#65;&#x4a;&lt;", "&#65;&#x4a;&lt;", "&amp;#65;&amp;#x4a;&amp;lt;"},
        {"& ;&#;&#x;&1a;&a b;", "&amp; ;&amp;#;&amp;#x;&amp;1a;&amp;a b;",
            "&amp; ;&amp;#;&amp;#x;&amp;1a;&amp;a b;"},
        {"tail&", "tail&amp;", "tail&amp;"},
        {"it's", "it's", "it's"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char out[128];
        EXPECT_EQ(int(strlen(c.text)), xml_text_escape(out, sizeof(out), c.in));
        EXPECT_STREQ(c.text, out);
        // The length functions must agree with what the writers produce, so that a caller can size
        // a buffer from them.
        EXPECT_EQ(int(strlen(c.text)), xml_text_escaped_len(c.in));
        EXPECT_EQ(int(strlen(c.uri)), xml_uri_escape(out, sizeof(out), c.in));
        EXPECT_STREQ(c.uri, out);
        EXPECT_EQ(int(strlen(c.uri)), xml_uri_escaped_len(c.in));
    }
}

TEST(XmlTextWriter, NeverSplitsAnEscapeOrOverruns)
{
    char out[16];
    memset(out, 'Z', sizeof(out));
    // "ab" fits, "&lt;" would need 4 more than the 3 left before the NUL.
    EXPECT_EQ(2, xml_text_escape(out, 6, "ab<cd"));
    EXPECT_STREQ("ab", out);
    EXPECT_EQ('Z', out[6]);
    // One byte more is just enough: two letters, four for the escape and the NUL make 7. The "c"
    // is then left out.
    EXPECT_EQ(6, xml_text_escape(out, 7, "ab<cd"));
    EXPECT_STREQ("ab&lt;", out);
    EXPECT_EQ(0, xml_text_escape(out, 1, "abc"));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, xml_text_escape(nullptr, 10, "abc"));
    // A null text still leaves an empty string in the buffer.
    EXPECT_EQ(0, xml_text_escape(out, sizeof(out), nullptr));
    EXPECT_STREQ("", out);
}

} // namespace
