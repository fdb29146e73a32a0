// The maintenance file transfers: the ONVIF call that hands out a URI, then the
// HTTP download or upload of that URI.
#include "onvif/device_state/onvif_transfer_reads.h"

#include "base/http_cln.h"
#include "base/sys_log.h"
#include "base/url_util.h"
#include "onvif/device_state/onvif_file_transfer.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_util.h"
#include "onvif/services/device/tds_res.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTransferTimeoutMs = 60000;

// Room for a URI taken from a reply, "&amp;" turned back into "&".
constexpr int kSnapshotUriRoom = 300;
constexpr int kOtherUriRoom = 256;

// Prepares req for uri with the device's credentials, so that a 401 can be
// answered. 0 when the URI cannot be un-escaped, or its path does not fit the
// exchange (a cut path would fetch some other resource).
int prepare(http_req* req, const char* uri, int room, const ONVIF_DEVICE* device)
{
    memset(req, 0, sizeof(*req));
    char* plain = static_cast<char*>(calloc(1, size_t(room)));
    if (plain == nullptr)
        return 0;
    if (onvif_parse_uri(uri, plain, room) != 0) {
        char shown[400];
        log_ios_print(LL_ERROR, "%s, unusable URI \"%s\"\r\n", __func__, url_for_log(uri, shown, sizeof(shown)));
        free(plain);
        return 0;
    }
    const char* rest = strstr(plain, "://");
    rest = rest ? strchr(rest + 3, '/') : nullptr;
    if (rest != nullptr && strlen(rest) >= sizeof(req->path)) {
        log_ios_print(LL_ERROR, "%s, URI path too long: %s\r\n", __func__, plain);
        free(plain);
        return 0;
    }
    int port = 0;
    int https = 0;
    // A URI that does not parse leaves the host empty; the transfer then fails
    // at the name look-up.
    onvif_parse_xaddr_(plain, req->host, sizeof(req->host), req->path, sizeof(req->path), &port, &https);
    free(plain);
    if (req->path[0] == '\0')
        snprintf(req->path, sizeof(req->path), "/");
    req->port = uint32_t(port);
    if (https & 1)
        req->flags |= HTTP_REQ_USE_TLS;
    onvif_copy_text(req->auth.username, sizeof(req->auth.username), device->username);
    onvif_copy_text(req->auth.password, sizeof(req->auth.password), device->password);
    return 1;
}

int upload(ONVIF_DEVICE* device, const char* uri, const char* file)
{
    http_req req;
    if (!prepare(&req, uri, kOtherUriRoom, device))
        return 0;
    return http_onvif_file_upload(&req, kTransferTimeoutMs, file, device);
}

// Runs the operation that opens an upload (its reply names the upload address) and
// sends file there.
template <typename Reply>
int start_and_upload(ONVIF_DEVICE* device, const char* file, int (*start)(ONVIF_DEVICE*, void*, void*))
{
    if (device == nullptr || file == nullptr)
        return 0;
    Reply res;
    memset(&res, 0, sizeof(res));
    if (!start(device, nullptr, &res))
        return 0;
    return upload(device, res.UploadUri, file);
}

} // namespace

int GetSnapshot(ONVIF_DEVICE* device, const char* token, char** data, int* length)
{
    return onvif_get_snapshot(device, token, nullptr, 0, data, length);
}

int onvif_get_snapshot(ONVIF_DEVICE* device, const char* token, char* uri, int uri_size, char** data, int* length)
{
    if (uri != nullptr && uri_size > 0)
        uri[0] = '\0';
    bool address_only = data == nullptr && length == nullptr;
    if (device == nullptr || token == nullptr || (!address_only && (data == nullptr || length == nullptr)))
        return 0;
    trt_GetSnapshotUri_REQ req;
    memset(&req, 0, sizeof(req));
    onvif_copy_text(req.ProfileToken, sizeof(req.ProfileToken), token);
    trt_GetSnapshotUri_RES res;
    memset(&res, 0, sizeof(res));
    if (!onvif_trt_GetSnapshotUri(device, &req, &res))
        return 0;
    if (uri != nullptr && uri_size > 0 && onvif_parse_uri(res.MediaUri.Uri, uri, uri_size) != 0)
        onvif_copy_text(uri, uri_size, res.MediaUri.Uri);
    if (address_only)
        return 1;
    http_req http;
    if (!prepare(&http, res.MediaUri.Uri, kSnapshotUriRoom, device))
        return 0;
    return http_onvif_download(&http, kTransferTimeoutMs, data, length, device);
}

char* FreeBuff(char* buf)
{
    free(buf);
    return nullptr;
}

int FirmwareUpgrade(ONVIF_DEVICE* device, const char* file)
{
    return start_and_upload<tds_StartFirmwareUpgrade_RES>(device, file, onvif_tds_StartFirmwareUpgrade);
}

int SystemBackup(ONVIF_DEVICE* device, const char* file)
{
    if (device == nullptr || file == nullptr)
        return 0;
    tds_GetSystemUris_RES res;
    memset(&res, 0, sizeof(res));
    if (!onvif_tds_GetSystemUris(device, nullptr, &res))
        return 0;
    if (!res.SystemBackupUriFlag || res.SystemBackupUri[0] == '\0') {
        log_ios_print(LL_ERROR, "%s, the camera gave no backup URI\r\n", __func__);
        return 0;
    }
    http_req req;
    if (!prepare(&req, res.SystemBackupUri, kOtherUriRoom, device))
        return 0;
    char* data = nullptr;
    int length = 0;
    if (!http_onvif_download(&req, kTransferTimeoutMs, &data, &length, device))
        return 0;
    int ok = 0;
    if (data != nullptr && length > 0) {
        FILE* f = fopen(file, "wb");
        if (f != nullptr) {
            ok = fwrite(data, 1, size_t(length), f) == size_t(length);
            ok = (fclose(f) == 0) && ok;
        }
        if (!ok)
            log_ios_print(LL_ERROR, "%s, cannot write %s\r\n", __func__, file);
    }
    FreeBuff(data);
    return ok;
}

int SystemRestore(ONVIF_DEVICE* device, const char* file)
{
    return start_and_upload<tds_StartSystemRestore_RES>(device, file, onvif_tds_StartSystemRestore);
}
