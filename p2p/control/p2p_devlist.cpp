// The agent's device list: reading "devlist", keeping it per session, handing it
// to the registry, and asking for it again every 10 s.
#include "p2p/control/p2p_devlist.h"

// The session's header first: Qt's "emit" keyword would rename its emit().
#include "p2p/session/p2p_rtc_peer.h"

#include "app/p2p_advertised.h"
#include "base/sys_log.h"
#include "p2p/registry/p2p_registry.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <atomic>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

using json = nlohmann::json;

constexpr int kDeviceListEveryMs = 10000;
constexpr size_t kMaxProfileUriBytes = 255;
constexpr size_t kMaxTokenBytes = 99;
constexpr int kMaxProfileNameUnits = 80;
constexpr const char* kGetDevList = "{\"type\":\"getDevList\"}";

std::atomic<void (*)()> g_listener{nullptr};

// The longest prefix of text of at most max bytes that ends on a UTF-8 character.
size_t utf8Cut(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text.size();
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

template <size_t N>
void copyField(char (&field)[N], const std::string& text)
{
    const size_t n = utf8Cut(text, N - 1);
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

// A string key, with its default when absent; throws on another type.
std::string stringKey(const json& item, const char* key, const char* fallback = "")
{
    if (!item.is_object())
        throw json::type_error::create(302, "not an object", nullptr);
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return fallback;
    return it->get<std::string>();
}

// A number key (booleans read as 1 and 0 where allowed), bounded to int32.
int32_t numberKey(const json& item, const char* key, int32_t fallback, bool booleans)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return fallback;
    if (booleans && it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (!it->is_number())
        throw json::type_error::create(302, std::string("'") + key + "' is not a number", nullptr);
    const double value = it->get<double>();
    if (!std::isfinite(value))
        return fallback;
    if (value > 2147483647.0)
        return 2147483647;
    if (value < -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool usableProfileUri(const std::string& uri)
{
    return uri.size() <= kMaxProfileUriBytes && uri.find('\0') == std::string::npos && uri.size() >= 13
        && strncasecmp(uri.c_str(), "rtsp://p2p://", 13) == 0;
}

void readProfiles(const json& profiles, p2p_device_info& record, std::vector<P2PPeerLink::AdvertisedProfile>& list)
{
    for (const json& element : profiles) {
        if (list.size() >= kP2PMaxProfilesPerDevice)
            break;
        if (!element.is_object())
            continue;
        const auto uriIt = element.find("uri");
        if (uriIt == element.end() || !uriIt->is_string())
            continue;
        const std::string uri = uriIt->get<std::string>();
        const auto nameIt = element.find("name");
        const std::string name = nameIt != element.end() && nameIt->is_string() ? nameIt->get<std::string>() : "";
        rememberP2PAdvertisedStream(record, QString::fromUtf8(uri.data(), static_cast<qsizetype>(uri.size())),
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        if (!usableProfileUri(uri))
            continue;
        const auto tokenIt = element.find("token");
        std::string token;
        if (tokenIt != element.end() && tokenIt->is_string()) {
            token = tokenIt->get<std::string>();
            if (token.size() > kMaxTokenBytes || token.find('\0') != std::string::npos)
                token.clear();
        }
        QString shortName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        if (shortName.size() > kMaxProfileNameUnits) {
            int keep = kMaxProfileNameUnits;
            // Never half a surrogate pair.
            if (shortName.at(keep - 1).isHighSurrogate())
                --keep;
            shortName.truncate(keep);
        }
        const QByteArray nameUtf8 = shortName.toUtf8();
        list.push_back({uri, std::string(nameUtf8.constData(), static_cast<size_t>(nameUtf8.size())), token});
    }
}

} // namespace

std::string p2pNormalisedXaddr(const std::string& xaddr)
{
    if (xaddr.rfind("http://", 0) == 0)
        return "p2p://" + xaddr.substr(7);
    if (xaddr.rfind("https://", 0) == 0)
        return "p2p://" + xaddr.substr(8);
    if (xaddr.rfind("p2p://", 0) == 0)
        return xaddr;
    return "p2p://" + xaddr;
}

bool p2pReadDeviceList(const std::string& text, P2PDeviceList* out)
{
    if (out == nullptr)
        return false;
    P2PDeviceList list;
    try {
        const json message = json::parse(text);
        const auto items = message.find("items");
        if (items == message.end() || !items->is_array()) {
            log_ios_print(LL_ERROR, "[P2P-CLIENT][DEVLIST] 'items' missing or invalid.\r\n");
            return false;
        }
        for (const json& item : *items) {
            if (!item.is_object())
                throw json::type_error::create(302, "an item is not an object", nullptr);
            p2p_device_info record;
            memset(&record, 0, sizeof(record));
            const std::string uuid = stringKey(item, "uuid");
            if (uuid.empty()) {
                log_ios_print(LL_ERROR, "[P2P-CLIENT][DEVLIST] Device skipped (missing UUID).\r\n");
                continue;
            }
            copyField(record.uuid, uuid);
            copyField(record.ip, stringKey(item, "ip"));
            record.port = numberKey(item, "port", 0, false);
            copyField(record.name, stringKey(item, "name", "Unknown"));
            copyField(record.model, stringKey(item, "model"));
            copyField(record.mac, stringKey(item, "mac"));
            copyField(record.firmware, stringKey(item, "firmware"));
            copyField(record.manufacturer, stringKey(item, "manufacturer"));
            record.online = numberKey(item, "online", 1, true);
            record.listed = 1;
            // No built-in account: a camera listed without one asks for a login.
            const auto auth = item.find("auth");
            if (auth != item.end() && auth->is_object()) {
                copyField(record.user, stringKey(*auth, "user"));
                copyField(record.pass, stringKey(*auth, "pass"));
            }
            const auto profiles = item.find("profiles");
            if (profiles != item.end() && profiles->is_array())
                readProfiles(*profiles, record, list.profiles[uuid]);
            copyField(record.xaddr, p2pNormalisedXaddr(stringKey(item, "xaddr")));
            list.devices.push_back(record);
        }
    } catch (const json::exception& e) {
        log_ios_print(LL_ERROR, "[P2P-CLIENT][DEVLIST] Dropped: %.200s\r\n", e.what());
        return false;
    }
    *out = std::move(list);
    return true;
}

void p2p_set_device_list_listener(void (*listener)())
{
    g_listener.store(listener);
}

void P2PRtcPeer::onDeviceListMessage(const std::string& text)
{
    deviceListArrivedSinceOpen_.store(true);
    P2PDeviceList list;
    if (!p2pReadDeviceList(text, &list)) {
        deviceListsRefused_.fetch_add(1);
        return;
    }
    takeDeviceList(std::move(list));
}

void P2PRtcPeer::takeDeviceList(P2PDeviceList&& list)
{
    const size_t count = list.devices.size();
    {
        std::lock_guard<std::mutex> lock(deviceListMutex_);
        deviceList_ = std::move(list.devices);
        advertised_ = std::move(list.profiles);
    }
    publishDeviceListToC();
    deviceListsTaken_.fetch_add(1);
    if (count > 0)
        deviceListWake_.notify_all();
    log_ios_print(LL_DEBUG, "[P2P-CLIENT][DEVLIST] Final device count: %zu\r\n", count);
    if (void (*listener)() = g_listener.load())
        listener();
}

std::vector<p2p_device_info> P2PRtcPeer::deviceList() const
{
    std::lock_guard<std::mutex> lock(deviceListMutex_);
    return deviceList_;
}

std::vector<P2PPeerLink::AdvertisedProfile> P2PRtcPeer::advertisedProfiles(const std::string& cameraUuid) const
{
    std::lock_guard<std::mutex> lock(deviceListMutex_);
    const auto it = advertised_.find(cameraUuid);
    return it == advertised_.end() ? std::vector<AdvertisedProfile>() : it->second;
}

void P2PRtcPeer::publishDeviceListToC()
{
    const std::vector<p2p_device_info> copy = deviceList();
    // A stopped session's list stays out of the registry, however late it came.
    std::lock_guard<std::mutex> lock(publishMutex_);
    if (!running_.load())
        return;
    p2p__merge_device_list_from_peer(this, copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()));
}

void P2PRtcPeer::unregisterAllDevices()
{
    p2p_unregister_peer(this);
}

void P2PRtcPeer::withdrawDevices()
{
    if (!p2p_any_other_peer_ready(this))
        p2p__set_ready(0);
    {
        std::lock_guard<std::mutex> lock(deviceListMutex_);
        deviceList_.clear();
        advertised_.clear();
    }
    publishDeviceListToC();
}

void P2PRtcPeer::startControlWorkers(const std::shared_ptr<RtcChannel>& channel)
{
    p2p__set_ready(1);
    if (running_.load() && getCtlChannel() == channel && channel->isOpen())
        channel->sendText(kGetDevList);
    std::weak_ptr<P2PRtcPeer> weakSelf = weak_from_this();
    std::weak_ptr<RtcChannel> weakChannel = channel;
    launchBackgroundWorker([weakSelf, weakChannel] {
        if (auto self = weakSelf.lock())
            self->deviceListLoop(weakChannel);
    });
    launchBackgroundWorker([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->warmUpLoop();
            self->warmUpsFinished_.fetch_add(1);
        }
    });
}

void P2PRtcPeer::deviceListLoop(const std::weak_ptr<RtcChannel>& weakChannel)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(workerWaitMutex_);
            clock_->waitFor(lock, workerWake_, kDeviceListEveryMs, [this] { return !running_.load(); });
        }
        if (!running_.load())
            return;
        std::shared_ptr<RtcChannel> channel = weakChannel.lock();
        if (!channel || !channel->isOpen())
            return;
        channel->sendText(kGetDevList);
    }
}
