// Small ONVIF value records shared by every service: ranges, versions, service
// addresses, the discovery record, date-time, SOAP fault and vectors.
//
// Conventions of all ONVIF records: members carry the schema's names in schema
// order; optional members have a presence bit <Member>Flag in a leading flags
// word (bit-fields, bit 0 first); texts are fixed NUL-terminated arrays; booleans
// are one byte (0/1); enumerations are int32 (onvif_enums.h); durations are int32
// seconds; repeated elements are either bounded arrays (a uint32 count then the
// array) or singly linked lists (onvif_list.h).
#pragma once

#include "onvif/model/onvif_enums.h"

#include <cstdint>
#include <ctime>

typedef struct {
    int32_t Min;
    int32_t Max;
} onvif_IntRange;

typedef struct {
    float Min;
    float Max;
} onvif_FloatRange;

typedef struct {
    int32_t Major;
    int32_t Minor;
} onvif_Version;

// One service address. A zero record is http, port 0, no host, no path.
typedef struct {
    int32_t https; // 1 for https (readers test bit 0)
    int32_t port;
    char host[128]; // IPv6 without brackets, zone as plain "%"; "p2p://<id>" for remote devices
    char path[128]; // request path with query, beginning with "/", or empty
} onvif_XAddr;

// Discovery device types (parse_DeviceType).
enum onvif_DeviceType {
    ODT_UNKNOWN = 0,
    ODT_NVT = 1, // network video transmitter or device
    ODT_NVD = 2, // display
    ODT_NVS = 3, // storage
    ODT_NVA = 4, // analytics
};

typedef struct {
    onvif_ScopeDefinition ScopeDef; // discovery leaves it 0
    char ScopeItem[128];
} onvif_Scope;

#define MAX_SCOPE_NUMS 100

// What discovery learns about one device.
typedef struct {
    int32_t deviceType; // onvif_DeviceType
    char EndpointReference[100];
    int32_t MetadataVersion;
    int32_t ScopeCount; // 0 to MAX_SCOPE_NUMS
    onvif_Scope Scopes[MAX_SCOPE_NUMS];
    onvif_XAddr XAddr; // the device service address
} DEVICE_BINFO;

typedef struct {
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
} onvif_Time;

typedef struct {
    int32_t Year;
    int32_t Month; // 1 to 12
    int32_t Day;
} onvif_Date;

typedef struct {
    onvif_Time Time;
    onvif_Date Date;
} onvif_DateTime;

// Texts of the last SOAP fault.
typedef struct {
    char Code[128];    // Fault/Code/Value
    char Subcode[128]; // Fault/Code/Subcode/Value
    char Reason[256];  // Fault/Reason/Text
} onvif_Fault;

typedef struct {
    char Manufacturer[64];
    char Model[64];
    char FirmwareVersion[64];
    char SerialNumber[64];
    char HardwareId[64];
} onvif_DeviceInformation;

typedef struct {
    uint32_t sizeItems;
    int32_t Items[10];
} onvif_IntList;

typedef struct {
    uint32_t sizeItems;
    float Items[10];
} onvif_FloatList;

// Two-dimensional vector with an optional coordinate space.
typedef struct {
    uint32_t spaceFlag : 1;
    uint32_t Reserved : 31;
    float x;
    float y;
    char space[256];
} onvif_Vector;

typedef struct {
    uint32_t spaceFlag : 1;
    uint32_t Reserved : 31;
    float x;
    char space[256];
} onvif_Vector1D;

typedef struct {
    uint32_t PanTiltFlag : 1;
    uint32_t ZoomFlag : 1;
    uint32_t Reserved : 30;
    onvif_Vector PanTilt;
    onvif_Vector1D Zoom;
} onvif_PTZSpeed;

typedef onvif_PTZSpeed onvif_PTZVector;

// A geographic point.
typedef struct {
    uint32_t lonFlag : 1;
    uint32_t latFlag : 1;
    uint32_t elevationFlag : 1;
    uint32_t Reserved : 29;
    double lon; // degrees
    double lat; // degrees
    float elevation; // metres
} onvif_GeoLocation;

// How a stream is requested: unicast or multicast, and the transport protocol.
typedef struct {
    onvif_StreamType Stream;
    onvif_TransportProtocol Protocol;
} onvif_StreamSetup;
