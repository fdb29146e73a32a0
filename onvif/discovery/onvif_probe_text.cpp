// WS-Discovery Probe messages (2005/04 namespaces) formatted with fresh uuids.
#include "onvif/discovery/onvif_probe_text.h"

#include "onvif/model/onvif_util.h"

#include <cstdio>

// The two probes differ only in the namespace declared for the type and in the
// type asked for.
#define WSD_PROBE_TEXT(type_ns, types)                                                                       \
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"                                                             \
    "<Envelope " type_ns " xmlns=\"http://www.w3.org/2003/05/soap-envelope\">"                               \
    "<Header>"                                                                                               \
    "<wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">uuid:%s</wsa:MessageID>" \
    "<wsa:To xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"                                \
    "urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"                                                  \
    "<wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"                            \
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"                                     \
    "</Header>"                                                                                              \
    "<Body>"                                                                                                 \
    "<Probe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "                                        \
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">" \
    "<Types>" types "</Types><Scopes /></Probe>"                                                             \
    "</Body></Envelope>"

// Holds the two discovery probes as compile-time strings and fills the chosen one with a new
// message id. The macro pastes its two arguments into otherwise identical XML, so a change to the
// envelope reaches both probes. Each text must keep exactly one %s and no other percent sign,
// because it is passed to snprintf as the format, with the uuid as the single argument.
const char probe_req1[] = WSD_PROBE_TEXT("xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"", "tds:Device");
const char probe_req2[] =
    WSD_PROBE_TEXT("xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\"", "dn:NetworkVideoTransmitter");

int onvif_probe_format(int which, char* buf, int size)
{
    // Other numbers are turned away here, so the choice below can take anything but 1 as probe 2.
    if (buf == nullptr || size <= 0 || (which != 1 && which != 2))
        return -1;
    char uuid[64];
    onvif_uuid_create(uuid, sizeof(uuid));
    int len = snprintf(buf, size_t(size), which == 1 ? probe_req1 : probe_req2, uuid);
    // snprintf returns the length the whole text needs, so len equal to size already means a lost
    // character: with size 600, 599 characters fit and 600 do not. The buffer is then emptied so
    // that no cut-off XML is left in it.
    if (len < 0 || len >= size) {
        buf[0] = '\0';
        return -1;
    }
    return len;
}
