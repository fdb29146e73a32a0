// One reading of SOAP replies for both routes: the same status and body read as
// a direct reply and as a remote one, each with its own reading of statuses and
// faults.
#include "onvif/core/onvif_soap_reply.h"

#include "onvif/services/device/tds_res.h"
#include "tests/onvif/soap_reply_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vxtest::CallEnd;
using vxtest::soap_envelope;
using vxtest::soap_fault;

// Twelve replies are each read once per route, so the table gives 24 readings. Feeding the reader
// directly, without a simulator or bridge, leaves the route as the only difference between the two
// readings of a row.
TEST(SoapReplyReading, BothRoutesReadTheSameReplyEachByItsRule)
{
    const std::string info = soap_envelope(
        "<tds:GetDeviceInformationResponse><tds:Manufacturer>Vextora</tds:Manufacturer>"
        "</tds:GetDeviceInformationResponse>");
    // Each expected end holds the result, the error code, the authentication flag and two texts.
    // The second text matters where the first is general: for a NotAuthorized fault the first says
    // "Authentication failed" while the second keeps the camera's own reason.
    const struct {
        const char* name;
        int status;
        std::string body;
        CallEnd direct;
        CallEnd remote;
    } cases[] = {
        {"a success", 200, info, {1, 0, false, "OK", ""}, {1, 0, false, "OK", ""}},
        {"an authentication fault", 200, soap_fault("ter:NotAuthorized", "Sender not authorized"),
            {0, -9, true, "Authentication failed", "Sender not authorized"},
            {0, -9, true, "Authentication failed", "Sender not authorized"}},
        {"an authentication fault at 400", 400, soap_fault("ter:FailedAuthentication", "wrong password"),
            {0, -9, true, "Authentication failed", "wrong password"},
            {0, -9, true, "Authentication failed", "wrong password"}},
        // Any other fault is refused by the reply handler directly, and names
        // itself by its reason remotely.
        {"another fault", 200, soap_fault("ter:InvalidArgVal", "bad token"),
            {0, -8, false, "Handle failed", "bad token"}, {0, -9, false, "bad token", "bad token"}},
        {"another fault at 500", 500, soap_fault("ter:InvalidArgVal", "bad token"),
            {0, -8, false, "Handle failed", "bad token"}, {0, -9, false, "bad token", "bad token"}},
        {"a fault without a reason at 500", 500, soap_fault("ter:InvalidArgVal", ""),
            {0, -8, false, "Handle failed", ""},
            {0, -9, false, "ONVIF request failed (HTTP 500).", "ONVIF request failed (HTTP 500)."}},
        {"an empty 400", 400, "", {0, -6, false, "Null content", ""},
            {0, -9, false, "ONVIF request failed (HTTP 400).", "ONVIF request failed (HTTP 400)."}},
        {"403 with a word", 403, "denied", {0, -7, false, "Parse failed", ""},
            {0, -9, true, "Authentication failed", "ONVIF request failed (HTTP 403)."}},
        {"an HTML page", 200, "<html><body>login</body></html>", {0, -7, false, "Parse failed", ""},
            {0, -7, false, "Parse failed", ""}},
        {"another operation's response", 200, soap_envelope("<tds:OtherResponse/>"),
            {0, -8, false, "Handle failed", ""}, {0, -8, false, "Handle failed", ""}},
        // Statuses other than 401 are not examined directly; remotely only 200 succeeds.
        {"a success at 302", 302, info, {1, 0, false, "OK", ""}, {0, -8, false, "Handle failed", ""}},
        {"no reply", 0, "", {0, -6, false, "Null content", ""}, {0, -1, false, "Connect failure", ""}},
    };
    for (const auto& c : cases) {
        for (const OnvifRoute route : {OnvifRoute::Direct, OnvifRoute::Remote}) {
            const bool remote = route == OnvifRoute::Remote;
            SCOPED_TRACE(std::string(c.name) + (remote ? " (remote)" : " (direct)"));
            ONVIF_DEVICE device;
            // A new zeroed device for each reading keeps the error code, flag and fault text of
            // one reading out of the next.
            memset(&device, 0, sizeof(device));
            // The reader gets a writable buffer. It is copied anew for each route, so whatever the
            // direct reading does to the text cannot change what the remote reading sees.
            std::vector<char> text(c.body.begin(), c.body.end());
            // The terminator is there for string functions but is not part of the length passed
            // below: an empty body is a valid pointer to one zero byte with length 0.
            text.push_back('\0');
            const OnvifSoapReply in {route, c.status, text.data(), int(c.body.size()), "127.0.0.1", 80};
            tds_GetDeviceInformation_RES res {};
            const CallEnd& want = remote ? c.remote : c.direct;
            vxtest::expect_call_end(onvif_read_soap_reply(in, eTDS_GetDeviceInformation, &device, &res), &device,
                want);
            // The record starts zeroed, so any text found after a failed reading would have been
            // written by that reading.
            EXPECT_STREQ(res.Manufacturer, want.result == 1 ? "Vextora" : "");
        }
    }
}

} // namespace
