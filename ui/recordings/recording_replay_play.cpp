// The recording replay window's playback: the play button, a double-click on a
// recording, the LAN playback request through the device call seam, and the
// hand-over of the replay address to the window's tile.
#include "ui/recordings/recording_replay.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/replay/trp_req.h"
#include "onvif/services/replay/trp_res.h"
#include "onvif/services/search/tse_req.h"
#include "onvif/services/search/tse_res.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/replay_video_widget.h"
#include "ui_RecordingReplay.h"

#include <cstring>
#include <memory>

namespace {

// Has to equal the constant used where the table is built; the two are separate and nothing checks
// that they agree.
constexpr int kTokenColumn = 8;

// Reads the error from the record itself, so it needs the same record that the failed call was
// given, before another call is made on it.
QString errorText(ONVIF_DEVICE* device)
{
    return QString::fromUtf8(onvif_GetErrString(device));
}

// A token fits the 100-byte request field: 1 to 99 bytes, no zero byte.
bool tokenFits(const QByteArray& token)
{
    // Counts UTF-8 bytes, not characters: 50 two-byte characters make 100 bytes and are refused.
    // The limit leaves room for the closing zero.
    return !token.isEmpty() && token.size() < 100 && !token.contains('\0');
}

// The token must have passed tokenFits, as the copy has no bound of its own. Only the token's
// bytes are copied; its closing zero comes from the memset.
void fillReplayRequest(trp_GetReplayUri_REQ* req, const QByteArray& token)
{
    memset(req, 0, sizeof(*req));
    req->StreamSetup.Stream = StreamType_RTP_Unicast;
    req->StreamSetup.Protocol = TransportProtocol_RTSP;
    memcpy(req->RecordingToken, token.constData(), size_t(token.size()));
}

QString tokenOfRow(QTableWidget* table, int row)
{
    QTableWidgetItem* item = table->item(row, kTokenColumn);
    return item != nullptr ? item->text() : QString();
}

} // namespace

// Plays the range in the date fields for the current row. The LAN path hands the work to a job and
// returns; the remote path asks for the address here and holds up the UI thread until the device
// answers or the call fails.
void RecordingReplay::slotPlaySelectedRange()
{
    QTableWidgetItem* current = ui->tableRecordings->currentItem();
    if (current == nullptr) {
        information(tr("Select a recording source"), tr("Select a recording source before starting playback."),
            true);
        return;
    }
    if (ui->tableRecordings->item(current->row(), kTokenColumn) == nullptr)
        return;
    const QString token = tokenOfRow(ui->tableRecordings, current->row());
    const qint64 from = ui->dtFrom->dateTime().toSecsSinceEpoch();
    const qint64 to = ui->dtTo->dateTime().toSecsSinceEpoch();
    // Equal ends are refused too, so a range has at least one second and no device call is spent
    // on an empty one.
    if (from >= to) {
        information(tr("Invalid playback range"), tr("No recording is available for the selected time range."));
        return;
    }
    if (!m_remote) {
        requestLanPlayback(token, from, to, false);
        return;
    }
    const QByteArray bytes = token.toUtf8();
    if (!tokenFits(bytes)) {
        showHint(tr("The recording source has an invalid token."));
        return;
    }
    trp_GetReplayUri_REQ req;
    fillReplayRequest(&req, bytes);
    trp_GetReplayUri_RES res;
    memset(&res, 0, sizeof(res));
    if (!onvif_trp_GetReplayUri(m_device, &req, &res)) {
        information(windowTitle(), tr("Get replay URI failed: %1").arg(errorText(m_device)), true);
        return;
    }
    handOver(textField(res.Uri), textField(m_device->username), textField(m_device->password), from, to, true);
}

// Plays a whole recording, whatever the date fields say: its first and last times are asked from
// the device, not taken from the table, where they are only display text.
void RecordingReplay::slotItemDoubleClicked(QTableWidgetItem* item)
{
    if (item == nullptr || ui->tableRecordings->item(item->row(), kTokenColumn) == nullptr)
        return;
    const QString token = tokenOfRow(ui->tableRecordings, item->row());
    if (!m_remote) {
        // The zeros are placeholders. With wholeRecording set, the job overwrites both with the
        // recording's own times before it checks the range.
        requestLanPlayback(token, 0, 0, true);
        return;
    }
    const QByteArray bytes = token.toUtf8();
    if (!tokenFits(bytes)) {
        showHint(tr("The recording source has an invalid token."));
        return;
    }
    tse_GetRecordingInformation_REQ infoReq;
    // The zeroed field supplies the terminator for the token, which is copied without one.
    // tokenFits has already limited its length.
    memset(&infoReq, 0, sizeof(infoReq));
    memcpy(infoReq.RecordingToken, bytes.constData(), size_t(bytes.size()));
    tse_GetRecordingInformation_RES info;
    memset(&info, 0, sizeof(info));
    if (!onvif_tse_GetRecordingInformation(m_device, &infoReq, &info)) {
        information(windowTitle(), tr("Get recording information failed! reason : %1").arg(errorText(m_device)));
        return;
    }
    trp_GetReplayUri_REQ req;
    fillReplayRequest(&req, bytes);
    trp_GetReplayUri_RES res;
    memset(&res, 0, sizeof(res));
    if (!onvif_trp_GetReplayUri(m_device, &req, &res)) {
        information(windowTitle(), tr("Get recording replay uri failed! reason : %1").arg(errorText(m_device)));
        return;
    }
    const onvif_RecordingInformation& r = info;
    handOver(textField(res.Uri), textField(m_device->username), textField(m_device->password), r.EarliestRecording,
        r.LatestRecording, true);
}

namespace {

// Carries the answer from the job's step to its done handler, which share ownership of it. The
// address is filled in last, so an empty one stands for every way the step can give up: stopped,
// failed call or empty range.
struct PlayResult {
    QByteArray address;
    qint64 from = 0;
    qint64 to = 0;
};

} // namespace

// Runs at most one job at a time, shared with loading through m_work; a request made meanwhile is
// dropped without a message. The step talks to the device and touches no widget, and the done
// handler shows the outcome and passes the address on.
void RecordingReplay::requestLanPlayback(const QString& token, qint64 from, qint64 to, bool wholeRecording)
{
    if (m_work || !m_call)
        return;
    const QByteArray bytes = token.toUtf8();
    if (!tokenFits(bytes)) {
        showHint(tr("The recording source has an invalid token."));
        ui->btnRefresh->setEnabled(true);
        ui->btnPlayRange->setEnabled(tableRows() > 0);
        return;
    }
    setLanBusy(true, tr("Requesting the playback stream…"));
    // One flag with two owners: the window keeps it in m_work to ask for a stop, and the step
    // keeps it alive for its own checks.
    auto work = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<PlayResult>();
    result->from = from;
    result->to = to;
    // Copied before the job starts, so the step never reads the window's record while the window
    // may be using it.
    const ONVIF_DEVICE copy = *m_device;
    DeviceCall::Step step = [work, result, copy, bytes, wholeRecording](ONVIF_DEVICE_EX&) {
        // The captured copy is const inside the lambda, but the calls need a record they can write
        // to. What they leave in this one is gone when the step ends.
        auto own = std::make_unique<ONVIF_DEVICE>(copy);
        ONVIF_DEVICE* device = own.get();
        // Checked before the first call and again before the address is asked for. A stop does not
        // break into a call under way; that one ends by itself, within the record's time-out.
        if (work->load(std::memory_order_acquire))
            return false;
        if (wholeRecording) {
            tse_GetRecordingInformation_REQ infoReq;
            memset(&infoReq, 0, sizeof(infoReq));
            memcpy(infoReq.RecordingToken, bytes.constData(), size_t(bytes.size()));
            tse_GetRecordingInformation_RES info;
            memset(&info, 0, sizeof(info));
            if (!onvif_tse_GetRecordingInformation(device, &infoReq, &info))
                return false;
            // A missing last time becomes 0, which fails the range test below, so a recording with
            // no known end is not requested. A missing first time becomes 0 as well.
            result->from = info.EarliestRecordingFlag ? info.EarliestRecording
                                                                           : 0;
            result->to = info.LatestRecordingFlag ? info.LatestRecording : 0;
        }
        if (work->load(std::memory_order_acquire))
            return false;
        if (result->from >= result->to)
            return false; // an empty range asks for no address
        trp_GetReplayUri_REQ req;
        fillReplayRequest(&req, bytes);
        trp_GetReplayUri_RES res;
        memset(&res, 0, sizeof(res));
        if (!onvif_trp_GetReplayUri(device, &req, &res))
            return false;
        // The length is bounded by the field itself, so an answer that fills it without a closing
        // zero is not read past its end.
        result->address = QByteArray(res.Uri, int(strnlen(res.Uri, sizeof(res.Uri))));
        return true;
    };
    // Does not look at the step's success value; the address alone decides.
    DeviceCall::Done done = [this, result](bool, ONVIF_DEVICE_EX&) {
        // Cleared first, so that jobRunning is already false and a new request is possible when
        // jobFinished goes out.
        m_work.reset();
        // The host of the device's own record goes in with the returned address, and an empty
        // result is treated like no answer. The outcome is final, which is why handOver is called
        // with remote false and leaves the address as it is.
        const QString played = ReplayAddress::forDevice(QString::fromUtf8(result->address), m_device->binfo.XAddr.host,
            m_isLocal);
        if (played.isEmpty()) {
            setLanBusy(false, tr("No playback stream was returned. Check the source or select another time range."));
        } else {
            setLanBusy(false, tr("Playback requested. See the video tile for connection status."));
            handOver(played, textField(m_device->username), textField(m_device->password), result->from, result->to,
                false);
        }
        emit jobFinished();
    };
    // Set before start, so the done handler finds it and clears it however soon it runs.
    m_work = work;
    // A read, unlike the loading job: it opens no search on the device that would have to be
    // ended.
    if (!m_call->start(DeviceCall::Read, step, done)) {
        // Nothing was started, so the flag and the busy state are undone here; otherwise both
        // buttons would stay off and later requests would be dropped.
        m_work.reset();
        setLanBusy(false, tr("No playback stream was returned. Check the source or select another time range."));
    }
}

// Last stop of both paths before the tile. It settles the address, decides whether the login goes
// along, notes what is handed over, and then either moves the running replay or starts a new one.
// The times are seconds since the epoch.
void RecordingReplay::handOver(const QString& uri, const QString& user, const QString& password, qint64 from,
    qint64 to, bool remote)
{
    QString address = uri;
    if (remote && m_remote) {
        address = wrapRtspForP2P(uri.toUtf8().constData());
        m_tile->stopVideoStream();
    } else if (remote) {
        address = ReplayAddress::forDevice(uri, m_device->binfo.XAddr.host, m_isLocal);
        if (address.isEmpty()) {
            showHint(tr("No playback stream was returned. Check the source or select another time range."));
            return;
        }
    }
    // The login goes only to the device's own hosts; a relay address is the device's.
    const bool login = m_remote || ReplayAddress::getsLogin(address, m_loginHosts);
    // Noted before the tile is asked, so handed() shows the request and its count rises even when
    // a running session is only moved.
    m_handed.address = address;
    m_handed.user = login ? user : QString();
    m_handed.password = login ? password : QString();
    m_handed.from = from;
    m_handed.to = to;
    m_handed.count++;
    // A new range on the replay already playing moves that session instead of
    // being dropped as the same stream.
    if (m_tile->seekReplayRange(address, from, to))
        return;
    // The login comes from m_handed, not from the arguments: there it is already blank if the host
    // may not receive it.
    m_tile->setMediaInfo({.address = address, .account = m_handed.user, .password = m_handed.password, .replay = 1,
        .replayStart = from, .replayEnd = to});
}
