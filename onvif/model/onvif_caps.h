// Capability records: per ONVIF service, whether it is offered, its capability
// bits and limits, its version and its address.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

// Device service; its address is the device service address itself (no support bit).
typedef struct {
    // These 37 one-bit values need more than 32 bits, so the fields use a 64-bit unit. A new bit
    // has to be taken out of Reserved, 37 + 27 = 64, or the record grows by another unit.
    uint64_t IPFilter : 1;
    uint64_t ZeroConfiguration : 1;
    uint64_t IPVersion6 : 1;
    uint64_t DynDNS : 1;
    uint64_t Dot11Configuration : 1;
    uint64_t HostnameFromDHCP : 1;
    uint64_t DHCPv6 : 1;
    uint64_t DiscoveryResolve : 1;
    uint64_t DiscoveryBye : 1;
    uint64_t RemoteDiscovery : 1;
    uint64_t SystemBackup : 1;
    uint64_t SystemLogging : 1;
    uint64_t FirmwareUpgrade : 1;
    uint64_t HttpFirmwareUpgrade : 1;
    uint64_t HttpSystemBackup : 1;
    uint64_t HttpSystemLogging : 1;
    uint64_t HttpSupportInformation : 1;
    uint64_t StorageConfiguration : 1;
    // This bit and the next two have inverted sense: set means the feature is missing. In a zeroed
    // record they therefore read as supported, unlike the bits around them.
    uint64_t DiscoveryNotSupported : 1;
    uint64_t NetworkConfigNotSupported : 1;
    uint64_t UserConfigNotSupported : 1;
    uint64_t TLS1_0 : 1; // TLS1.0
    uint64_t TLS1_1 : 1;
    uint64_t TLS1_2 : 1;
    uint64_t OnboardKeyGeneration : 1;
    uint64_t AccessPolicyConfig : 1;
    uint64_t DefaultAccessPolicy : 1;
    uint64_t Dot1X : 1;
    uint64_t RemoteUserHandling : 1;
    uint64_t X_509Token : 1; // X.509Token
    uint64_t SAMLToken : 1;
    uint64_t KerberosToken : 1;
    uint64_t UsernameToken : 1;
    uint64_t HttpDigest : 1;
    uint64_t RELToken : 1;
    uint64_t JsonWebToken : 1;
    uint64_t Auxiliary : 1;
    uint64_t Reserved : 27;

    // The limits and counts from here on have no presence bits. In a zeroed record 0 can mean
    // either none or not reported.
    int32_t InputConnectors;
    int32_t RelayOutputs;
    int32_t Dot1XConfigurations;
    int32_t NTP;
    int32_t SupportedEAPMethods;
    int32_t MaxUsers;
    int32_t MaxUserNameLength;
    int32_t MaxPasswordLength;
    char SecurityPolicies[100];
    char HashingAlgorithms[32];
    int32_t MaxStorageConfigurations;
    int32_t GeoLocationEntries;
    char AutoGeo[256];
    char StorageTypesSupported[256];
    char Addons[256];
    char HardwareType[64];
    char AuxiliaryCommands[256];
    // Number of leading SupportedVersions entries in use. It must not exceed 10, the size of the
    // array, since a loop bounded by it would otherwise read into Version and beyond.
    uint32_t sizeSupportedVersions;
    onvif_Version SupportedVersions[10];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_DevicesCapabilities;

// The support bit says whether the service is offered at all; the other named bits describe the
// service and mean little while support is clear. The same pattern recurs in the service records
// below.
typedef struct {
    uint32_t WSSubscriptionPolicySupport : 1;
    uint32_t WSPullPointSupport : 1;
    uint32_t WSPausableSubscriptionManagerInterfaceSupport : 1;
    uint32_t PersistentNotificationStorage : 1;
    // Placeholder that keeps its place in the bit order, so support stays the sixth bit of the
    // unit.
    uint32_t Reserved4 : 1;
    uint32_t support : 1;
    uint32_t Reserved : 26;

    int32_t MaxNotificationProducers;
    int32_t MaxPullPoints;
    char EventBrokerProtocols[100];
    int32_t MaxEventBrokers;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_EventCapabilities;

// Capabilities of the first media service. Streaming bits sit directly in this record, whereas
// onvif_Media2Capabilities puts them in a nested record.
typedef struct {
    uint32_t SnapshotUri : 1;
    uint32_t Rotation : 1;
    uint32_t VideoSourceMode : 1;
    uint32_t OSD : 1;
    uint32_t TemporaryOSDText : 1;
    uint32_t EXICompression : 1;
    uint32_t RTPMulticast : 1;
    uint32_t RTP_TCP : 1;
    uint32_t RTP_RTSP_TCP : 1;
    uint32_t NonAggregateControl : 1;
    // Inverted sense: set means there is no RTSP streaming. RTSPStreaming in
    // onvif_StreamingCapabilities is the positive form, so code that treats both media services
    // alike must negate one of them.
    uint32_t NoRTSPStreaming : 1;
    uint32_t support : 1;
    uint32_t Reserved : 20;

    int32_t MaximumNumberOfProfiles;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_MediaCapabilities;

// Nested part of onvif_Media2Capabilities. The two flags record presence, not ability:
// MaximumNumberOfProfiles is meaningful only while its flag is set, unlike the field of the same
// name in onvif_MediaCapabilities, which has no flag.
typedef struct {
    uint32_t MaximumNumberOfProfilesFlag : 1;
    uint32_t ConfigurationsSupportedFlag : 1;
    uint32_t Reserved : 30;
    int32_t MaximumNumberOfProfiles;
    char ConfigurationsSupported[256];
} onvif_ProfileCapabilities;

// The bits are values, not presence marks, and RTSPWebSocketUri has no flag either; in a zeroed
// record that address is an empty string.
typedef struct {
    uint32_t RTSPStreaming : 1;
    uint32_t RTPMulticast : 1;
    uint32_t RTP_RTSP_TCP : 1;
    uint32_t NonAggregateControl : 1;
    uint32_t AutoStartMulticast : 1;
    uint32_t SecureRTSPStreaming : 1;
    uint32_t Reserved : 26;
    char RTSPWebSocketUri[256];
} onvif_StreamingCapabilities;

typedef struct {
    uint32_t MediaSigningSupported : 1;
    uint32_t Reserved : 31;
} onvif_MediaSigningCapabilities;

// One support bit, version and address cover the whole service. The three nested records carry
// none of their own, so check support here before reading them.
typedef struct {
    uint32_t SnapshotUri : 1;
    uint32_t Rotation : 1;
    uint32_t VideoSourceMode : 1;
    uint32_t OSD : 1;
    uint32_t TemporaryOSDText : 1;
    uint32_t Mask : 1;
    uint32_t SourceMask : 1;
    uint32_t support : 1;
    uint32_t Reserved : 24;

    onvif_ProfileCapabilities ProfileCapabilities;
    onvif_StreamingCapabilities StreamingCapabilities;
    onvif_MediaSigningCapabilities MediaSigningCapabilities;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_Media2Capabilities;

// Here support is the fourth bit. Its position differs from record to record, so reach it by field
// name and not through a mask shared between services.
typedef struct {
    uint32_t ImageStabilization : 1;
    uint32_t Presets : 1;
    uint32_t AdaptablePreset : 1;
    uint32_t support : 1;
    uint32_t Reserved : 28;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_ImagingCapabilities;

// The bits are plain yes or no values, while MoveAndTrack is kept as text because it is not a
// single yes or no.
typedef struct {
    uint32_t EFlip : 1;
    uint32_t Reverse : 1;
    uint32_t GetCompatibleConfigurations : 1;
    uint32_t MoveStatus : 1;
    uint32_t StatusPosition : 1;
    uint32_t support : 1;
    uint32_t Reserved : 26;

    char MoveAndTrack[64];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_PTZCapabilities;

// Two of the bits concern the options of rules and of modules, separately from support for rules
// and modules as such, so each operation group has its own bit to test.
typedef struct {
    uint32_t RuleSupport : 1;
    uint32_t AnalyticsModuleSupport : 1;
    uint32_t CellBasedSceneDescriptionSupported : 1;
    uint32_t RuleOptionsSupported : 1;
    uint32_t AnalyticsModuleOptionsSupported : 1;
    uint32_t SupportedMetadata : 1;
    uint32_t support : 1;
    uint32_t Reserved : 25;

    char ImageSendingType[100];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_AnalyticsCapabilities;

// Three kinds of bit share this unit: capability values, the encoding bits, and presence flags for
// three of the fields below. Together with support they take 18 bits, and Reserved fills the other
// 14.
typedef struct {
    uint32_t ReceiverSource : 1;
    uint32_t MediaProfileSource : 1;
    uint32_t DynamicRecordings : 1;
    uint32_t DynamicTracks : 1;
    uint32_t Options : 1;
    uint32_t MetadataRecording : 1;
    uint32_t EventRecording : 1;
    // The encoding bits are independent and may be set together: a record with JPEG, H264 and G711
    // has bits 7, 9 and 11 set. Keep them adjacent and in step with parse_EncodingList when adding
    // an encoding.
    uint32_t JPEG : 1; // bits 7-13: the Encoding list (parse_EncodingList)
    uint32_t MPEG4 : 1;
    uint32_t H264 : 1;
    uint32_t H265 : 1;
    uint32_t G711 : 1;
    uint32_t G726 : 1;
    uint32_t AAC : 1;
    // Presence flags for SupportedTargetFormats, EncryptionEntryLimit and
    // SupportedEncryptionModes. The other limits below have no flag, so only these three can be
    // told apart from a value left at zero or empty.
    uint32_t SupportedTargetFormatsFlag : 1;
    uint32_t EncryptionEntryLimitFlag : 1;
    uint32_t SupportedEncryptionModesFlag : 1;
    uint32_t support : 1;
    uint32_t Reserved : 14;

    int32_t MaxStringLength;
    // The two rates are floating point, unlike the integer limits beside them, so fractional
    // values survive.
    float MaxRate;
    float MaxTotalRate;
    int32_t MaxRecordings;
    int32_t MaxRecordingJobs;
    char SupportedExportFileFormats[100];
    int32_t BeforeEventLimit;
    int32_t AfterEventLimit;
    char SupportedTargetFormats[32];
    int32_t EncryptionEntryLimit;
    char SupportedEncryptionModes[32];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_RecordingCapabilities;

// MetadataSearch and GeneralStartEvents are values; a clear bit covers both "no" and "not
// reported".
typedef struct {
    uint32_t MetadataSearch : 1;
    uint32_t GeneralStartEvents : 1;
    uint32_t support : 1;
    uint32_t Reserved : 29;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_SearchCapabilities;

// SessionTimeoutRange and RTSPWebSocketUri have no presence bit, so a zeroed range cannot be told
// from one reported as zero.
typedef struct {
    uint32_t ReversePlayback : 1;
    uint32_t RTP_RTSP_TCP : 1;
    uint32_t support : 1;
    uint32_t Reserved : 29;

    onvif_FloatRange SessionTimeoutRange;
    char RTSPWebSocketUri[256];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_ReplayCapabilities;

// In this record and onvif_DoorControlCapabilities support comes first in the unit, ahead of the
// service's own bits.
typedef struct {
    uint32_t support : 1;
    uint32_t ClientSuppliedTokenSupported : 1;
    uint32_t AccessPointManagementSupported : 1;
    uint32_t AreaManagementSupported : 1;
    uint32_t Reserved : 28;

    int32_t MaxLimit;
    int32_t MaxAccessPoints;
    int32_t MaxAreas;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_AccessControlCapabilities;

// MaxLimit and MaxDoors are separate limits and neither has a presence bit; a 0 left from clearing
// the record is not proof that the device has no doors.
typedef struct {
    uint32_t support : 1;
    uint32_t ClientSuppliedTokenSupported : 1;
    uint32_t DoorManagementSupported : 1;
    uint32_t Reserved : 29;

    int32_t MaxLimit;
    int32_t MaxDoors;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_DoorControlCapabilities;

// Each of the first eight bits marks one field below as present. A set VideoOutputsFlag with
// VideoOutputs 0 is a device that reports no outputs; a clear flag means the count was not given.
typedef struct {
    uint32_t VideoSourcesFlag : 1;
    uint32_t VideoOutputsFlag : 1;
    uint32_t AudioSourcesFlag : 1;
    uint32_t AudioOutputsFlag : 1;
    uint32_t RelayOutputsFlag : 1;
    uint32_t SerialPortsFlag : 1;
    uint32_t DigitalInputsFlag : 1;
    uint32_t DigitalInputOptionsFlag : 1;
    uint32_t support : 1;
    uint32_t Reserved : 23;

    int32_t VideoSources;
    int32_t VideoOutputs;
    int32_t AudioSources;
    int32_t AudioOutputs;
    int32_t RelayOutputs;
    int32_t SerialPorts;
    int32_t DigitalInputs;
    // Itself a yes or no value, so with DigitalInputOptionsFlag it has three states: not given,
    // given as no, given as yes.
    uint8_t DigitalInputOptions;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_DeviceIOCapabilities;

typedef struct {
    uint32_t Radiometry : 1;
    uint32_t support : 1;
    uint32_t Reserved : 30;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_ThermalCapabilities;

// ExtensionFlag is the odd one out: it marks presence, while the Supported bits after it hold
// values.
typedef struct {
    uint32_t ExtensionFlag : 1;
    uint32_t CredentialValiditySupported : 1;
    uint32_t CredentialAccessProfileValiditySupported : 1;
    uint32_t ValiditySupportsTimeValue : 1;
    uint32_t ResetAntipassbackSupported : 1;
    uint32_t ClientSuppliedTokenSupported : 1;
    uint32_t support : 1;
    uint32_t Reserved : 25;

    // Counts the used rows of SupportedIdentifierType, at most 10. Each row holds 31 characters
    // and a terminator. sizeSupportedExemptionType does the same for its own array.
    uint32_t sizeSupportedIdentifierType;
    char SupportedIdentifierType[10][32];
    int32_t MaxLimit;
    int32_t MaxCredentials;
    int32_t MaxAccessProfilesPerCredential;
    // Kept as text and not converted to seconds, unlike the timeout in
    // onvif_ProvisioningCapabilities; code that needs a number must parse it.
    char DefaultCredentialSuspensionDuration[20];
    int32_t MaxWhitelistedItems;
    int32_t MaxBlacklistedItems;
    uint32_t sizeSupportedExemptionType;
    char SupportedExemptionType[10][32];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_CredentialCapabilities;

// The limits nest: MaxAccessProfiles bounds the profiles, MaxAccessPoliciesPerAccessProfile the
// policies inside one of them.
typedef struct {
    uint32_t MultipleSchedulesPerAccessPointSupported : 1;
    uint32_t ClientSuppliedTokenSupported : 1;
    uint32_t support : 1;
    uint32_t Reserved : 29;

    int32_t MaxLimit;
    int32_t MaxAccessProfiles;
    int32_t MaxAccessPoliciesPerAccessProfile;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_AccessRulesCapabilities;

// The special-day limits belong with SpecialDaysSupported; look at that bit first, since the
// limits have no presence bits of their own.
typedef struct {
    uint32_t ExtendedRecurrenceSupported : 1;
    uint32_t SpecialDaysSupported : 1;
    uint32_t StateReportingSupported : 1;
    uint32_t ClientSuppliedTokenSupported : 1;
    uint32_t support : 1;
    uint32_t Reserved : 27;

    int32_t MaxLimit;
    int32_t MaxSchedules;
    int32_t MaxTimePeriodsPerDay;
    int32_t MaxSpecialDayGroups;
    int32_t MaxDaysInSpecialDayGroup;
    int32_t MaxSpecialDaysSchedules;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_ScheduleCapabilities;

// The three RTP bits are separate transports and can be set in combination, so choose one by
// testing each bit, not by comparing the unit with a single value.
typedef struct {
    uint32_t RTP_Multicast : 1;
    uint32_t RTP_TCP : 1;
    uint32_t RTP_RTSP_TCP : 1;
    uint32_t support : 1;
    uint32_t Reserved : 28;

    int32_t SupportedReceivers;
    int32_t MaximumRTSPURILength;

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_ReceiverCapabilities;

// Capabilities of one provisioning source.
typedef struct {
    // Each flag marks the like-named field below as present. AutoLevel and AutoFocus are yes or no
    // values with a flag of their own, so test the flag first and then the value. VideoSourceToken
    // has no flag.
    uint32_t MaximumPanMovesFlag : 1;
    uint32_t MaximumTiltMovesFlag : 1;
    uint32_t MaximumZoomMovesFlag : 1;
    uint32_t MaximumRollMovesFlag : 1;
    uint32_t AutoLevelFlag : 1;
    uint32_t MaximumFocusMovesFlag : 1;
    uint32_t AutoFocusFlag : 1;
    uint32_t Reserved : 25;

    char VideoSourceToken[100];
    int32_t MaximumPanMoves;
    int32_t MaximumTiltMoves;
    int32_t MaximumZoomMoves;
    int32_t MaximumRollMoves;
    uint8_t AutoLevel;
    int32_t MaximumFocusMoves;
    uint8_t AutoFocus;
} onvif_SourceCapabilities;

// Limits are given per video source and not for the service as a whole: find the Source entry
// whose VideoSourceToken matches before using a limit.
typedef struct {
    uint32_t support : 1;
    uint32_t Reserved : 31;

    int32_t DefaultTimeout; // seconds
    // Used entries of Source, from 0 to 4. Whoever fills the array has to stop at 4, and readers
    // should loop to this count because later entries hold no source.
    uint32_t sizeSource;
    onvif_SourceCapabilities Source[4];

    onvif_Version Version;
    onvif_XAddr XAddr;
} onvif_ProvisioningCapabilities;

// What a device offers, one sub-record per service. The operations of a service
// take the path of its sub-record's XAddr; a zero record offers nothing.
typedef struct {
    // The one sub-record without a support bit, so code that walks the services and tests support
    // has to treat Device separately. All sub-records are embedded by value with their text
    // arrays, which makes the whole record large; pass it by pointer to avoid copying it.
    onvif_DevicesCapabilities Device;
    onvif_EventCapabilities Events;
    onvif_MediaCapabilities Media;
    onvif_Media2Capabilities Media2;
    onvif_ImagingCapabilities Imaging;
    onvif_PTZCapabilities PTZ;
    onvif_AnalyticsCapabilities Analytics;
    onvif_RecordingCapabilities Recording;
    onvif_SearchCapabilities Search;
    onvif_ReplayCapabilities Replay;
    onvif_AccessControlCapabilities AccessControl;
    onvif_DoorControlCapabilities DoorControl;
    onvif_DeviceIOCapabilities DeviceIO;
    onvif_ThermalCapabilities Thermal;
    onvif_CredentialCapabilities Credential;
    onvif_AccessRulesCapabilities AccessRules;
    onvif_ScheduleCapabilities Schedule;
    onvif_ReceiverCapabilities Receiver;
    onvif_ProvisioningCapabilities Provisioning;
} onvif_Capabilities;
