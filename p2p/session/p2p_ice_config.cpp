// Settings to ICE configuration.
#include "p2p/session/p2p_ice_config.h"

#include "app/app_settings.h"
#include "app/secret_store.h"
#include "base/sys_log.h"

#include <arpa/inet.h>
#include <cctype>

namespace {

// Turns the operator's server entries into a session's ICE configuration. The settings are read
// first, then the STUN entries and the TURN entry go through p2pIceHostPort(), which returns the
// text itself or an empty string as the sign of a bad entry. A bad entry is reported and skipped,
// so one typing mistake does not cost the other servers.
bool validPort(const std::string& text)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // At most five digits get here, so stoi cannot throw; 0 and 65536 fail the range check, while
    // 00080 counts as 80.
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

bool validHostName(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values, which would be
        // undefined.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

void reject(const char* what, const std::string& entry, std::vector<std::string>* rejected)
{
    // The entry is the operator's own text; it holds no secret.
    log_ios_print(LL_WARN, "[P2P] %s server \"%.64s\" is no host:port; left out\r\n", what, entry.c_str());
    if (rejected)
        rejected->push_back(entry);
}

} // namespace

std::string p2pIceHostPort(const std::string& text)
{
    if (text.empty() || text.size() > 300)
        return std::string();
    if (text.front() == '[') {
        // In "[::1]:3478" the bracket closes at 4 and the colon is at 5, so the host is the three
        // characters from 1 and the port starts at 6.
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::string();
        const std::string host = text.substr(1, close - 1);
        in6_addr address;
        if (inet_pton(AF_INET6, host.c_str(), &address) != 1 || !validPort(text.substr(close + 2)))
            return std::string();
        return text;
    }
    const size_t colon = text.rfind(':');
    // The first and last colon must be the same one: "::1:3478" without brackets is refused, since
    // its port cannot be told from the address.
    if (colon == std::string::npos || text.find(':') != colon)
        return std::string();
    const std::string host = text.substr(0, colon);
    if (!validHostName(host) || !validPort(text.substr(colon + 1)))
        return std::string();
    return text;
}

P2PIceSettings p2pIceSettingsFromApp()
{
    P2PIceSettings settings;
    for (const QString& server : getP2PStunServers())
        settings.stunServers.push_back(server.toStdString());
    settings.turnServer = getP2PTurnServer().toStdString();
    settings.turnUser = getP2PTurnUser().toStdString();
    if (!settings.turnServer.empty()) {
        QString password;
        // The vault is asked only when a TURN server is set; any result but Found leaves the
        // password empty without dropping the server.
        if (PasswordVault::read(p2pTurnPasswordKey(), &password) == SecretStore::Result::Found)
            settings.turnPassword = password.toStdString();
    }
    settings.loopbackOnly = getP2PLoopbackOnly();
    settings.preferIpv4 = getP2PPreferIpv4();
    return settings;
}

RtcPeerConfig p2pIceConfiguration(const P2PIceSettings& settings, std::vector<std::string>* rejected)
{
    RtcPeerConfig config;
    for (const std::string& entry : settings.stunServers) {
        const std::string hostPort = p2pIceHostPort(entry);
        if (hostPort.empty()) {
            reject("STUN", entry, rejected);
            continue;
        }
        config.ice_servers.push_back(RtcIceServer{"stun:" + hostPort, std::string(), std::string()});
    }
    if (!settings.turnServer.empty()) {
        const std::string hostPort = p2pIceHostPort(settings.turnServer);
        if (hostPort.empty())
            reject("TURN", settings.turnServer, rejected);
        else
            config.ice_servers.push_back(RtcIceServer{"turn:" + hostPort, settings.turnUser, settings.turnPassword});
    }
    config.loopback_only = settings.loopbackOnly;
    config.prefer_ipv4 = settings.preferIpv4;
    return config;
}

P2PSessionConfig p2pSessionConfigFromApp()
{
    P2PSessionConfig config;
    config.signalServer = getP2PSignalServer().toStdString();
    // No list is passed, so a rejected entry shows up only in the log.
    config.ice = p2pIceConfiguration(p2pIceSettingsFromApp());
    return config;
}
