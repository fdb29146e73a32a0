// The application's flat settings: one getter and one saver per key, each opening
// the settings store afresh (organisation and application names set by start-up),
// so a value saved anywhere is seen by the next getter on any thread. Also the live
// transport mode and the helpers that normalise stream addresses and camera hosts.
#pragma once

#include <QString>
#include <QStringList>

// Live transport choice, stored as its int value.
enum LiveTransportMode : int {
    LiveTransportAutomatic = 0,      // prefer RTSPS and an HTTPS tunnel when offered
    LiveTransportRtsp = 1,           // direct RTSP without TLS
    LiveTransportRtspsOnly = 2,      // direct RTSP over TLS, no tunnel
    LiveTransportHttpsTunnelOnly = 3, // RTSP over HTTPS
    LiveTransportHttpTunnel = 4,     // RTSP over HTTP without TLS
};

// Every numeric key has a range. A stored value outside it, or one that is not a
// number, reads as the key's default, and the first such read of that value writes
// one WARN line naming the key (a hand-edited file or another version's must not
// start a 0 ms timer or a negative count). An absent key reads as the default
// without a line. Savers store what they are given.

// Flags: stored as int, 0 or 1, read into a signed 8-bit value.
// X(getter, saver, key, default)
#define VX_FLAG_SETTINGS(X)                                                                        \
    X(getDiscoveryDeviceFlag, saveDiscoveryDeviceFlag, "saveDiscoveryDevice", 1)                   \
    X(getEnableLogFlag, saveEnableLogFlag, "enableLog", 1)                                         \
    X(getSubscribeEventFlag, saveSubscribeEventFlag, "subscribeEvent", 0)                          \
    X(getAutoStartPoll, saveAutoStartPoll, "autoStartPoll", 0)                                     \
    X(getPopupVideoWindowFlag, savePopupVideoWindowFlag, "popupVideoWindow", 0)                    \
    X(getMedia2Flag, saveMedia2Flag, "media2", 1)                                                  \
    X(getRtpMulticast, saveRtpMulticast, "rtpMulticast", 0)                                        \
    X(getRtpOverUdp, saveRtpOverUdp, "rtpOverUdp", 0)                                              \
    X(getRtspOverHttp, saveRtspOverHttp, "rtspOverHttp", 0)

// Integers with their inclusive range: the settings dialogs' limits, the log levels,
// the tour's largest layout, the decoder choices (-1 off .. 5).
// X(getter, saver, key, default, minimum, maximum)
#define VX_INT_SETTINGS(X)                                                                         \
    X(getProbeInterval, saveProbeInterval, "probeInterval", 30, 15, 1000)                          \
    X(getRenewInterval, saveRenewInterval, "renewInterval", 60, 60, 6000)                          \
    X(getVideoRenderMode, saveVideoRenderMode, "videoRenderMode", 0, 0, 1)                         \
    X(getNumOfPollWindows, saveNumOfPollWindows, "numOfPollWindows", 4, 1, 32)                     \
    X(getPollInterval, savePollInterval, "pollInterval", 60, 10, 10000)                            \
    X(getRtspOverHttpPort, saveRtspOverHttpPort, "rtspOverHttpPort", 80, 1, 65535)                 \
    X(getLogLevel, saveLogLevel, "logLevel", 2, 0, 5)                                              \
    X(getSysLang, saveSysLang, "sysLang", 0, 0, 2)                                                 \
    X(getRecordTime, saveRecordTime, "recordTime", 0, 0, 86399)                                    \
    X(getRecordSize, saveRecordSize, "recordSize", 0, 0, 1048576)                                  \
    X(getHWDecoding, saveHWDecoding, "HWDecoding", 0, -1, 5)                                       \
    X(getMetadataChannel, saveMetadataChannel, "metadataChannel", 0, 0, 1)

#define VX_DECLARE_FLAG_SETTING(getter, saver, key, def)                                           \
    signed char getter();                                                                          \
    void saver(signed char value);
#define VX_DECLARE_INT_SETTING(getter, saver, key, def, minimum, maximum)                          \
    int getter();                                                                                  \
    void saver(int value);
VX_FLAG_SETTINGS(VX_DECLARE_FLAG_SETTING)
VX_INT_SETTINGS(VX_DECLARE_INT_SETTING)
#undef VX_DECLARE_FLAG_SETTING
#undef VX_DECLARE_INT_SETTING

// Folder for tile snapshots / local recordings: the stored folder when it exists
// or the folder that holds it does, else the "snapshot" / "record" folder of
// applicationDataFolder. Nothing is made here: the writer makes the folder at its
// first write. The stored key is not rewritten. Never empty.
QString getSnapshotPath();
void saveSnapshotPath(const QString& path);
QString getRecordPath();
void saveRecordPath(const QString& path);

// The folder the file dialogs of one kind (a short name such as "snapshot") were
// last answered in, under "fileDialogs/<kind>"; empty when never.
QString getFileDialogFolder(const QString& kind);
void saveFileDialogFolder(const QString& kind, const QString& folder);

// Name of the talk-back microphone; empty by default.
QString getAudioDevice();
void saveAudioDevice(const QString& name);

// Require SRTP (RTSPS or an HTTPS tunnel) for direct live streams; stored as a bool.
bool getRequireVextoraSrtp();
void saveRequireVextoraSrtp(signed char required);

// The live transport, normalised on reading: the default is 4 when "rtspOverHttp"
// is set, else 0; values outside 0..4 read as 0, and so do 1 and 4 while SRTP is
// required. The saver stores the value unchanged.
LiveTransportMode getLiveTransportMode();
void saveLiveTransportMode(LiveTransportMode mode);

// Live workspace: whether tiles show the camera name and lock badges only while
// the pointer is over them (default true).
bool getInfoBadgesOnHover();
void saveInfoBadgesOnHover(bool onHover);
// The device panel's remembered width; fallback when never stored. A stored value
// that is not a number reads as 0.
int getDevicePanelWidth(int fallback);
void saveDevicePanelWidth(int width);

// Remote access. The signalling server's URL ("ws://host:8080/" or "wss://..."):
// empty by default, and then no session leaves "Idle". No outside host is contacted
// unless the operator names it here.
QString getP2PSignalServer();
void saveP2PSignalServer(const QString& url);
// STUN servers, "host:port" each ("[v6]:port" for an IPv6 address); none by default.
QStringList getP2PStunServers();
void saveP2PStunServers(const QStringList& servers);
// One TURN server over UDP, "host:port", and its user; empty by default. Its
// password lives in the password vault under p2pTurnPasswordKey().
QString getP2PTurnServer();
void saveP2PTurnServer(const QString& server);
QString getP2PTurnUser();
void saveP2PTurnUser(const QString& user);
QString p2pTurnPasswordKey();
// ICE on loopback addresses only (tests and hand runs on one machine); off by default.
bool getP2PLoopbackOnly();
void saveP2PLoopbackOnly(bool loopbackOnly);
// Gather no IPv6 candidates; off by default.
bool getP2PPreferIpv4();
void saveP2PPreferIpv4(bool preferIpv4);

// "rtsps\://" (any case) loses its backslash; anything else comes back unchanged.
QString normalizeLiveStreamUrl(const QString& url);
// The bare host of a host, address or URL text, for comparisons: IPv6 in canonical
// lower-case compressed form (scope kept), without brackets, port or path.
QString normalizedCameraHost(const QString& host);
// A stream address reported by a camera reached over IPv6 (referenceAddress):
// a link-local host takes the reference's scope, an IPv4 host becomes the
// reference; anything else comes back as passed.
QString scopedIpv6StreamUrl(const QString& url, const char* referenceAddress);
