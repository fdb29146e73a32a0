// Device-state reads of the device service: capabilities, services, clock and
// device information.
#include "onvif/device_state/onvif_device_reads.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_util.h"
#include "onvif/services/device/tds_req.h"
#include "onvif/services/device/tds_res.h"

#include <cstring>
#include <ctime>

namespace {

// A reading is used only when every field lies in its range: a camera that
// sends hour 99 would otherwise make every later token re-read the clock.
bool plausible(const onvif_DateTime& dt)
{
    const onvif_Time& t = dt.Time;
    const onvif_Date& d = dt.Date;
    // Second 60 is let through for a leap second; take_reading then lowers it.
    return t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0 && t.Minute <= 59 && t.Second >= 0 && t.Second <= 60 &&
           d.Year >= 1970 && d.Year <= 9999 && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= 31;
}

void take_reading(ONVIF_DEVICE* device, int type, onvif_DateTime dt)
{
    // A leap second is held as :59 so that carried-forward times stay valid.
    if (dt.Time.Second == 60)
        dt.Time.Second = 59;
    // The host time belongs to this very reading: Created times add the host time elapsed since
    // fetchTime to devTime, so these fields must change together.
    device->fetchTime = time(nullptr);
    device->timeType = type;
    device->devTime = dt;
}

} // namespace

int GetCapabilities(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    // The call fills a copy, so however far a failing call gets, the stored capabilities stay
    // untouched.
    onvif_Capabilities caps = device->Capabilities;
    if (!onvif_tds_GetCapabilities(device, nullptr, &caps))
        return 0;
    device->Capabilities = caps;
    return 1;
}

int GetServices(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    // This request type takes a plain number; 1 asks the camera to include each service's
    // capabilities.
    tds_GetServices_REQ include_capability = 1;
    onvif_Capabilities caps = device->Capabilities;
    if (!onvif_tds_GetServices(device, &include_capability, &caps))
        return 0;
    device->Capabilities = caps;
    return 1;
}

int GetSystemDateAndTime(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    tds_GetSystemDateAndTime_RES res;
    // The flags tested below must start at 0, so that a time the reply leaves out counts as
    // absent.
    memset(&res, 0, sizeof(res));
    if (!onvif_tds_GetSystemDateAndTime(device, nullptr, &res))
        return 0;
    // UTC is preferred, and local time serves when UTC is missing or out of range: UTC hour 99
    // beside a local 14:05:00 gives timeType 1. With neither usable, only timeType is reset;
    // devTime and fetchTime keep their old values and must not be used.
    if (res.UTCDateTimeFlag && plausible(res.UTCDateTime))
        take_reading(device, 2, res.UTCDateTime);
    else if (res.LocalDateTimeFlag && plausible(res.LocalDateTime))
        take_reading(device, 1, res.LocalDateTime);
    else
        device->timeType = 0;
    return 1;
}

int SetSystemDateAndTime(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    tds_SetSystemDateAndTime_REQ req;
    memset(&req, 0, sizeof(req));
    req.DateTimeType = SetDateTimeType_Manual;
    req.DaylightSavings = 0;
    req.UTCDateTimeFlag = 1;
    // If the host time cannot be converted, nothing is sent. This function stores nothing in
    // devTime or fetchTime itself; GetSystemDateAndTime does that.
    if (!onvif_time_t_to_datetime(time(nullptr), &req.UTCDateTime))
        return 0;
    return onvif_tds_SetSystemDateAndTime(device, &req, nullptr);
}

int GetDeviceInformation(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    onvif_DeviceInformation info;
    // Starts from zeros instead of the stored record, unlike the capability reads, so old text
    // does not survive in fields the reply leaves out.
    memset(&info, 0, sizeof(info));
    if (!onvif_tds_GetDeviceInformation(device, nullptr, &info))
        return 0;
    device->DeviceInformation = info;
    return 1;
}
