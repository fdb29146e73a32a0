// Discovery intake: answers come in on the discovery thread, are queued in the
// store and merged into the device list on the UI thread.
#include "ui/devices/device_list_controller.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "base/net_addr.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/discovery/onvif_probe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSet>

#include <cstring>

namespace {

// Matches the plain function type the probe kit calls; user is the controller that startDiscovery
// registered, so each answer goes on to its onProbeRes, still on the discovery thread.
void probeCallback(DEVICE_BINFO* binfo, int kind, void* user)
{
    if (user != nullptr && binfo != nullptr)
        static_cast<DeviceListController*>(user)->onProbeRes(binfo, kind);
}

// Whether the answer's IPv6 host brings a zone the stored IPv6 host lacks.
bool zoneGained(const char* stored, const char* answer)
{
    // An IPv6 answer ending in %en0 against a stored IPv6 host without '%' gives true; a stored
    // host that has a zone already, or IPv4 on either side, gives false.
    return is_ipv6_address(stored) && is_ipv6_address(answer) && strchr(stored, '%') == nullptr &&
           strchr(answer, '%') != nullptr;
}

// Who answered a probe: the endpoint reference, else the service address.
QString probeEndpoint(const DEVICE_BINFO& binfo)
{
    const char* reference = binfo.EndpointReference;
    // The length is bounded by the field's size, so a reference that fills the field without a
    // terminator is not read past its end.
    const size_t length = strnlen(reference, sizeof(binfo.EndpointReference));
    if (length > 0)
        return QString::fromUtf8(reference, qsizetype(length));
    // Without a reference, host "cam" and port 80 give "cam:80".
    const char* host = binfo.XAddr.host;
    return QString::fromUtf8(host, qsizetype(strnlen(host, sizeof(binfo.XAddr.host)))) + QLatin1Char(':') +
           QString::number(binfo.XAddr.port);
}

} // namespace

void DeviceListController::startDiscovery()
{
    if (!switches_().discovery)
        return;
    // The callback is registered before the probe starts, so the first answer already has a
    // receiver.
    set_probe_cb(probeCallback, this);
    probeRegistered_ = true;
    if (start_probe(nullptr, settings_().probeInterval) != 0)
        log_ios_print(LL_ERROR, "[MAIN] discovery did not start\n");
}

void DeviceListController::stopDiscovery()
{
    // The probe is stopped before its callback is taken away; probeRegistered_ keeps a second
    // call, or one without a start, from clearing a callback this controller did not set.
    stop_probe();
    if (probeRegistered_) {
        set_probe_cb(nullptr, nullptr);
        probeRegistered_ = false;
    }
}

void DeviceListController::onProbeRes(DEVICE_BINFO* binfo, int kind)
{
    if (binfo == nullptr || g_pDevData == nullptr)
        return;
    if (kind == 0 || kind == 1) {
        ONVIF_DEVICE_EX record {};
        record.onvif_device.binfo = *binfo;
        record.state = 1;
        // The record is queued before the signal goes out, so the merge that the signal triggers
        // finds it. One merge takes the whole queue, and later signals may find it empty.
        g_pDevData->pushBackDevice(record);
        emit deviceProbed();
        if (kind == 0)
            emit probeMatched(probeEndpoint(record.onvif_device.binfo));
    } else if (kind == 2) {
        // fromUtf8 reads up to a terminator, so the last byte is forced to one in the caller's
        // buffer.
        binfo->EndpointReference[sizeof(binfo->EndpointReference) - 1] = '\0';
        emit deviceBye(QString::fromUtf8(binfo->EndpointReference));
    }
}

void DeviceListController::mergeProbedDevices()
{
    if (g_pDevData == nullptr)
        return;
    // The batch is taken out under the store's mutex and merged without it: the
    // store's own operations below lock their mutexes themselves.
    const std::vector<ONVIF_DEVICE_EX> batch = g_pDevData->takeProbedDevices();
    // Static, so a camera that still does not fit is logged once per run and not at every probe
    // round.
    static QSet<QString> warnedFull; // endpoints already reported as not fitting
    for (const ONVIF_DEVICE_EX& answer : batch) {
        const DEVICE_BINFO& found = answer.onvif_device.binfo;
        ONVIF_DEVICE_EX* stored = g_pDevData->findDevice(&answer);
        if (stored == nullptr) {
            ONVIF_DEVICE_EX* added = g_pDevData->addDevice(&answer);
            if (added == nullptr) {
                const QString endpoint = QString::fromUtf8(found.EndpointReference) + "|" +
                                         QString::fromUtf8(found.XAddr.host) + ":" + QString::number(found.XAddr.port);
                if (!warnedFull.contains(endpoint)) {
                    warnedFull.insert(endpoint);
                    log_ios_print(LL_WARN, "[MAIN] the device list is full: discovered camera %s:%d not added\n",
                        found.XAddr.host, int(found.XAddr.port));
                }
                continue;
            }
            // Owner, renewal time and authentication method are set before updateDevice, which may
            // start a read with them.
            added->owner = owner_;
            added->onvif_device.terminationTime = settings_().renewInterval;
            onvif_SetAuthMethod(&added->onvif_device, 1);
            updateDevice(added);
            continue;
        }

        ONVIF_DEVICE& s = stored->onvif_device;
        const char* storedHost = s.binfo.XAddr.host;
        const char* answerHost = found.XAddr.host;
        if (is_ipv6_address(storedHost) != is_ipv6_address(answerHost)) {
            // An answer from the other address family is only remembered beside the record's own
            // address; the address, metadata and state steps below are skipped for it.
            g_pDevData->rememberLanAddress(stored, found.XAddr);
            continue;
        }
        const bool gained = zoneGained(storedHost, answerHost);
        const bool wasOnline = stored->state != 0;
        // An online record changes its address only to gain a zone. An offline one also follows an
        // IPv6 answer to a new host or port: port 80 to 8080 replaces while offline, but not while
        // online. An IPv4 answer never replaces here.
        const bool replaces = wasOnline ? gained
                                        : is_ipv6_address(answerHost) &&
                                              (strcmp(storedHost, answerHost) != 0 ||
                                                  s.binfo.XAddr.port != found.XAddr.port || gained);
        // Bit 0 of flag is set on cameras the operator added, whose address discovery must not
        // overwrite. A running read holds a copy of the old address, so the answer is dropped
        // whole and a later one can apply it.
        if (replaces && ((stored->flag & 1) != 0 || stored->info_thread != 0))
            continue;
        if (replaces)
            s.binfo.XAddr = found.XAddr;
        // Version 0 counts as no version given. Host and port are left out of the copy below,
        // since the replacement rule above decides them.
        const bool metadataChanged = found.MetadataVersion != 0 && found.MetadataVersion != s.binfo.MetadataVersion;
        if (metadataChanged) {
            s.binfo.XAddr.https = found.XAddr.https;
            s.binfo.MetadataVersion = found.MetadataVersion;
            memcpy(s.binfo.XAddr.path, found.XAddr.path, sizeof(s.binfo.XAddr.path));
            memcpy(s.binfo.EndpointReference, found.EndpointReference, sizeof(s.binfo.EndpointReference));
            s.binfo.ScopeCount = found.ScopeCount;
            memcpy(s.binfo.Scopes, found.Scopes, sizeof(s.binfo.Scopes));
        }
        stored->state = answer.state;
        const bool nowOnline = stored->state != 0;
        // Three cases force a read: an online camera gains a zone, an online camera changes its
        // metadata while no login is awaited, or an offline one comes back. State 0 meeting an
        // answer with state 1 is the third.
        const bool forced = (wasOnline && gained) ||
                            (wasOnline && metadataChanged && nowOnline && stored->login_required == 0) ||
                            (!wasOnline && (nowOnline || gained));
        if (forced && stored->is_p2p == 0) {
            // Marked even while a read runs; no second read is started beside it, and the mark
            // stays on the record.
            stored->refresh_pending = 1;
            if (stored->info_thread == 0)
                startDeviceRead(stored);
        }
        updateDeviceState(stored, int(stored->state));
    }

    // New rows and changed addresses can alter what matches, so the filter is applied again, once
    // for the whole batch.
    const QString filterText = form_.filterEdit->text();
    if ((ipv6FilterBox_ && ipv6FilterBox_->isChecked()) || !filterText.trimmed().isEmpty())
        applyDeviceFilter(filterText);
}

// A Bye is matched by its endpoint reference alone. The record stays listed with state 0, so the
// camera's next answer counts as a return and forces a read.
void DeviceListController::markDeviceGone(const QString& endpointReference)
{
    if (g_pDevData == nullptr)
        return;
    ONVIF_DEVICE_EX* device = g_pDevData->findLanDeviceByEndpointReference(endpointReference);
    if (device != nullptr)
        updateDeviceState(device, 0);
}
