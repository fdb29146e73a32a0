// The staging records of remote cameras (ONVIF_DEVICE_EX, at most 64, kept for the
// life of the process): look-up by endpoint uuid, the merge's update of them, and
// the name scope. They share one lock with their creation
// (onvif_client_create_device_for_p2p) and with the device store's copy.
#pragma once

#include "app/p2p_registry_hook.h"

#include <vector>

// The first staging record whose endpoint reference names the same camera as uuid
// (p2pSameCamera: any letter case, with or without "urn:uuid:"); null for an
// absent or empty uuid or no match. The record lives for the process; read or write it under
// p2p_staging_mutex.
ONVIF_DEVICE_EX* onvif_find_device_by_uuid(const char* uuid);
ONVIF_DEVICE_EX* find_ex_by_uuid(const char* uuid);

// Brings the staging record of each camera with a uuid up to date from devices
// (creating it when there is room), then marks the camera mirrored in the
// registry. Takes the staging lock for the whole pass.
void p2p_mirror_devices(const std::vector<p2p_device_info>& devices);

// Replaces the record's name scopes by one "onvif://www.onvif.org/name/<name>"
// (white space as "_", at most 127 characters) at the end; nothing for a null
// record or an absent or empty name; nothing added when the list is full.
void setCameraName_client(DEVICE_BINFO* binfo, const char* name);
