// Blocking reads of a device's recorder for the recorder dialogs and vx-devices.
#include "app/recorder_read.h"

#include "app/recorder_rows.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/receiver/trv_res.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "onvif/services/search/tse_req.h"
#include "onvif/services/search/tse_res.h"

#include <cstring>

// Looks at the error code the last call left in device, so ask before making another call on it.
// Any other error code counts as an answer, and the chains below then go on.
bool recorderCallUnanswered(const ONVIF_DEVICE& device)
{
    return device.errCode == ONVIF_ERR_CONNECT || device.errCode == ONVIF_ERR_RX_TIMEOUT
        || device.errCode == ONVIF_ERR_RX_DEADLINE;
}

namespace {

// Clears info before the call, so a failed read does not leave the fields of an earlier one in it.
bool readInformation(ONVIF_DEVICE& device, const char (&token)[100], onvif_RecordingInformation& info)
{
    tse_GetRecordingInformation_REQ request;
    memset(&request, 0, sizeof(request));
    // Copies as many bytes as the request's field has, so that field must not be longer than the
    // 100 bytes of token. The next line ends the text even when the token filled the field.
    memcpy(request.RecordingToken, token, sizeof(request.RecordingToken));
    request.RecordingToken[sizeof(request.RecordingToken) - 1] = '\0';
    memset(&info, 0, sizeof(info));
    return onvif_tse_GetRecordingInformation(&device, &request, &info) != 0;
}

// Returns false when the chain must stop (the device did not answer).
bool readRecordings(ONVIF_DEVICE& device, RecorderTables& out)
{
    trc_GetRecordings_RES reply {};
    out.recordingsOk = onvif_trc_GetRecordings(&device, nullptr, &reply) != 0;
    for (_RecordingList* node = reply.Recordings; out.recordingsOk && node != nullptr; node = node->next) {
        RecorderRecordingRead row;
        row.recording = node->Recording;
        // The row is a shallow copy, and Tracks would still point into the reply's list, which is
        // released after this loop. readRecordingTracks fetches the tracks separately.
        row.recording.Tracks = nullptr;
        out.recordings.push_back(row);
    }
    // Released after success and failure alike; the rows are complete copies by now.
    onvif_free_Recordings(&reply.Recordings);
    if (!out.recordingsOk) {
        out.error = std::string("GetRecordings: ") + onvif_GetErrString(&device);
        // A device that answered with an error returns true here, so readRecorderTables still goes
        // on to ask for the jobs.
        return !recorderCallUnanswered(device);
    }
    // The rows are completed in a second pass, after the reply is released. When
    // GetRecordingInformation is refused for one row, that row keeps infoOk false and the next is
    // tried; when no answer comes, the remaining rows keep infoOk false too.
    for (RecorderRecordingRead& row : out.recordings) {
        row.infoOk = readInformation(device, row.recording.RecordingToken, row.info);
        if (!row.infoOk && recorderCallUnanswered(device))
            return false;
    }
    return true;
}

void readJobs(ONVIF_DEVICE& device, RecorderTables& out)
{
    trc_GetRecordingJobs_RES reply {};
    out.jobsOk = onvif_trc_GetRecordingJobs(&device, nullptr, &reply) != 0;
    for (_RecordingJobList* node = reply.RecordingJobs; out.jobsOk && node != nullptr; node = node->next) {
        RecorderJobRead row;
        row.job = node->RecordingJob;
        out.jobs.push_back(row);
    }
    onvif_free_RecordingJobs(&reply.RecordingJobs);
    // The error of a failed GetRecordings is kept, so when both reads fail the first one is
    // reported.
    if (!out.jobsOk && out.error.empty())
        out.error = std::string("GetRecordingJobs: ") + onvif_GetErrString(&device);
    for (RecorderJobRead& row : out.jobs) {
        trc_GetRecordingJobState_REQ request;
        memset(&request, 0, sizeof(request));
        memcpy(request.JobToken, row.job.JobToken, sizeof(request.JobToken));
        request.JobToken[sizeof(request.JobToken) - 1] = '\0';
        trc_GetRecordingJobState_RES state;
        memset(&state, 0, sizeof(state));
        row.stateOk = onvif_trc_GetRecordingJobState(&device, &request, &state) != 0;
        // Copies the 16 bytes of row.state, so the reply's State field must be at least that long.
        // The last byte is set to NUL in either case, which leaves an empty text after a failure.
        if (row.stateOk)
            memcpy(row.state, state.State, sizeof(row.state));
        row.state[sizeof(row.state) - 1] = '\0';
        // Same rule as for the recordings: a refused state costs only its own row, while a missing
        // answer ends the loop.
        if (!row.stateOk && recorderCallUnanswered(device))
            return;
    }
}

} // namespace

void readRecorderTables(ONVIF_DEVICE& device, bool recordings, bool jobs, RecorderTables& out)
{
    // False means the device gave no answer, and asking for the jobs would only wait for another
    // time-out.
    if (recordings && !readRecordings(device, out))
        return;
    if (jobs)
        readJobs(device, out);
}

bool readRecordingTracks(ONVIF_DEVICE& device, const QByteArray& recordingToken, std::vector<onvif_TrackInformation>& out)
{
    char token[100];
    // A token that is too long or holds a NUL is refused before any call is made, and out stays as
    // it was.
    if (!copyTokenBytes(token, recordingToken))
        return false;
    onvif_RecordingInformation info;
    if (!readInformation(device, token, info))
        return false;
    // The count comes from the reply, so it is capped before it is used as a range: 3 gives three
    // tracks, 7 gives five.
    const uint32_t count = info.sizeTrack < 5 ? info.sizeTrack : 5;
    // Replaces what out held, unlike readReceivers and readProfileTokens, which append to it.
    out.assign(info.Track, info.Track + count);
    return true;
}

bool readReceivers(ONVIF_DEVICE& device, std::vector<onvif_Receiver>& out)
{
    trv_GetReceivers_RES reply {};
    const bool ok = onvif_trv_GetReceivers(&device, nullptr, &reply) != 0;
    for (_ReceiverList* node = reply.Receivers; ok && node != nullptr; node = node->next)
        out.push_back(node->Receiver);
    // The list is released on both paths; out holds copies of the receivers by then.
    onvif_free_Receivers(&reply.Receivers);
    return ok;
}

bool readProfileTokens(ONVIF_DEVICE& device, std::vector<QByteArray>& out)
{
    trt_GetProfiles_RES reply {};
    const bool ok = onvif_trt_GetProfiles(&device, nullptr, &reply) != 0;
    // Tokens are taken as bytes and not as text, so they can go back to the device exactly as it
    // sent them.
    for (ONVIF_PROFILE* profile = reply.Profiles; ok && profile != nullptr; profile = profile->next)
        out.push_back(tokenBytes(profile->token));
    onvif_free_profiles(&reply.Profiles);
    return ok;
}
