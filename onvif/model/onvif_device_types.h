// Device service records: users, available Wi-Fi networks and geo locations.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

// Keeps device settings in flat records of fixed size, so a zero-filled record has its flags
// clear, its counts 0 and its texts empty. A flag named after a field tells whether that field
// carries a value, which a plain 0 or empty text could not show. Partly filled arrays go with a
// count, or mark an unused entry by leaving it empty or 0. Larger records embed the smaller ones
// by value, down from the network interface to its addresses and Wi-Fi settings. Only
// onvif_BinaryData declares a pointer of its own, and with it an ownership rule.
typedef struct {
    uint32_t PasswordFlag : 1; // a Password came (replies) or is sent (requests)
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
    // Each of the three arrays is valid up to its own size field, which must stay within 0 to 4: a
    // sizePairCipher of 2 means PairCipher[0] and PairCipher[1] are set.
    uint32_t sizeAuthAndMangementSuite;
    onvif_Dot11AuthAndMangementSuite AuthAndMangementSuite[4];
    uint32_t sizePairCipher;
    onvif_Dot11Cipher PairCipher[4];
    uint32_t sizeGroupCipher;
    onvif_Dot11Cipher GroupCipher[4];
    onvif_Dot11SignalStrength SignalStrength;
} onvif_Dot11AvailableNetworks;

// Zero is a valid angle, so a missing one is told by its flag and not by its value.
typedef struct {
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

// Flags nest here: the outer flag covers a whole embedded record and the inner ones its parts.
// GeoOrientationFlag with only yawFlag set inside means that yaw alone is given.
typedef struct {
    uint32_t GeoLocationFlag : 1;
    uint32_t GeoOrientationFlag : 1;
    uint32_t LocalLocationFlag : 1;
    uint32_t LocalOrientationFlag : 1;
    uint32_t EntityFlag : 1;
    uint32_t TokenFlag : 1;
    uint32_t FixedFlag : 1;
    uint32_t GeoSourceFlag : 1;
    uint32_t AutoGeoFlag : 1;
    // Nine flags and 23 spare bits fill one 32-bit word; a new flag must take its bit from here to
    // keep the word at that size.
    uint32_t Reserved : 23;
    onvif_GeoLocation GeoLocation;
    onvif_GeoOrientation GeoOrientation;
    onvif_LocalLocation LocalLocation;
    onvif_LocalOrientation LocalOrientation;
    char Entity[200];
    char Token[100];
    // This is the value itself; FixedFlag tells a given false from no answer.
    uint8_t Fixed;
    char GeoSource[256];
    uint8_t AutoGeo;
} onvif_LocationEntity;

typedef struct {
    char Address[32];
    // Number of leading network bits, 0 to 32: 24 stands for the mask 255.255.255.0.
    int32_t PrefixLength;
} onvif_PrefixedIPv4Address;

typedef struct {
    char Address[64];
    // Counts up to 128 bits here, as IPv6 addresses are longer.
    int32_t PrefixLength;
} onvif_PrefixedIPv6Address;

typedef struct {
    uint32_t NameFlag : 1;
    uint32_t MTUFlag : 1;
    uint32_t Reserved : 30;
    char Name[100];
    char HwAddress[32];
    int32_t MTU;
} onvif_NetworkInterfaceInfo;

typedef struct {
    uint8_t Enabled;
    uint32_t LinkLocalFlag : 1;
    uint32_t Reserved : 31;
    uint32_t ManualCount; // Manual then FromDHCP addresses, 0 to 4
    // One manual and one DHCP address give a ManualCount of 2 with the DHCP one at index 1; the
    // entry itself does not tell where it came from.
    onvif_PrefixedIPv4Address Manual[4];
    onvif_PrefixedIPv4Address LinkLocal;
    uint8_t DHCP;
} onvif_IPv4NetworkInterface;

typedef struct {
    uint8_t Enabled;
    uint8_t AcceptRouterAdvert;
    uint32_t ManualCount; // Manual then FromDHCP addresses, 0 to 4
    onvif_PrefixedIPv6Address Manual[4];
    // Link-local addresses are counted here, 0 to 4, whereas the IPv4 record has a single one
    // under a flag.
    uint32_t LinkLocalCount;
    onvif_PrefixedIPv6Address LinkLocal[4];
    onvif_IPv6DHCPConfiguration DHCP;
} onvif_IPv6NetworkInterface;

typedef struct {
    uint32_t KeyFlag : 1;
    uint32_t PassphraseFlag : 1;
    uint32_t Reserved : 30;
    char Key[256];
    char Passphrase[128];
} onvif_Dot11PSKSet;

typedef struct {
    uint32_t AlgorithmFlag : 1;
    uint32_t PSKFlag : 1;
    uint32_t Dot1XFlag : 1;
    uint32_t Reserved : 29;
    onvif_Dot11SecurityMode Mode;
    onvif_Dot11Cipher Algorithm;
    onvif_Dot11PSKSet PSK;
    char Dot1X[100];
} onvif_Dot11SecurityConfiguration;

typedef struct {
    char SSID[32];
    onvif_Dot11StationMode Mode;
    char Alias[32];
    int32_t Priority;
    onvif_Dot11SecurityConfiguration Security;
} onvif_Dot11Configuration;

typedef struct {
    int32_t InterfaceType;
    uint32_t Dot11Count; // 0 to 4
    // Stored by value, so every interface record carries all four, over 2 KB, even when Dot11Count
    // is 0.
    onvif_Dot11Configuration Dot11[4];
} onvif_NetworkInterfaceExtension;

typedef struct {
    uint32_t InfoFlag : 1;
    uint32_t IPv4Flag : 1;
    uint32_t IPv6Flag : 1;
    uint32_t ExtensionFlag : 1;
    uint32_t Reserved : 28;
    char token[100];
    uint8_t Enabled;
    onvif_NetworkInterfaceInfo Info;
    onvif_IPv4NetworkInterface IPv4;
    onvif_IPv6NetworkInterface IPv6;
    onvif_NetworkInterfaceExtension Extension;
} onvif_NetworkInterface;

typedef struct {
    uint32_t PasswordFlag : 1;
    uint32_t Reserved : 31;
    char UserName[64];
    char Password[64];
} onvif_UserCredential;

typedef struct {
    uint32_t LocalPathFlag : 1;
    uint32_t StorageUriFlag : 1;
    uint32_t UserFlag : 1;
    // Keeps the fourth bit occupied, so the flag after it stays the fifth.
    uint32_t Reserved3 : 1;
    uint32_t CertPathValidationPolicyIDFlag : 1;
    uint32_t Reserved : 27;
    char LocalPath[256];
    char StorageUri[256];
    onvif_UserCredential User;
    char type[100];
    char Region[100]; // read, never sent
    char CertPathValidationPolicyID[100];
} onvif_StorageConfigurationData;

typedef struct {
    char token[100];
    onvif_StorageConfigurationData Data;
} onvif_StorageConfiguration;

typedef struct {
    uint32_t PasswordFlag : 1;
    uint32_t Reserved : 31;
    char Username[100];
    char Password[100];
    // Has no flag, so 0 covers both false and not given.
    uint8_t UseDerivedPassword;
} onvif_RemoteUser;

typedef struct {
    char Address[100];
    int32_t PrefixLength;
} onvif_PrefixedIPAddress;

// An IP address filter; an entry with an empty Address is unused.
typedef struct {
    onvif_IPAddressFilterType Type;
    // There is no count, so a reader has to look at all 20 entries and skip the empty ones.
    onvif_PrefixedIPAddress IPv4Address[20];
    onvif_PrefixedIPAddress IPv6Address[20];
} onvif_IPAddressFilter;

// Base64 text of a file (the access policy) as sent; Data is a heap text owned by
// whoever holds the record (released with free).
typedef struct {
    uint32_t contentTypeFlag : 1;
    uint32_t Reserved : 31;
    char* Data;
    // Base64 turns each 3 bytes into 4 characters, padding the last group: a file of 10 bytes
    // gives 16.
    int32_t Size; // characters in Data
    char contentType[100];
} onvif_BinaryData;

// These bits are the answers themselves, not signs that another field is filled.
typedef struct {
    uint32_t TKIP : 1;
    uint32_t ScanAvailableNetworks : 1;
    uint32_t MultipleConfiguration : 1;
    uint32_t AdHocStationMode : 1;
    uint32_t WEP : 1;
    uint32_t Reserved : 27;
} onvif_Dot11Capabilities;

typedef struct {
    uint32_t BSSIDFlag : 1;
    uint32_t PairCipherFlag : 1;
    uint32_t GroupCipherFlag : 1;
    uint32_t SignalStrengthFlag : 1;
    uint32_t Reserved : 28;
    char SSID[32];
    char BSSID[64];
    // A single cipher, where the scan record above holds an array of them.
    onvif_Dot11Cipher PairCipher;
    onvif_Dot11Cipher GroupCipher;
    onvif_Dot11SignalStrength SignalStrength;
    char ActiveConfigAlias[32];
} onvif_Dot11Status;

// HTTP, HTTPS and RTSP as one record: present and enabled flags, then up to four
// ports each (0: no port).
typedef struct {
    // Present and enabled are separate: HTTPFlag 1 with HTTPEnabled 0 describes a protocol that is
    // listed but switched off.
    uint8_t HTTPFlag;
    uint8_t HTTPEnabled;
    uint8_t HTTPSFlag;
    uint8_t HTTPSEnabled;
    uint8_t RTSPFlag;
    uint8_t RTSPEnabled;
    int32_t HTTPPort[4];
    int32_t HTTPSPort[4];
    int32_t RTSPPort[4];
} onvif_NetworkProtocol;

// Default gateways; empty entries are unused.
typedef struct {
    char IPv4Address[2][32];
    char IPv6Address[2][64];
} onvif_NetworkGateway;

typedef struct {
    char InterfaceToken[100];
    uint8_t Enabled;
    uint32_t AddressCount; // 0 to 4, read from replies only
    char Addresses[4][32];
} onvif_NetworkZeroConfiguration;
