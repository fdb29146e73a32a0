// Every operation's request body, as the envelope carries it, against the
// golden files in tests/onvif/golden/ (one per service): the body written for
// a zero request record and, where the operation takes none or an optional
// one, for no record. A change of binding, builder or element name shows as a
// changed line. VX_GOLDEN_UPDATE=1 rewrites the files instead of comparing.
#include "onvif/core/onvif_envelope.h"

#include "onvif/core/onvif_op_impl.h"
#include "onvif/core/onvif_transport.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const eOnvifAction kActions[] = {
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset) e##SVC##_##Name,
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
};

std::unique_ptr<ONVIF_DEVICE> golden_device()
{
    auto d = std::make_unique<ONVIF_DEVICE>();
    memset(d.get(), 0, sizeof(ONVIF_DEVICE));
    onvif_initDevice(d.get(), "127.0.0.1", 8080, 0);
    snprintf(d->Capabilities.Events.XAddr.host, sizeof(d->Capabilities.Events.XAddr.host), "127.0.0.1");
    d->Capabilities.Events.XAddr.port = 8080;
    snprintf(d->subscriptionAddress, sizeof(d->subscriptionAddress), "http://127.0.0.1:8080/sub?id=1");
    return d;
}

// The text between <s:Body> and </s:Body>, "<failed>" when nothing was built.
std::string body_of(eOnvifAction action, ONVIF_DEVICE* device, void* req)
{
    std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
    int n = build_onvif_req_xml(buf.data(), int(buf.size()), action, device, req);
    if (n < 0)
        return "<failed>";
    std::string xml(buf.data(), size_t(n));
    size_t start = xml.find("<s:Body>");
    size_t end = xml.rfind("</s:Body>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "<no body>";
    std::string body = xml.substr(start + 8, end - start - 8);
    std::string escaped;
    for (char c : body)
        escaped += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return escaped;
}

// service prefix -> its golden text as built now.
std::map<std::string, std::string> built_goldens()
{
    auto device = golden_device();
    std::vector<char> zero(65536, 0); // a zero record of any operation
    static char no_policy[] = "";
    std::map<std::string, std::string> files;
    for (eOnvifAction action : kActions) {
        const ONVIF_OP_INFO* info = onvif_op_info(action);
        std::string& text = files[onvif_svc_info(info->service)->prefix];
        std::memset(zero.data(), 0, zero.size());
        void* req = zero.data();
        onvif_BinaryData policy = {};
        if (action == eTDS_SetAccessPolicy) {
            policy.Data = no_policy; // its record must point to the policy text
            req = &policy;
        }
        text += std::string(info->name) + " zero: " + body_of(action, device.get(), req) + "\n";
        if (info->req != ONVIF_REQ_REQUIRED)
            text += std::string(info->name) + " none: " + body_of(action, device.get(), nullptr) + "\n";
    }
    return files;
}

std::string golden_path(const std::string& svc)
{
    return vxtest::source_dir() + "/tests/onvif/golden/" + svc + ".txt";
}

TEST(OnvifGoldenBodies, EveryServiceWritesItsRecordedBodies)
{
    const bool update = getenv("VX_GOLDEN_UPDATE") != nullptr && std::string(getenv("VX_GOLDEN_UPDATE")) == "1";
    auto files = built_goldens();
    ASSERT_EQ(files.size(), 19u);
    for (const auto& [svc, text] : files) {
        SCOPED_TRACE(svc);
        if (update) {
            std::ofstream(golden_path(svc), std::ios::binary) << text;
            continue;
        }
        std::string golden = vxtest::read_file(golden_path(svc));
        ASSERT_FALSE(golden.empty()) << golden_path(svc) << " is missing (VX_GOLDEN_UPDATE=1 writes it)";
        // Compare line by line, so a difference names its operation.
        std::istringstream want(golden), got(text);
        std::string w, g;
        while (std::getline(want, w)) {
            ASSERT_TRUE(std::getline(got, g)) << "missing: " << w;
            EXPECT_EQ(w, g);
        }
        EXPECT_FALSE(std::getline(got, g)) << "not in the golden file: " << g;
    }
}

// No body is missing or failed: each is an element of its own.
TEST(OnvifGoldenBodies, EveryZeroRecordBuildsABody)
{
    auto files = built_goldens();
    for (const auto& [svc, text] : files) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.find("<failed>"), std::string::npos) << svc << ": " << line;
            EXPECT_NE(line.find(": <"), std::string::npos) << svc << ": " << line;
        }
    }
}

} // namespace
