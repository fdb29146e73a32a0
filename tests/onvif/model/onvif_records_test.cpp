// Record layout: text widths and the bit numbers of flags words that other code
// addresses by number.
#include "onvif/model/onvif_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Field widths fixed by the wire conventions (NUL included).
static_assert(sizeof(ONVIF_DEVICE::username) == 32);
static_assert(sizeof(ONVIF_DEVICE::password) == 32);
static_assert(sizeof(ONVIF_DEVICE::referenceParameters) == 512);
static_assert(sizeof(onvif_XAddr::host) == 128 && sizeof(onvif_XAddr::path) == 128);
static_assert(sizeof(DEVICE_BINFO::EndpointReference) == 100);
// Dividing by the element size gives the number of entries, so this pins the array length whatever
// the size of a scope.
static_assert(sizeof(DEVICE_BINFO::Scopes) / sizeof(onvif_Scope) == 100);
static_assert(sizeof(onvif_Fault::Code) == 128 && sizeof(onvif_Fault::Reason) == 256);
static_assert(sizeof(onvif_DeviceInformation::Manufacturer) == 64);
static_assert(sizeof(onvif_VideoEncoderConfiguration::token) == 100);
static_assert(sizeof(onvif_EventSubscription::Dialect) == 1024);
static_assert(sizeof(ONVIF_PROFILE::StreamUri) == 300);
static_assert(sizeof(onvif_DevicesCapabilities::SupportedVersions) / sizeof(onvif_Version) == 10);
// Ten texts of 32 bytes, 320 in all; a change to either number shows here.
static_assert(sizeof(onvif_CredentialCapabilities::SupportedIdentifierType) == 10 * 32);
static_assert(sizeof(onvif_ProvisioningCapabilities::Source) / sizeof(onvif_SourceCapabilities) == 4);
// Enumerations and flags words are 32 bits; the device flags word is 64.
static_assert(sizeof(onvif_UserLevel) == 4);
// The first member after the flags starts at byte 8, so the flags fill exactly 64 bits. One flag
// too many would push it further.
static_assert(offsetof(onvif_DevicesCapabilities, InputConnectors) == 8);
// Here the flags take a single 32-bit word, so the next member starts at byte 4.
static_assert(offsetof(onvif_EventCapabilities, MaxNotificationProducers) == 4);

// Copies the first 8 bytes of a record, or 4 if it is smaller, and leaves the rest of the word 0.
// The flags must be the first members. memcpy reads them without breaking the aliasing or
// alignment rules.
template <class T>
uint64_t flags_word(const T& rec)
{
    uint64_t word = 0;
    memcpy(&word, &rec, sizeof(T) >= 8 ? 8 : 4);
    return word;
}

// Looks at the first 4 bytes only, so for a record with 64 flag bits it would miss the upper half;
// flags_word serves those.
template <class T>
uint32_t flags32(const T& rec)
{
    uint32_t word = 0;
    memcpy(&word, &rec, 4);
    return word;
}

// Sets one bit in each zeroed record and compares the whole first word, so a support bit that
// moved and a stray bit beside it both fail. Inserting a flag ahead of support shifts its number.
TEST(OnvifRecords, SupportBitsSitWhereTheyAreNumbered)
{
    // The zeroing matters: the comparisons below cover all 32 bits, not just the one that was set.
    onvif_Capabilities c = {};
    c.Events.support = 1;
    c.Media.support = 1;
    c.Media2.support = 1;
    c.Imaging.support = 1;
    c.PTZ.support = 1;
    c.Analytics.support = 1;
    c.Recording.support = 1;
    c.Search.support = 1;
    c.Replay.support = 1;
    c.AccessControl.support = 1;
    c.DoorControl.support = 1;
    c.DeviceIO.support = 1;
    c.Thermal.support = 1;
    c.Credential.support = 1;
    c.AccessRules.support = 1;
    c.Schedule.support = 1;
    c.Receiver.support = 1;
    c.Provisioning.support = 1;
    // A value of 1u << 5 means that five bits of other flags come before support in this record.
    EXPECT_EQ(1u << 5, flags32(c.Events));
    EXPECT_EQ(1u << 11, flags32(c.Media));
    EXPECT_EQ(1u << 7, flags32(c.Media2));
    EXPECT_EQ(1u << 3, flags32(c.Imaging));
    EXPECT_EQ(1u << 5, flags32(c.PTZ));
    EXPECT_EQ(1u << 6, flags32(c.Analytics));
    EXPECT_EQ(1u << 17, flags32(c.Recording));
    EXPECT_EQ(1u << 2, flags32(c.Search));
    EXPECT_EQ(1u << 2, flags32(c.Replay));
    EXPECT_EQ(1u << 0, flags32(c.AccessControl));
    EXPECT_EQ(1u << 0, flags32(c.DoorControl));
    EXPECT_EQ(1u << 8, flags32(c.DeviceIO));
    EXPECT_EQ(1u << 1, flags32(c.Thermal));
    EXPECT_EQ(1u << 6, flags32(c.Credential));
    EXPECT_EQ(1u << 2, flags32(c.AccessRules));
    EXPECT_EQ(1u << 4, flags32(c.Schedule));
    EXPECT_EQ(1u << 3, flags32(c.Receiver));
    EXPECT_EQ(1u << 0, flags32(c.Provisioning));
}

// The same check for other flags: three are set at once, and the word must hold exactly those
// three bits.
TEST(OnvifRecords, DeviceAndRecordingBits)
{
    onvif_DevicesCapabilities d = {};
    d.Auxiliary = 1;
    d.TLS1_0 = 1;
    d.UsernameToken = 1;
    // Bits 32 and 36 lie in the upper half, which calls for the 64-bit reader. The constants need
    // 1ull, since shifting a 32-bit 1 that far is undefined.
    EXPECT_EQ((1ull << 36) | (1ull << 21) | (1ull << 32), flags_word(d));

    onvif_RecordingCapabilities r = {};
    r.JPEG = 1;
    r.AAC = 1;
    r.SupportedEncryptionModesFlag = 1;
    // These flags all fit in the first 32 bits, so flags32 is enough even though the record may go
    // on after them.
    EXPECT_EQ((1u << 7) | (1u << 13) | (1u << 16), flags32(r));

    onvif_MetadataConfiguration m = {};
    m.GeoLocation = 1;
    m.ShapePolygon = 1;
    m.AnalyticsEngineConfigurationFlag = 1;
    EXPECT_EQ((1u << 5) | (1u << 6) | (1u << 4), flags32(m));

    onvif_ConfigurationSet set = {};
    set.AnalyticsFlag = 1;
    set.MetadataFlag = 1;
    set.AudioDecoderFlag = 1;
    EXPECT_EQ((1u << 4) | (1u << 6) | (1u << 8), flags32(set));
}

// A zeroed device must read as having no address, no media support and no profiles, so that code
// can start from an empty record without setting fields one by one.
TEST(OnvifRecords, ZeroDeviceOffersNothing)
{
    ONVIF_DEVICE dev = {};
    EXPECT_EQ(0, dev.binfo.XAddr.https);
    EXPECT_EQ(0, dev.binfo.XAddr.port);
    // A leading zero byte makes the path an empty string, not an undefined one.
    EXPECT_STREQ("", dev.Capabilities.Media.XAddr.path);
    EXPECT_EQ(0u, dev.Capabilities.Media.support);
    EXPECT_EQ(nullptr, dev.profiles);
}

} // namespace
