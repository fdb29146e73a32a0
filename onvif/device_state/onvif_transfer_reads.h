// The file transfers of the maintenance actions over the URIs cameras hand out:
// snapshot download, firmware upgrade, configuration backup and restore.
#pragma once

#include "onvif/model/onvif_device.h"

// GetSnapshotUri of the profile token, then an HTTP GET of that URI with the
// device's credentials. 1 with *data a new heap block of *length bytes (free it
// with FreeBuff); 0 for a null token or output, a failed call or download.
int GetSnapshot(ONVIF_DEVICE* device, const char* token, char** data, int* length);
// The same, also giving the snapshot URI as fetched ("&amp;" un-escaped) in uri
// (uri_size bytes, cut; "" when the call failed). uri may be null. With data and
// length both null only the URI is asked for: 1 once the camera gave it, and
// nothing is downloaded.
int onvif_get_snapshot(ONVIF_DEVICE* device, const char* token, char* uri, int uri_size, char** data, int* length);
// Frees a block returned by a download; null is accepted. Returns null.
char* FreeBuff(char* buf);
// StartFirmwareUpgrade, then an HTTP POST of file to the upload URI; 1 only when
// the camera answered 200.
int FirmwareUpgrade(ONVIF_DEVICE* device, const char* file);
// GetSystemUris, then an HTTP GET of the backup URI written to file (created or
// truncated). 0 when there is no backup URI, no data, or the file cannot be written.
int SystemBackup(ONVIF_DEVICE* device, const char* file);
// StartSystemRestore, then an HTTP POST of file to the upload URI.
int SystemRestore(ONVIF_DEVICE* device, const char* file);
