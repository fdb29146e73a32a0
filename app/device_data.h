// The global device store: every device record the operator works with lives in one
// of its 100 pool slots, listed in the used list in the order added, with one
// top-level row of the device model each. It also remembers per device the LAN
// addresses of both IP families, the secure live routes and the ONVIF host name.
//
// Lock order: deviceListMutex, then the used-list mutex (or the free-list mutex, or
// the remote registry's), then at most one of the three map mutexes. The model
// belongs to the user-interface thread: rows are added and removed there only.
#pragma once

#include "app/device_model.h"
#include "app/onvif_device_ex.h"
#include "app/p2p_registry_hook.h"
#include "base/pps_pool.h"
#include "base/sys_os.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class QTimer;

// Main window the devices belong to; remote devices take it as their owner.
extern std::atomic<OnvifClient*> g_pMainOnvifClient;

class DeviceData : public QObject {
    Q_OBJECT

public:
    static constexpr int kCapacity = 100;

    struct LanAddresses {
        onvif_XAddr ipv4 {};  // last IPv4 device service address seen
        onvif_XAddr ipv6 {};  // last IPv6 device service address seen
        int liveFamily = 0;   // family of LAN live URLs: 0 none, 4, 6
    };

    struct LiveRoutes {
        QString host;
        int port = 0;
        QString endpointReference;
        QHash<QString, QStringList> byStreamUrl;    // normalised plain address -> secure addresses
        QHash<QString, QStringList> byProfileToken; // profile token -> secure addresses
    };

    // Stops and joins the worker threads that use a record; the main window sets it.
    using WorkerStopHook = std::function<void(ONVIF_DEVICE_EX*)>;

    explicit DeviceData(QObject* parent = nullptr);
    ~DeviceData() override;

    DeviceModel* deviceModel = nullptr;
    // Intake queue of discovery replies, guarded by deviceListMutex.
    std::vector<ONVIF_DEVICE_EX> probedDevices;
    SYS_MUTEX deviceListMutex = nullptr;

    // Copies a record that owns nothing into a free slot and appends its model row
    // (user-interface thread). Null when the pool is full or the record owns lists
    // or snapshot bytes (refused with an ERROR line).
    ONVIF_DEVICE_EX* addDevice(const ONVIF_DEVICE_EX* device);
    // Appends a copy to probedDevices (any thread).
    void pushBackDevice(const ONVIF_DEVICE_EX& device);
    // Takes the whole intake queue under deviceListMutex.
    std::vector<ONVIF_DEVICE_EX> takeProbedDevices();
    void lockDeviceList() { sys_os_mutex_enter(deviceListMutex); }
    void unlockDeviceList() { sys_os_mutex_leave(deviceListMutex); }

    ONVIF_DEVICE_EX* findDevice(const QString& host, int port);
    ONVIF_DEVICE_EX* findDevice(const ONVIF_DEVICE_EX* candidate);
    ONVIF_DEVICE_EX* findP2PDeviceByUuid(const char* uuid);
    ONVIF_DEVICE_EX* findLanDeviceByEndpointReference(const QString& endpointReference);

    // Takes the record out of the store and releases it; the caller removes its
    // model row first (a row left pointing at it is removed here). The slot returns
    // to the free list last.
    void removeDevice(ONVIF_DEVICE_EX* device);
    // Stops the record's workers, forgets its maps, ends its subscription and frees
    // its lists and snapshot bytes. The record itself stays where it is.
    void freeDevice(ONVIF_DEVICE_EX* device);
    // Removes every LAN device and every remote device whose agent is gone.
    void clearDevices();

    ONVIF_DEVICE_EX* getDeviceByIndex(int index);
    int getDeviceNums();
    int getDeviceIndex(ONVIF_DEVICE_EX* device);
    int getDeviceIndex(ONVIF_DEVICE* device);
    ONVIF_DEVICE_EX* getDeviceByUIIndex(int row);
    void lockDevicesUsedList();
    void unlockDevicesUsedList();

    // The record in slot index when it is still the one that carried serial: a
    // queued result for a device that was removed (its slot maybe reused) finds null.
    ONVIF_DEVICE_EX* deviceForSerial(int index, uint64_t serial);

    void setWorkerStopHook(WorkerStopHook hook);

    LanAddresses lanAddresses(const ONVIF_DEVICE_EX* device);
    bool rememberLanAddress(const ONVIF_DEVICE_EX* device, const onvif_XAddr& address);
    bool setLanLiveFamily(const ONVIF_DEVICE_EX* device, int family);
    void clearLanAddresses(const ONVIF_DEVICE_EX* device);
    static QString lanLiveUrl(const QString& url, const LanAddresses& addresses);
    static QString displayLanAddress(const onvif_XAddr& address);

    void setLiveRoutes(const ONVIF_DEVICE_EX* device, const QHash<QString, QStringList>& byStreamUrl,
        const QHash<QString, QStringList>& byProfileToken);
    QStringList getLiveRoutes(const QString& host, int port, const QString& streamUrl, const QString& profileToken,
        const QString& endpointReference);
    bool beginOnvifHostnameLookup(const ONVIF_DEVICE_EX* device);
    void setOnvifHostname(const ONVIF_DEVICE_EX* device, const QString& name);
    QString onvifHostname(const ONVIF_DEVICE_EX* device);

    // Brings the remote devices in line with the agents' merged list. Any thread:
    // the list is read on the calling thread; the store and the model are changed
    // on the store's thread (queued when called from another one, never waited for).
    void syncP2PDevices();
    // Remote devices listed at the last sync take their sessions' state: reachable
    // while connected (user-interface thread; the 1 s state refresh runs it).
    void followP2PSessions();

private:
    void refreshStateColumn();
    void applyP2PDevices(const std::vector<p2p_device_info>& entries);
    // Unlinks every record for which drop is true under the used-list mutex and
    // returns them, for release outside the lock.
    std::vector<ONVIF_DEVICE_EX*> unlinkDevices(const std::function<bool(ONVIF_DEVICE_EX*)>& drop);
    void releaseSlot(ONVIF_DEVICE_EX* device);

    PPSN_CTX* freeList = nullptr;
    PPSN_CTX* usedList = nullptr;
    QMutex routesMutex;
    QHash<const ONVIF_DEVICE_EX*, LiveRoutes> liveRouteMap;
    QMutex hostnameMutex;
    QHash<const ONVIF_DEVICE_EX*, QString> hostnameMap;
    QMutex lanMutex;
    QHash<const ONVIF_DEVICE_EX*, LanAddresses> lanAddressMap;

    QMutex hookMutex;
    WorkerStopHook workerStopHook;
    std::atomic<uint64_t> nextSerial {1};
    QTimer* stateTimer = nullptr;
};

// The global store, created by start-up before the main window.
extern DeviceData* g_pDevData;

// A remote record whose uuid has a registered agent session.
bool isP2PCameraAlive(const ONVIF_DEVICE_EX* device);
// An agent session for uuid with an open control channel.
bool p2p_peer_alive_for_uuid(const char* uuid);
// Points the remote record's stream address at the stream it had, or the entry's
// sub, main or first advertised address.
void setAdvertisedP2PStream(ONVIF_DEVICE_EX* device, const p2p_device_info& info);
