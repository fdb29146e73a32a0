// Device information read. Not built yet: its result slots only log.
#include "ui/main/onvifclient.h"

void OnvifClient::slotUpdateCurrentProfile(void*, void*)
{
    logNotAvailableOnce("slotUpdateCurrentProfile");
}

void OnvifClient::slotGetDevInfoFinished(void*, bool)
{
    logNotAvailableOnce("slotGetDevInfoFinished");
}

bool OnvifClient::startDeviceRead(ONVIF_DEVICE_EX*)
{
    logNotAvailableOnce("startDeviceRead");
    return false;
}
