// Access control, door control and receiver records.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

// Mixes two kinds of bit. The first six are the capability values themselves, so a clear bit
// cannot tell "false" from "not reported", while the last two only say whether the text arrays
// below them were filled.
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

// The optional texts each have a presence bit, which separates a missing element from an empty
// one. token, Name, Entity and Capabilities have none, so a reader cannot tell from this record
// whether they were supplied.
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

// Also serves as onvif_Area through the typedef below, so a field added here appears in both.
typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    char Name[100];
    char Description[1024];
} onvif_AreaInfo;

// The record of the area list.
typedef onvif_AreaInfo onvif_Area;

// One whole byte per capability, with no presence bits: in a zeroed record, a capability that was
// never filled reads the same as one reported false.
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

// ReleaseTime and OpenTime have no presence bit; the other four times do. Test the bit before
// using one of those: ExtendedOpenTime 0 with its bit set is a real value of zero seconds, with
// the bit clear it is no value.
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

// The door's token and name are in the nested DoorInfo, not at this level.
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

// Token identifies the receiver and stays outside Configuration, so the configuration can be
// handled as a unit without it.
typedef struct {
    char Token[100];
    onvif_ReceiverConfiguration Configuration;
} onvif_Receiver;
