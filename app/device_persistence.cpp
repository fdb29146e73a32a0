// Saving and loading the device list and the layout.
#include "app/device_persistence.h"

#include "app/app_settings.h"
#include "app/saved_device_list_check.h"
#include "app/secret_store.h"
#include "app/text_field.h"
#include "base/sys_log.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kDevicesArray = "devices";
constexpr const char* kEventActionArray = "eventAction";
constexpr const char* kRowsKey = "layout_Rows";
constexpr const char* kColsKey = "layout_Cols";
constexpr const char* kZonesArray = "zones";
// Longest lists read back; a larger stored size is a damaged file, read no further.
constexpr int kMaxSavedDevices = 1000;
constexpr int kMaxSavedZones = 1024;
// Vault keys of the secrets this installation stored, to drop those of entries
// that left the lists.
constexpr const char* kDeviceSecretKeys = "secretStore/deviceKeys";
constexpr const char* kZoneSecretKeys = "secretStore/zoneKeys";

int boundedArraySize(int size, int limit, const char* array)
{
    if (size <= limit)
        return size;
    log_ios_print(LL_WARN, "[SETTINGS] \"%s\" claims %d elements; only the first %d are read\n", array, size, limit);
    return limit;
}

QString zoneSecretKey(const LayoutZone& zone)
{
    const QString identity = zone.ip.isEmpty() ? zone.url
                                               : normalizedCameraHost(zone.ip) + QLatin1Char(':') +
            QString::number(zone.port);
    return QStringLiteral("zone/%1/%2").arg(identity, zone.acct);
}

// What the file keeps of a secret: empty when the vault holds it, else the
// secret itself. With store the vault is asked to take a secret it does not hold
// yet; without, only what it is known to hold already is left out of the file.
QString passForFile(const QString& key, const QString& secret, bool store)
{
    if (secret.isEmpty() || PasswordVault::holds(key, secret))
        return QString();
    return store && PasswordVault::store(key, secret) ? QString() : secret;
}

// The password of a saved entry: a plain one from the file (moved into the vault
// when it answers; *moved tells), else the vault's.
QString passFromFile(const QString& key, const QString& plain, bool* moved)
{
    *moved = false;
    if (!plain.isEmpty()) {
        *moved = PasswordVault::store(key, plain);
        return plain;
    }
    QString secret;
    return PasswordVault::read(key, &secret) == SecretStore::Result::Found ? secret : QString();
}

QString secretKeyOf(const QString& endpoint, const QString& host, int port, const QString& user)
{
    const QString identity =
        endpoint.isEmpty() ? normalizedCameraHost(host) + QLatin1Char(':') + QString::number(port) : endpoint;
    return QStringLiteral("device/%1/%2").arg(identity, user);
}

// Saved entries the store had no room for, as the file held them: written back
// after the listed devices so that no save drops them. Tied to the settings file
// they came from.
struct HeldBackDevices {
    QString settingsFile;
    QList<QVariantMap> entries;
    QStringList secretKeys;
};

HeldBackDevices& heldBack()
{
    static HeldBackDevices held;
    return held;
}

// The well-formed entries of the saved array, by their index in the file, in order.
QList<int> wellFormedEntries(QSettings& settings)
{
    QList<int> indexes;
    settings.beginGroup(QLatin1String(kDevicesArray));
    for (const QString& group : settings.childGroups()) {
        bool ok = false;
        const int index = group.toInt(&ok);
        if (!ok || index < 1)
            continue;
        settings.beginGroup(group);
        if (savedDeviceEntryWellFormed(settings.value(QStringLiteral("ip")).toString(),
                settings.value(QStringLiteral("port")).toInt(), settings.value(QStringLiteral("is_p2p"), 0).toInt() != 0))
            indexes.append(index);
        settings.endGroup();
    }
    settings.endGroup();
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// Reads the entry in the current group into a zero-filled record; the password
// is left to the caller.
void readDeviceEntry(QSettings& settings, ONVIF_DEVICE_EX& device)
{
    memset(&device, 0, sizeof(device));
    ONVIF_DEVICE& onvif = device.onvif_device;
    copyTextField(onvif.binfo.XAddr.host, settings.value(QStringLiteral("ip")).toString());
    onvif.binfo.XAddr.port = settings.value(QStringLiteral("port")).toInt();
    onvif.binfo.deviceType = settings.value(QStringLiteral("type")).toInt();
    copyTextField(onvif.username, settings.value(QStringLiteral("user")).toString());
    device.flag = settings.value(QStringLiteral("flag")).toInt();
    onvif.binfo.XAddr.https = settings.value(QStringLiteral("https")).toInt();
    onvif.wsSecurity = static_cast<uint8_t>(settings.value(QStringLiteral("authmethod")).toInt());
    device.is_p2p = static_cast<uint32_t>(settings.value(QStringLiteral("is_p2p"), 0).toInt());
    const QString uuid = settings.value(QStringLiteral("uuid")).toString();
    if (!uuid.isEmpty())
        copyTextField(onvif.binfo.EndpointReference, uuid);
    const QString rtsp = settings.value(QStringLiteral("rtsp")).toString();
    if (!rtsp.isEmpty())
        copyTextField(device.rtsp, rtsp);
    const QString fullXaddr = settings.value(QStringLiteral("full_xaddr")).toString();
    if (!fullXaddr.isEmpty())
        copyTextField(device.full_xaddr, fullXaddr);

    const int rules = settings.beginReadArray(QLatin1String(kEventActionArray));
    for (int j = 0; j < rules && j < DEVICE_EVENT_ACTION_MAX; j++) {
        settings.setArrayIndex(j);
        EventAction& rule = device.event_actions[j];
        rule.used = 1;
        rule.eventType = settings.value(QStringLiteral("eventType")).toInt();
        rule.actionType = settings.value(QStringLiteral("actionType")).toInt();
        copyTextField(rule.name, settings.value(QStringLiteral("name")).toString());
        copyTextField(rule.data, settings.value(QStringLiteral("data")).toString());
        copyTextField(rule.device, settings.value(QStringLiteral("device")).toString());
        rule.port = settings.value(QStringLiteral("port")).toInt();
    }
    settings.endArray();
}

// Every key of the entry in the current group, to be written back unchanged.
QVariantMap rawEntry(QSettings& settings)
{
    QVariantMap entry;
    for (const QString& key : settings.allKeys())
        entry.insert(key, settings.value(key));
    return entry;
}

// Removes from the vault the keys of the last save that are not in current, and
// remembers current.
void forgetStaleSecrets(QSettings& settings, const char* listKey, const QStringList& current)
{
    const QStringList previous = settings.value(QLatin1String(listKey)).toStringList();
    QStringList kept;
    for (const QString& key : previous) {
        if (!current.contains(key) && !PasswordVault::remove(key))
            kept.append(key); // the vault did not answer: try again next time
    }
    for (const QString& key : current) {
        if (!kept.contains(key))
            kept.append(key);
    }
    if (kept.isEmpty())
        settings.remove(QLatin1String(listKey));
    else
        settings.setValue(QLatin1String(listKey), kept);
}

// Clears the "pass" of the given elements of an array after their secret moved.
void clearMovedPasswords(QSettings& settings, const char* array, int size, const QList<int>& indexes)
{
    if (indexes.isEmpty())
        return;
    settings.beginWriteArray(QLatin1String(array), size);
    for (int index : indexes) {
        settings.setArrayIndex(index);
        settings.setValue(QStringLiteral("pass"), QString());
    }
    settings.endArray();
}

} // namespace

QString deviceSecretKey(const ONVIF_DEVICE_EX& device)
{
    const DEVICE_BINFO& binfo = device.onvif_device.binfo;
    return secretKeyOf(textField(binfo.EndpointReference), textField(binfo.XAddr.host), binfo.XAddr.port,
        textField(device.onvif_device.username));
}

SavedDeviceListLoad loadSavedDevices(QList<ONVIF_DEVICE_EX>& devices, int room)
{
    // Before anything here writes the file.
    const SavedDeviceListCheck check = checkSavedDeviceList();
    SavedDeviceListLoad load;
    load.damaged = check.damaged;
    load.keptCopy = check.keptCopy;
    load.unreadEntries = check.unreadEntries;

    QSettings settings;
    HeldBackDevices& held = heldBack();
    held = HeldBackDevices();
    held.settingsFile = settings.fileName();
    const QList<int> entries = wellFormedEntries(settings);
    QList<int> moved;
    int loaded = 0;
    for (int index : entries) {
        settings.beginGroup(QStringLiteral("%1/%2").arg(QLatin1String(kDevicesArray)).arg(index));
        if (loaded >= room) {
            // No room in the store: kept as the file holds it, its secret untouched.
            held.entries.append(rawEntry(settings));
            held.secretKeys.append(secretKeyOf(settings.value(QStringLiteral("uuid")).toString(),
                settings.value(QStringLiteral("ip")).toString(), settings.value(QStringLiteral("port")).toInt(),
                settings.value(QStringLiteral("user")).toString()));
            settings.endGroup();
            continue;
        }
        ONVIF_DEVICE_EX device;
        readDeviceEntry(settings, device);
        bool passMoved = false;
        const QString pass =
            passFromFile(deviceSecretKey(device), settings.value(QStringLiteral("pass")).toString(), &passMoved);
        copyTextField(device.onvif_device.password, pass);
        if (passMoved)
            moved.append(index);
        settings.endGroup();
        devices.append(device);
        loaded++;
    }
    load.notLoaded = static_cast<int>(held.entries.size());
    if (load.notLoaded > 0)
        log_ios_print(LL_WARN, "[SETTINGS] %d saved devices are not loaded: no room for them; they stay in the file\n",
            load.notLoaded);
    // Moved passwords leave the file; an entry whose secret moved is sound, so
    // this write drops nothing the check has not kept.
    for (int index : moved)
        settings.setValue(QStringLiteral("%1/%2/pass").arg(QLatin1String(kDevicesArray)).arg(index), QString());
    if (!moved.isEmpty()) {
        settings.sync();
        restrictSettingsFile();
    }
    return load;
}

void getDevices(QList<ONVIF_DEVICE_EX>& devices)
{
    loadSavedDevices(devices, kMaxSavedDevices);
}

void saveDevices(QList<ONVIF_DEVICE_EX>& devices, DeviceSecrets secrets)
{
    const bool storeSecrets = secrets == DeviceSecrets::Store;
    {
        QSettings settings;
        const HeldBackDevices& held = heldBack();
        const bool withHeldBack = held.settingsFile == settings.fileName();
        // Drop the whole old array first, so that no element of a longer earlier
        // list (with its password) stays behind.
        settings.remove(QLatin1String(kDevicesArray));
        QStringList secretKeys;
        const int heldCount = withHeldBack ? static_cast<int>(held.entries.size()) : 0;
        settings.beginWriteArray(QLatin1String(kDevicesArray), static_cast<int>(devices.size()) + heldCount);
        for (int i = 0; i < devices.size(); i++) {
            const ONVIF_DEVICE_EX& device = devices.at(i);
            const ONVIF_DEVICE& onvif = device.onvif_device;
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("ip"), textField(onvif.binfo.XAddr.host));
            settings.setValue(QStringLiteral("port"), onvif.binfo.XAddr.port);
            settings.setValue(QStringLiteral("type"), onvif.binfo.deviceType);
            settings.setValue(QStringLiteral("user"), textField(onvif.username));
            const QString key = deviceSecretKey(device);
            const QString password = textField(onvif.password);
            if (!password.isEmpty())
                secretKeys.append(key);
            settings.setValue(QStringLiteral("pass"), passForFile(key, password, storeSecrets));
            settings.setValue(QStringLiteral("flag"), device.flag);
            settings.setValue(QStringLiteral("https"), onvif.binfo.XAddr.https);
            settings.setValue(QStringLiteral("authmethod"), static_cast<int>(static_cast<int8_t>(onvif.wsSecurity)));
            settings.setValue(QStringLiteral("is_p2p"), device.is_p2p != 0 ? 1 : 0);
            settings.setValue(QStringLiteral("uuid"), textField(onvif.binfo.EndpointReference));
            settings.setValue(QStringLiteral("rtsp"), textField(device.rtsp));
            settings.setValue(QStringLiteral("full_xaddr"), textField(device.full_xaddr));
            settings.beginWriteArray(QLatin1String(kEventActionArray));
            for (int j = 0; j < DEVICE_EVENT_ACTION_MAX; j++) {
                const EventAction& rule = device.event_actions[j];
                if (rule.used == 0)
                    continue;
                settings.setArrayIndex(j);
                settings.setValue(QStringLiteral("eventType"), rule.eventType);
                settings.setValue(QStringLiteral("actionType"), rule.actionType);
                settings.setValue(QStringLiteral("name"), textField(rule.name));
                settings.setValue(QStringLiteral("data"), textField(rule.data));
                settings.setValue(QStringLiteral("device"), textField(rule.device));
                settings.setValue(QStringLiteral("port"), rule.port);
            }
            settings.endArray();
        }
        if (withHeldBack) {
            for (int i = 0; i < heldCount; i++) {
                settings.setArrayIndex(static_cast<int>(devices.size()) + i);
                const QVariantMap& entry = held.entries.at(i);
                for (auto key = entry.constBegin(); key != entry.constEnd(); ++key)
                    settings.setValue(key.key(), key.value());
            }
            secretKeys.append(held.secretKeys);
        }
        settings.endArray();
        // Forgetting a secret asks the vault: not on the way out.
        if (storeSecrets)
            forgetStaleSecrets(settings, kDeviceSecretKeys, secretKeys);
    }
    // QSettings writes the file through a temporary one that replaces it whole.
    restrictSettingsFile();
}

void getLayout(Layout& layout)
{
    QSettings settings;
    layout.rows = settings.value(QLatin1String(kRowsKey), 0).toInt();
    layout.cols = settings.value(QLatin1String(kColsKey), 0).toInt();
    QList<int> moved;
    const int count = boundedArraySize(settings.beginReadArray(QLatin1String(kZonesArray)), kMaxSavedZones,
        kZonesArray);
    for (int i = 0; i < count; i++) {
        settings.setArrayIndex(i);
        LayoutZone zone;
        zone.left = settings.value(QStringLiteral("left")).toInt();
        zone.right = settings.value(QStringLiteral("right")).toInt();
        zone.top = settings.value(QStringLiteral("top")).toInt();
        zone.bottom = settings.value(QStringLiteral("bottom")).toInt();
        zone.url = settings.value(QStringLiteral("url")).toString();
        zone.acct = settings.value(QStringLiteral("acct")).toString();
        zone.ip = settings.value(QStringLiteral("ip")).toString();
        zone.port = settings.value(QStringLiteral("port")).toInt();
        bool passMoved = false;
        zone.pass = passFromFile(zoneSecretKey(zone), settings.value(QStringLiteral("pass")).toString(), &passMoved);
        if (passMoved)
            moved.append(i);
        layout.zones.append(zone);
    }
    settings.endArray();
    clearMovedPasswords(settings, kZonesArray, count, moved);
    if (!moved.isEmpty()) {
        settings.sync();
        restrictSettingsFile();
    }
}

void saveLayout(Layout& layout)
{
    {
        QSettings settings;
        settings.setValue(QLatin1String(kRowsKey), layout.rows);
        settings.setValue(QLatin1String(kColsKey), layout.cols);
        settings.remove(QLatin1String(kZonesArray));
        QStringList secretKeys;
        settings.beginWriteArray(QLatin1String(kZonesArray), static_cast<int>(layout.zones.size()));
        for (int i = 0; i < layout.zones.size(); i++) {
            const LayoutZone& zone = layout.zones.at(i);
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("left"), zone.left);
            settings.setValue(QStringLiteral("right"), zone.right);
            settings.setValue(QStringLiteral("top"), zone.top);
            settings.setValue(QStringLiteral("bottom"), zone.bottom);
            settings.setValue(QStringLiteral("url"), zone.url);
            settings.setValue(QStringLiteral("acct"), zone.acct);
            const QString key = zoneSecretKey(zone);
            if (!zone.pass.isEmpty())
                secretKeys.append(key);
            settings.setValue(QStringLiteral("pass"), passForFile(key, zone.pass, true));
            settings.setValue(QStringLiteral("ip"), zone.ip);
            settings.setValue(QStringLiteral("port"), zone.port);
        }
        settings.endArray();
        forgetStaleSecrets(settings, kZoneSecretKeys, secretKeys);
    }
    restrictSettingsFile();
}

QString eventTypeToString(int type)
{
    switch (type) {
    case 0:
        return QObject::tr("All events");
    case 1:
        return QObject::tr("Motion detect");
    default:
        return QString();
    }
}

QString actionTypeToString(int type)
{
    switch (type) {
    case 0:
        return QObject::tr("Goto preset");
    case 1:
        return QObject::tr("Call external program");
    default:
        return QString();
    }
}

QString getTempFile(const QString& prefix, const QString& suffix)
{
    return getTempFile(prefix, suffix, QDateTime::currentDateTime());
}

QString getTempFile(const QString& prefix, const QString& suffix, const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    const QString stamp = QString::asprintf("%04d%02d%02d_%02d%02d%02d%03d", date.year(), date.month(), date.day(),
        time.hour(), time.minute(), time.second(), time.msec());
    return prefix + QLatin1Char('_') + stamp + suffix;
}
