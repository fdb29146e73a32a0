// The log copy of request text: secret elements and the passwords of stream
// addresses written as "***".
#include "onvif/core/onvif_log_redact.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OnvifLogRedact, SecretsAndAddressPasswordsAreMasked)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<tt:Password>pw</tt:Password>", "<tt:Password>***</tt:Password>"},
        {"<tt:MediaUri>rtsp://admin:s3cret@10.0.0.5:554/live?a=1&amp;b=2</tt:MediaUri>",
            "<tt:MediaUri>rtsp://admin:***@10.0.0.5:554/live?a=1&amp;b=2</tt:MediaUri>"},
        {"<a>http://u:p@h/x and rtsp://v:q@g</a>", "<a>http://u:***@h/x and rtsp://v:***@g</a>"},
        {"<tt:MediaUri>rtsp://user@host/x</tt:MediaUri>", "<tt:MediaUri>rtsp://user@host/x</tt:MediaUri>"},
        {"<tt:MediaUri>rtsp://host:554/x@y</tt:MediaUri>", "<tt:MediaUri>rtsp://host:554/x@y</tt:MediaUri>"},
        {"<x uri=\"rtsp://a:b@c/d\"/>", "<x uri=\"rtsp://a:***@c/d\"/>"},
        {"rtsp://a:b@", "rtsp://a:***@"},
        {"://", "://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char out[256];
        EXPECT_STREQ(c.out, onvif_xml_for_log(c.in, out, sizeof(out)));
    }
    char small[12];
    onvif_xml_for_log("<a>rtsp://u:longpassword@h</a>", small, sizeof(small));
    EXPECT_EQ(std::string("<a>rtsp://u"), small);
}

} // namespace
