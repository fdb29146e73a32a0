// File download (GET) and upload (POST of a local file) for the URIs ONVIF
// operations hand back: snapshots, backups, firmware and restore uploads. Same
// connection steps as the SOAP transport: one fall-back to the device address
// and one answer to a 401 challenge.
#pragma once

#include "base/http_cln.h"
#include "onvif/model/onvif_device.h"

// GETs req's path. 1 when a 200 reply with a body came: *data is a new heap
// block of *length bytes (the body, no NUL added) for the caller to free().
// 0 otherwise (also for null data or length); *data is written only on success.
// The exchange is closed on return.
int http_onvif_download(http_req* req, int timeout_ms, char** data, int* length, ONVIF_DEVICE* device);

// Sends the GET head; 1 when every byte went.
int http_onvif_download_req(http_req* req);

// POSTs the file as application/octet-stream; 1 when the camera answered 200.
int http_onvif_file_upload(http_req* req, int timeout_ms, const char* file, ONVIF_DEVICE* device);

// Sends the POST head and the file in 4096-byte chunks; 1 when the whole file went.
int http_onvif_file_upload_req(http_req* req, const char* file);
