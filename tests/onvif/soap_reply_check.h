// SOAP reply texts as a camera writes them, and how an ONVIF call ended, for the
// tables of the transport's tests.
#pragma once

#include "onvif/core/onvif_transport.h"

#include <gtest/gtest.h>

#include <string>

namespace vxtest {

// A SOAP 1.2 envelope around body, with the error and device prefixes bound.
inline std::string soap_envelope(const std::string& body)
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
           "<env:Body>" +
        body + "</env:Body></env:Envelope>";
}

// A Sender fault with subcode and reason.
inline std::string soap_fault(const std::string& subcode, const std::string& reason)
{
    return soap_envelope("<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>" + subcode +
        "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" + reason +
        "</env:Text></env:Reason></env:Fault>");
}

// How one call ended.
struct CallEnd {
    int result;
    int code;           // the device's errCode
    bool auth;          // its authFailed
    const char* text;   // onvif_GetErrString
    const char* reason; // the device's fault Reason
};

// Checks a call's result and its device against want.
inline void expect_call_end(int result, ONVIF_DEVICE* device, const CallEnd& want)
{
    EXPECT_EQ(result, want.result);
    EXPECT_EQ(device->errCode, want.code);
    EXPECT_EQ(device->authFailed != 0, want.auth);
    EXPECT_STREQ(onvif_GetErrString(device), want.text);
    EXPECT_STREQ(device->fault.Reason, want.reason);
}

} // namespace vxtest
