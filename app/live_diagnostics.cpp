// Camera key, incident history and playback help of the live diagnosis.
#include "app/live_diagnostics.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QVariantMap>

#include <algorithm>

namespace LiveDiagnostics {

namespace {

// Keeps a bounded, newest-first list of stream incidents, converts it to and from settings data,
// and supplies the translated texts for issues and blocked playback. Tile reports go through
// observe, which opens an incident on a problem, updates its issue while it lasts and closes it on
// recovery or stop. openByTile links a tile to its incident by id, not position, so the list may
// shift freely. load restarts the ids and empties that map, so it belongs before the first report
// of a run.
const QString kCamera = QStringLiteral("camera");
const QString kMain = QStringLiteral("main");
const QString kIssue = QStringLiteral("issue");
const QString kOutcome = QStringLiteral("outcome");
const QString kStarted = QStringLiteral("started");
const QString kEnded = QStringLiteral("ended");

// Accepts the form cameraKey produces: a SHA-256 digest has 32 bytes, hence 64 digits, and toHex
// writes them in lower case. Upper-case digits fail, so one camera cannot be filed under two
// spellings.
bool isCameraKey(const QString& text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// The range test relies on the numbering of State: 4 to 7 are problems, while connecting (1),
// waiting (2), live (3) and paused (8) fall outside. A new problem state needs a number inside the
// range or a change here.
bool isProblemState(State state)
{
    return state >= StateReconnecting && state <= StateCouldNotPlay;
}

} // namespace

QString cameraKey(const QString& channelKey)
{
    // Hashing an empty text would give a well-formed key that passes isCameraKey, and all channels
    // without a key would be filed as one camera.
    if (channelKey.isEmpty())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(channelKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString issueText(Issue issue)
{
    switch (issue) {
    case IssueNoRecentVideo: return QCoreApplication::translate("LiveDiagnostics", "No recent decoded video was received.");
    case IssueConnectFailed: return QCoreApplication::translate("LiveDiagnostics", "The connection attempt failed.");
    case IssueAuthenticationRejected:
        return QCoreApplication::translate("LiveDiagnostics", "The server rejected authentication.");
    case IssueProtectionNotNegotiated:
        return QCoreApplication::translate("LiveDiagnostics", "Required stream protection could not be negotiated.");
    case IssuePlaybackRejected: return QCoreApplication::translate("LiveDiagnostics", "The server rejected playback.");
    case IssueStreamStopped: return QCoreApplication::translate("LiveDiagnostics", "The stream stopped unexpectedly.");
    case IssueNoTransportAddress:
        return QCoreApplication::translate("LiveDiagnostics", "No stream address matches the selected transport.");
    case IssuePlayerFailed:
        return QCoreApplication::translate("LiveDiagnostics", "The player could not open or start the stream.");
    default: return QCoreApplication::translate("LiveDiagnostics", "None");
    }
}

void History::load(const QVariantList& stored)
{
    incidents.clear();
    openByTile.clear();
    // Ids start again at 1, which is why openByTile had to be emptied too: an old entry could
    // otherwise point at an unrelated loaded incident.
    lastId = 0;
    for (const QVariant& entry : stored) {
        // Counts accepted entries only, so malformed ones take no place. With the list stored
        // newest first, the oldest entries are the ones cut off.
        if (incidents.size() >= kMaxIncidents)
            break;
        const QVariantMap map = entry.toMap();
        Incident incident;
        incident.camera = map.value(kCamera).toString();
        const int issue = map.value(kIssue).toInt();
        incident.outcome = map.value(kOutcome).toInt();
        incident.started = map.value(kStarted).toLongLong();
        incident.ended = map.value(kEnded).toLongLong();
        incident.main = map.value(kMain, false).toBool();
        // Missing or unconvertible values arrive as empty text or 0 and are rejected here, except
        // a missing outcome, which reads as Ongoing. The bounds mirror the Issue and Outcome enums
        // and must grow with them.
        if (!isCameraKey(incident.camera) || issue < 1 || issue > 8 || incident.outcome < 0 || incident.outcome > 3
            || incident.started <= 0)
            continue;
        incident.issue = static_cast<Issue>(issue);
        incident.id = ++lastId;
        // No tile is linked to a loaded incident, so nothing could ever close it. Its end time
        // normally stays 0, meaning that the end is unknown.
        if (incident.outcome == Incident::Ongoing)
            incident.outcome = Incident::PreviousSessionEnded;
        if (incident.ended < incident.started)
            incident.ended = 0;
        incidents.append(incident);
    }
}

bool History::observe(quint64 tile, const QString& camera, bool main, State state, Issue issue, qint64 now)
{
    const auto open = openByTile.constFind(tile);
    if (open != openByTile.cend()) {
        const quint64 openId = open.value();
        const auto it = std::find_if(incidents.begin(), incidents.end(), [&](const Incident& i) { return i.id == openId; });
        // If the linked incident is not in the list, the report is handled as if the tile had none
        // open, and a new incident replaces the stale link.
        if (it != incidents.end()) {
            if (state == StateNone || state == StateLive || state == StatePaused) {
                // The clock may have been set back: started 5000 and now 4000 give ended 5000, so
                // a closed incident does not end before it began.
                it->ended = std::max(now, it->started);
                it->outcome = state == StateLive ? Incident::VideoRestored : Incident::MonitoringStopped;
                openByTile.remove(tile);
                return true;
            }
            // A changed issue rewrites the open incident and keeps its start time. Connecting and
            // waiting reports leave it untouched, so a series of retries stays one incident.
            if (isProblemState(state) && issue != IssueNone && issue != it->issue) {
                it->issue = issue;
                return true;
            }
            return false;
        }
    }
    if (!isProblemState(state) || issue == IssueNone || !isCameraKey(camera))
        return false;
    if (incidents.size() >= kMaxIncidents) {
        // The oldest closed incident goes; when every incident is ongoing, the oldest.
        auto victim = std::find_if(incidents.rbegin(), incidents.rend(),
            [](const Incident& i) { return i.outcome != Incident::Ongoing; });
        // Converts the reverse iterator to an index: with 200 entries, a match on the last one is
        // 200 steps from rend and gives 199, a match on the first gives 0.
        const int index = victim != incidents.rend() ? int(std::distance(victim, incidents.rend())) - 1
                                                     : int(incidents.size()) - 1;
        const quint64 evicted = incidents.at(index).id;
        // An evicted incident may still be ongoing, so its tile link must go with it. The loop has
        // to stop after erase because the iterator is no longer valid.
        for (auto t = openByTile.begin(); t != openByTile.end(); ++t) {
            if (t.value() == evicted) {
                openByTile.erase(t);
                break;
            }
        }
        incidents.removeAt(index);
    }
    Incident incident;
    incident.id = ++lastId;
    incident.camera = camera;
    incident.main = main;
    incident.issue = issue;
    incident.outcome = Incident::Ongoing;
    incident.started = now;
    // Eviction and load both depend on the newest incident standing first.
    incidents.prepend(incident);
    openByTile.insert(tile, incident.id);
    return true;
}

// Ids are left out because load assigns new ones. An open incident is written as Ongoing and
// becomes PreviousSessionEnded when it is read back.
QVariantList History::toSettings() const
{
    QVariantList list;
    for (const Incident& incident : incidents) {
        list.append(QVariantMap {
            {kCamera, incident.camera},
            {kMain, incident.main},
            {kIssue, int(incident.issue)},
            {kOutcome, incident.outcome},
            {kStarted, incident.started},
            {kEnded, incident.ended},
        });
    }
    return list;
}

PlaybackHelp playbackHelp(PlaybackBlock block)
{
    // The texts are literals inside each translate call because Qt's lupdate collects them from
    // the source; a text put together at run time would not be found.
    switch (block) {
    case BlockNotFound:
        return {QCoreApplication::translate("LiveDiagnostics", "Camera or channel not found"),
            QCoreApplication::translate("LiveDiagnostics", "Check that it is still listed under Cameras.")};
    case BlockReading:
        return {QCoreApplication::translate("LiveDiagnostics", "Reading camera information"),
            QCoreApplication::translate(
                "LiveDiagnostics", "Wait for the device check to finish, then open the camera again.")};
    case BlockLoginRejected:
        return {QCoreApplication::translate("LiveDiagnostics", "Camera login required"),
            QCoreApplication::translate("LiveDiagnostics",
                "The camera did not accept the ONVIF login. Use “Set login user” in the camera’s menu, "
                "then try again.")};
    case BlockOffline:
        return {QCoreApplication::translate("LiveDiagnostics", "Camera not reachable"),
            QCoreApplication::translate("LiveDiagnostics",
                "The last device check did not mark the camera online. Check its power and network connection.")};
    case BlockNoStream:
        return {QCoreApplication::translate("LiveDiagnostics", "Camera reachable, no stream found"),
            QCoreApplication::translate("LiveDiagnostics",
                "The client found no usable ONVIF stream address for this camera or channel. Check that ONVIF "
                "video is enabled and allowed for this account.")};
    default: return {};
    }
}

} // namespace LiveDiagnostics
