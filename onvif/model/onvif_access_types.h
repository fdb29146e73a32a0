// Access control, door control and receiver records.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

typedef struct {
    uint32_t DisableAccessPoint : 1; // bits 0-5 hold the capability values
    uint32_t Duress : 1;
    uint32_t AnonymousAccess : 1;
    uint32_t AccessTaken : 1;
    uint32_t ExternalAuthorization : 1;
    uint32_t IdentifierAccess : 1;
    uint32_t SupportedRecognitionTypesFlag : 1;
    uint32_t SupportedFeedbackTypesFlag : 1;
    uint32_t Reserved : 24;
    char SupportedRecognitionTypes[200];
    char SupportedFeedbackTypes[200];
} onvif_AccessPointCapabilities;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t AreaFromFlag : 1;
    uint32_t AreaToFlag : 1;
    uint32_t EntityTypeFlag : 1;
    uint32_t EntityTypeAttributesFlag : 1;
    uint32_t Reserved : 27;
    char token[100];
    char Name[100];
    char Description[1024];
    char AreaFrom[100];
    char AreaTo[100];
    char EntityType[100];
    char EntityTypeAttributes[256]; // raw attribute text of the EntityType element
    char Entity[100];
    onvif_AccessPointCapabilities Capabilities;
} onvif_AccessPointInfo;

// Builders test bit 0; the reply readers set bit 1 when they fill the token.
typedef struct {
    uint32_t AuthenticationProfileTokenFlag : 1;
    uint32_t AuthenticationProfileTokenRead : 1;
    uint32_t Reserved : 30;
    onvif_AccessPointInfo AccessPointInfo;
    char AuthenticationProfileToken[100];
} onvif_AccessPoint;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
} onvif_AreaInfo;

// The record of the area list.
typedef onvif_AreaInfo onvif_Area;

typedef struct {
    uint8_t Access;
    uint8_t AccessTimingOverride;
    uint8_t Lock;
    uint8_t Unlock;
    uint8_t Block;
    uint8_t DoubleLock;
    uint8_t LockDown;
    uint8_t LockOpen;
    uint8_t DoorMonitor;
    uint8_t LockMonitor;
    uint8_t DoubleLockMonitor;
    uint8_t Alarm;
    uint8_t Tamper;
    uint8_t Fault;
} onvif_DoorCapabilities;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
    onvif_DoorCapabilities Capabilities;
} onvif_DoorInfo;

typedef struct {
    uint32_t ExtendedReleaseTimeFlag : 1;
    uint32_t DelayTimeBeforeRelockFlag : 1;
    uint32_t ExtendedOpenTimeFlag : 1;
    uint32_t PreAlarmTimeFlag : 1;
    uint32_t Reserved : 28;
    uint32_t ReleaseTime; // seconds, each
    uint32_t OpenTime;
    uint32_t ExtendedReleaseTime;
    uint32_t DelayTimeBeforeRelock;
    uint32_t ExtendedOpenTime;
    uint32_t PreAlarmTime;
} onvif_Timings;

typedef struct {
    onvif_DoorInfo DoorInfo;
    char DoorType[64];
    onvif_Timings Timings;
} onvif_Door;

typedef struct {
    onvif_ReceiverMode Mode;
    char MediaUri[256];
    onvif_StreamSetup StreamSetup;
} onvif_ReceiverConfiguration;

typedef struct {
    char Token[100];
    onvif_ReceiverConfiguration Configuration;
} onvif_Receiver;

typedef struct {
    uint32_t ReasonFlag : 1;
    uint32_t Reserved : 31;
    char Reason[100];
    onvif_DoorTamperState State;
} onvif_DoorTamper;

typedef struct {
    uint32_t ReasonFlag : 1;
    uint32_t Reserved : 31;
    char Reason[100];
    onvif_DoorFaultState State;
} onvif_DoorFault;

typedef struct {
    uint32_t DoorPhysicalStateFlag : 1;
    uint32_t LockPhysicalStateFlag : 1;
    uint32_t DoubleLockPhysicalStateFlag : 1;
    uint32_t AlarmFlag : 1;
    uint32_t TamperFlag : 1;
    uint32_t FaultFlag : 1;
    uint32_t Reserved : 26;
    onvif_DoorPhysicalState DoorPhysicalState;
    onvif_LockPhysicalState LockPhysicalState;
    onvif_LockPhysicalState DoubleLockPhysicalState;
    onvif_DoorAlarmState Alarm;
    onvif_DoorTamper Tamper;
    onvif_DoorFault Fault;
    onvif_DoorMode DoorMode;
} onvif_DoorState;

// Entries a credential, access rules or schedule reply keeps, and the most
// entries one request of theirs names.
enum { ONVIF_PAGE_MAX = 10 };

// Access rules: policies tie a schedule to an access point or area.
typedef struct {
    uint32_t EntityTypeFlag : 1;
    uint32_t Reserved : 31;
    char ScheduleToken[100];
    char Entity[100];
    char EntityType[64];
} onvif_AccessPolicy;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
} onvif_AccessProfileInfo;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
    int32_t AccessPolicyCount; // 0-10
    onvif_AccessPolicy AccessPolicy[ONVIF_PAGE_MAX];
} onvif_AccessProfile;

// Schedules: an iCalendar text with special-day overrides, and special-day groups.
typedef struct {
    uint32_t UntilFlag : 1;
    uint32_t Reserved : 31;
    char From[32];
    char Until[32];
} onvif_TimePeriod;

typedef struct {
    char GroupToken[100];
    int32_t TimeRangeCount; // 0-10
    onvif_TimePeriod TimeRange[ONVIF_PAGE_MAX];
} onvif_SpecialDaysSchedule;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
} onvif_ScheduleInfo;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
    char Standard[8192];
    int32_t SpecialDaysCount; // 0-10
    onvif_SpecialDaysSchedule SpecialDays[ONVIF_PAGE_MAX];
} onvif_Schedule;

typedef onvif_ScheduleInfo onvif_SpecialDayGroupInfo;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t DaysFlag : 1;
    uint32_t Reserved : 30;
    char token[100];
    char Name[100];
    char Description[1024];
    char Days[4096];
} onvif_SpecialDayGroup;

typedef struct {
    uint32_t SpecialDayFlag : 1;
    uint32_t Reserved : 31;
    uint8_t Active;
    uint8_t SpecialDay;
} onvif_ScheduleState;

// Credentials: identifiers (card numbers, PINs), granted access profiles, state.
typedef struct {
    char Name[100];
    char FormatType[100];
} onvif_CredentialIdentifierType;

typedef struct {
    uint8_t Used; // set by the credential reader on each identifier it fills
    onvif_CredentialIdentifierType Type;
    uint8_t ExemptedFromAuthentication;
    char Value[2048];
} onvif_CredentialIdentifier;

typedef struct {
    uint32_t Used : 1; // set by the credential reader on each profile it fills
    uint32_t ValidFromFlag : 1;
    uint32_t ValidToFlag : 1;
    uint32_t Reserved : 29;
    char AccessProfileToken[100];
    char ValidFrom[64];
    char ValidTo[64];
} onvif_CredentialAccessProfile;

typedef struct {
    uint32_t Used : 1; // set by the credential reader on each attribute it fills
    uint32_t ValueFlag : 1;
    uint32_t Reserved : 30;
    char Name[100];
    char Value[100];
} onvif_Attribute;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t ValidFromFlag : 1;
    uint32_t ValidToFlag : 1;
    uint32_t Reserved : 29;
    char token[100];
    char Description[1024];
    char CredentialHolderReference[100];
    char ValidFrom[64];
    char ValidTo[64];
    uint32_t CredentialIdentifierCount; // 0-10
    onvif_CredentialIdentifier CredentialIdentifier[ONVIF_PAGE_MAX];
    uint32_t CredentialAccessProfileCount; // 0-10
    onvif_CredentialAccessProfile CredentialAccessProfile[ONVIF_PAGE_MAX];
    uint8_t ExtendedGrantTime; // read, never written
    uint32_t AttributeCount; // 0-10
    onvif_Attribute Attribute[ONVIF_PAGE_MAX];
} onvif_Credential;

typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t ValidFromFlag : 1;
    uint32_t ValidToFlag : 1;
    uint32_t Reserved : 29;
    char token[100];
    char Description[1024];
    char CredentialHolderReference[100];
    char ValidFrom[64];
    char ValidTo[64];
} onvif_CredentialInfo;

typedef struct {
    uint32_t ReasonFlag : 1;
    uint32_t AntipassbackStateFlag : 1;
    uint32_t Reserved : 30;
    uint8_t Enabled;
    char Reason[100];
    uint8_t AntipassbackViolated;
} onvif_CredentialState;

typedef struct {
    char FormatType[100];
    char Description[1024];
} onvif_CredentialIdentifierFormatTypeInfo;

// The request of a paged read: the page size and where the page starts (the
// NextStartReference of the previous reply).
typedef struct {
    uint32_t LimitFlag : 1;
    uint32_t StartReferenceFlag : 1;
    uint32_t Reserved : 30;
    int32_t Limit;
    char StartReference[100];
} onvif_PageRequest;

// A counted token list (credential, access rules and schedule reads).
typedef struct {
    int32_t TokenCount;
    char Token[ONVIF_PAGE_MAX][100];
} onvif_TokenList;

// Ten token slots; empty ones are passed over (access control and door control reads).
typedef struct {
    char Token[ONVIF_PAGE_MAX][100];
} onvif_TokenSlots;
