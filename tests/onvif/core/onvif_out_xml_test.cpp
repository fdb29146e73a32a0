// The element writer of request bodies: pieces, refusal, overflow and the
// one-child bodies.
#include "onvif/core/onvif_out_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(OnvifOutXml, WritesEveryKindOfPiece)
{
    char buf[512];
    ONVIF_OUT out;
    onvif_out_init(&out, buf, sizeof(buf));
    onvif_out_printf(&out, "<a:Op");
    onvif_out_attr(&out, "token", "x\"&amp;");
    onvif_out_attr_float(&out, "x", 0.5f, 6);
    onvif_out_printf(&out, ">");
    onvif_out_elem(&out, "a:T", "R&D <1>");
    onvif_out_elem(&out, "a:N", nullptr);
    onvif_out_elem_uri(&out, "a:U", "rtsp://h/p?a=1&amp;b=2");
    onvif_out_elem_int(&out, "a:I", -7);
    onvif_out_elem_bool(&out, "a:B", 2);
    onvif_out_elem_float(&out, "a:F", 1.25f, 2);
    onvif_out_raw(&out, "<x:Any/>");
    onvif_out_printf(&out, "</a:Op>");
    ASSERT_GT(onvif_out_result(&out), 0);
    EXPECT_EQ(std::string(buf),
        "<a:Op token=\"x&quot;&amp;\" x=\"0.500000\"><a:T>R&amp;D &lt;1&gt;</a:T><a:N></a:N>"
        "<a:U>rtsp://h/p?a=1&amp;amp;b=2</a:U><a:I>-7</a:I><a:B>true</a:B><a:F>1.25</a:F>"
        "<x:Any/></a:Op>");
}

// A float goes out as the decimal it was set from, padded to the decimals asked
// for; only a value that needs more decimals is rounded.
TEST(OnvifOutXml, FloatsKeepTheValueSet)
{
    const struct {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        {76.44f, 6, "76.440000"}, // the nearest float is 76.44000244...
        {33.3f, 6, "33.300000"},  // and this one 33.29999923...
        {99.99f, 2, "99.99"},
        {40000.0f, 6, "40000.000000"},
        {-0.25f, 6, "-0.250000"},
        {-12.5f, 1, "-12.5"},
        {0.0f, 6, "0.000000"},
        {0.1234567f, 6, "0.123457"}, // more decimals than asked: rounded
        {0.9999996f, 6, "1.000000"},
    };
    for (const auto& c : cases) {
        char buf[64];
        ONVIF_OUT out;
        onvif_out_init(&out, buf, sizeof(buf));
        onvif_out_float(&out, c.value, c.decimals);
        ASSERT_GT(onvif_out_result(&out), 0);
        EXPECT_EQ(std::string(buf), c.text) << c.value;
    }
}

TEST(OnvifOutXml, RefusalAndOverflowGiveMinusOne)
{
    char buf[16];
    ONVIF_OUT out;
    onvif_out_init(&out, buf, sizeof(buf));
    EXPECT_EQ(onvif_out_refuse(&out, "Op", "no request given"), -1);
    EXPECT_EQ(onvif_out_result(&out), -1);

    onvif_out_init(&out, buf, sizeof(buf));
    onvif_out_elem(&out, "t", "a text longer than the buffer");
    EXPECT_EQ(onvif_out_result(&out), -1);
    EXPECT_LT(strlen(buf), sizeof(buf));
}

TEST(OnvifOutXml, OneChildBodies)
{
    char buf[128];
    ASSERT_GT(onvif_body_text(buf, sizeof(buf), "tds", "SetHostname", "Name", "cam<1>"), 0);
    EXPECT_STREQ(buf, "<tds:SetHostname><tds:Name>cam&lt;1&gt;</tds:Name></tds:SetHostname>");
    EXPECT_EQ(onvif_body_text(buf, sizeof(buf), "tds", "SetHostname", "Name", nullptr), -1);
    ASSERT_GT(onvif_body_value(buf, sizeof(buf), "tpv", "Stop", "VideoSource", "V1"), 0);
    EXPECT_STREQ(buf, "<tpv:Stop><tpv:VideoSource>V1</tpv:VideoSource></tpv:Stop>");
    EXPECT_EQ(onvif_body_value(buf, 20, "tpv", "Stop", "VideoSource", "V1"), -1);
}

} // namespace
