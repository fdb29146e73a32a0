// Device service records: users, available Wi-Fi networks and geo locations.
#pragma once

#include "onvif/onvif_types.h"

#include <cstdint>

// Fixed-size records for users, wireless networks and locations. Each opens with a 32-bit word
// whose flags say which optional values were given, so test the flag before using the field; lists
// instead carry a count beside a four-slot array. The location record embeds the smaller
// orientation and local position records, which have flags of their own.
typedef struct {
    uint32_t PasswordFlag : 1; // a Password came with text (builders do not read it)
    uint32_t Reserved : 31;
    char Username[100];
    char Password[100];
    onvif_UserLevel UserLevel;
} onvif_User;

typedef struct {
    uint32_t BSSIDFlag : 1;
    uint32_t SignalStrengthFlag : 1;
    uint32_t Reserved : 30;
    char SSID[32];
    char BSSID[64];
    // Number of slots in use, from 0 to 4; code that fills the array must stop at 4.
    uint32_t sizeAuthAndMangementSuite;
    onvif_Dot11AuthAndMangementSuite AuthAndMangementSuite[4];
    uint32_t sizePairCipher;
    onvif_Dot11Cipher PairCipher[4];
    uint32_t sizeGroupCipher;
    onvif_Dot11Cipher GroupCipher[4];
    onvif_Dot11SignalStrength SignalStrength;
} onvif_Dot11AvailableNetworks;

typedef struct {
    // An angle of 0 is a real value, so only the flag can show that none was given.
    uint32_t rollFlag : 1;
    uint32_t pitchFlag : 1;
    uint32_t yawFlag : 1;
    uint32_t Reserved : 29;
    float roll;
    float pitch;
    float yaw;
} onvif_GeoOrientation;

typedef struct {
    uint32_t xFlag : 1;
    uint32_t yFlag : 1;
    uint32_t zFlag : 1;
    uint32_t Reserved : 29;
    float x;
    float y;
    float z;
} onvif_LocalLocation;

typedef struct {
    uint32_t panFlag : 1;
    uint32_t tiltFlag : 1;
    uint32_t rollFlag : 1;
    uint32_t Reserved : 29;
    float pan;
    float tilt;
    float roll;
} onvif_LocalOrientation;

typedef struct {
    // Flags work on two levels: LocalOrientationFlag covers the embedded record, whose own panFlag
    // covers pan. Take new flags out of Reserved to keep the word at 32 bits.
    uint32_t GeoLocationFlag : 1;
    uint32_t GeoOrientationFlag : 1;
    uint32_t LocalLocationFlag : 1;
    uint32_t LocalOrientationFlag : 1;
    uint32_t EntityFlag : 1;
    uint32_t TokenFlag : 1;
    uint32_t FixedFlag : 1;
    uint32_t GeoSourceFlag : 1;
    uint32_t AutoGeoFlag : 1;
    uint32_t Reserved : 23;
    onvif_GeoLocation GeoLocation;
    onvif_GeoOrientation GeoOrientation;
    onvif_LocalLocation LocalLocation;
    onvif_LocalOrientation LocalOrientation;
    char Entity[200];
    char Token[100];
    uint8_t Fixed;
    char GeoSource[256];
    uint8_t AutoGeo;
} onvif_LocationEntity;
