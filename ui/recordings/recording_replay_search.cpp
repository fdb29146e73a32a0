// The recording replay window's search: the remote path's summary and polled
// search on the UI thread, and the LAN path's loading job through the device
// call seam.
#include "ui/recordings/recording_replay.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_recording_search.h"
#include "onvif/model/onvif_util.h"
#include "onvif/services/search/tse_req.h"
#include "ui/kit/device_call.h"
#include "ui_RecordingReplay.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

QString localText(time_t t)
{
    char buf[64] = "";
    onvif_format_datetime_str(t, 0, "%Y-%m-%d %H:%M:%S", buf, int(sizeof(buf)));
    return QString::fromUtf8(buf);
}

QString errorText(ONVIF_DEVICE* device)
{
    return QString::fromUtf8(onvif_GetErrString(device));
}

// Serves the remote search only. The LAN search gets the same maximum through its limits
// structure.
void fillFindRequest(tse_FindRecordings_REQ* find, int maxRecordings)
{
    memset(find, 0, sizeof(*find));
    find->MaxMatchesFlag = 1;
    find->MaxMatches = maxRecordings;
    find->KeepAliveTime = 10;
}

} // namespace

// ---- remote path ----

void RecordingReplay::initRecordingSummary()
{
    tse_GetRecordingSummary_RES summary;
    memset(&summary, 0, sizeof(summary));
    if (m_device != nullptr && onvif_tse_GetRecordingSummary(m_device, nullptr, &summary)) {
        ui->editDataFrom->setText(localText(summary.DataFrom));
        ui->editDataUntil->setText(localText(summary.DataUntil));
        ui->editNumberRecordings->setText(QString::number(summary.NumberRecordings));
        ui->dtTo->setDateTime(QDateTime::fromSecsSinceEpoch(summary.DataUntil));
        ui->dtFrom->setDateTime(QDateTime::fromSecsSinceEpoch(summary.DataUntil - 300));
        // Setting the limits pulls the value inside them: with DataFrom 1000 and DataUntil 1200
        // the start is first 900 and then becomes 1000.
        ui->dtFrom->setDateTimeRange(QDateTime::fromSecsSinceEpoch(summary.DataFrom),
            QDateTime::fromSecsSinceEpoch(summary.DataUntil));
        ui->dtTo->setDateTimeRange(QDateTime::fromSecsSinceEpoch(summary.DataFrom),
            QDateTime::fromSecsSinceEpoch(summary.DataUntil));
    } else {
        information(windowTitle(), tr("Get recording summary failed! reason : %1").arg(errorText(m_device)));
    }
    ui->editDataFrom->hide();
    ui->editDataUntil->hide();
    ui->labelDataFrom->hide();
    ui->labelDataUntil->hide();
}

// A non-empty m_searchToken means that a search is open, and a second one is not started beside
// it. The timer runs only once the device has given a token, as each poll must name it.
void RecordingReplay::startFindRecording()
{
    if (!m_searchToken.isEmpty() || m_device == nullptr)
        return;
    tse_FindRecordings_REQ find;
    fillFindRequest(&find, m_timing.maxRecordings);
    tse_FindRecordings_RES res;
    memset(&res, 0, sizeof(res));
    if (!onvif_tse_FindRecordings(m_device, &find, &res)) {
        information(windowTitle(), tr("Find recordings failed! reason : %1").arg(errorText(m_device)));
        return;
    }
    m_searchToken = textField(res.SearchToken);
    if (!m_searchToken.isEmpty())
        m_pollTimer.start(m_timing.remotePollMs);
}

// Each timer tick fetches one page on the UI thread. A failed poll only returns and is tried again
// at the next tick, but it still uses up one of the allowed polls, so a device that stops
// answering cannot keep the timer going.
void RecordingReplay::slotTimeout()
{
    const int taken = m_tick++;
    // With remotePolls at 3, ticks one to three poll (taken is 0, 1 and 2) and the fourth ends the
    // search.
    if (taken >= m_timing.remotePolls) {
        stopFindRecording();
        return;
    }
    tse_GetRecordingSearchResults_REQ poll;
    memset(&poll, 0, sizeof(poll));
    const QByteArray token = m_searchToken.toUtf8();
    // The added one covers the closing zero, which QByteArray keeps behind its data.
    if (!onvif_copy_search_token(token.constData(), size_t(token.size()) + 1, poll.SearchToken,
            sizeof(poll.SearchToken)))
        return;
    tse_GetRecordingSearchResults_RES page;
    memset(&page, 0, sizeof(page));
    if (!onvif_tse_GetRecordingSearchResults(m_device, &poll, &page))
        return;
    // Pages add to the rows already shown. The list may be freed right after the loop because
    // setRecordingResult copies what it needs into the cells.
    for (_RecordingInformationList* r = page.RecordingInformation; r; r = r->next)
        setRecordingResult(&r->RecordingInformation);
    onvif_free_RecordingInformations(&page.RecordingInformation);
    if (page.SearchState == SearchState_Completed)
        stopFindRecording();
}

// Does nothing without an open search, so the refresh, the last poll and the destructor can each
// call it freely. The device's reply to EndSearch is not looked at: the local state is cleared in
// any case, or no new search could start.
void RecordingReplay::stopFindRecording()
{
    if (m_searchToken.isEmpty())
        return;
    tse_EndSearch_REQ end;
    memset(&end, 0, sizeof(end));
    const QByteArray token = m_searchToken.toUtf8();
    if (m_device != nullptr
        && onvif_copy_search_token(token.constData(), size_t(token.size()) + 1, end.SearchToken,
            sizeof(end.SearchToken))) {
        tse_EndSearch_RES ended;
        memset(&ended, 0, sizeof(ended));
        onvif_tse_EndSearch(m_device, &end, &ended);
    }
    m_pollTimer.stop();
    m_searchToken.clear();
    // The next search gets its full number of polls again.
    m_tick = 0;
}

// ---- LAN path ----

namespace {

// Filled by the loading step and read by the done handler. The defaults describe a load that
// failed, so a step that stops early needs no extra marking.
struct LoadResult {
    tse_GetRecordingSummary_RES summary{};
    bool summaryRead = false;
    bool completed = false;
    std::vector<onvif_RecordingInformation> found;
};

} // namespace

// Starts the loading job: summary first, then the whole search, with the table filled only when
// both are over. It returns at once while any job runs, playback requests included.
void RecordingReplay::loadLanRecordings()
{
    if (m_remote || m_work || !m_call)
        return;
    ui->tableRecordings->setRowCount(0);
    // Lets the first recording of the new list set the date range again.
    m_rangeInitialised = false;
    setLanBusy(true, tr("Loading recordings from the camera or NVR…"));

    auto work = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<LoadResult>();
    const ONVIF_DEVICE copy = *m_device;
    const ReplayTiming timing = m_timing;
    DeviceCall::Step step = [work, result, copy, timing](ONVIF_DEVICE_EX&) {
        // The job's own record: a fresh copy of the window's (bounded time-out).
        auto own = std::make_unique<ONVIF_DEVICE>(copy);
        ONVIF_DEVICE* device = own.get();
        if (work->load(std::memory_order_acquire))
            return false;
        // A failed summary does not end the job. The search still runs, and the done handler falls
        // back on the recordings found.
        result->summaryRead = onvif_tse_GetRecordingSummary(device, nullptr, &result->summary) != 0;
        if (work->load(std::memory_order_acquire))
            return false;
        OnvifRecordingSearchLimits limits;
        limits.max_recordings = timing.maxRecordings;
        limits.limit_ms = timing.lanSearchLimitMs;
        limits.poll_ms = timing.lanPollMs;
        // The search gets the bare flag so it can stop between its own steps. The pointer stays
        // good because the lambda shares ownership of the flag.
        OnvifRecordingSearchResult search = onvif_recording_search(device, limits, work.get());
        result->completed = search.completed;
        result->found = std::move(search.found);
        // The done handler ignores this value and judges by the contents of result.
        return search.started;
    };
    DeviceCall::Done done = [this, result](bool, ONVIF_DEVICE_EX&) {
        m_work.reset();
        const bool summaryRead = result->summaryRead;
        const auto& summary = result->summary;
        ui->editNumberRecordings->setText(
            QString::number(summaryRead ? summary.NumberRecordings : int(result->found.size())));
        // Equal or reversed ends are left out. This comes before the rows, so a recording with
        // both its times known can still replace the summary's range.
        if (summaryRead && summary.DataFrom < summary.DataUntil)
            setupDateRangeWithHighlight(summary.DataFrom, summary.DataUntil);
        for (const onvif_RecordingInformation& r : result->found)
            setRecordingResult(&r);
        // Gives the Play button a recording to work on without a click in the table.
        if (tableRows() > 0)
            ui->tableRecordings->selectRow(0);
        QString hint;
        // Recordings found count even if the search was cut short. An empty list means that there
        // are none only when the search ran to its end; otherwise it is reported as a failed load.
        if (!result->found.empty())
            hint = tr("Select a recording source and time range, then start playback.");
        else if (result->completed)
            hint = tr("No recordings found on this camera or NVR.");
        else
            hint = tr("Could not load recordings. Check the camera or NVR and try Refresh.");
        // Comes after the rows are in, because it counts them to decide whether Play is enabled.
        setLanBusy(false, hint);
        emit jobFinished();
    };
    m_work = work;
    // A write: closing the window waits for it, so EndSearch still goes out.
    if (!m_call->start(DeviceCall::Write, step, done)) {
        m_work.reset();
        setLanBusy(false, tr("Could not load recordings. Check the camera or NVR and try Refresh."));
    }
}
