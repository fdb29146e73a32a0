// What the recorder dialogs and vx-devices read from a device, with blocking calls
// on a worker's working copy: recordings with their information, jobs with their
// states, one recording's tracks, receivers and the sources a job can take. The
// results are plain records (no list left to free). A chain of reads stops at the
// first call that got no answer, so a dead device costs one time-out, not one per row.
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_recording_types.h"

#include <QByteArray>

#include <string>
#include <vector>

struct RecorderRecordingRead {
    onvif_Recording recording {}; // its Tracks pointer is always null
    bool infoOk = false;
    onvif_RecordingInformation info {};
};

struct RecorderJobRead {
    onvif_RecordingJob job {};
    bool stateOk = false;
    char state[16] = {};
};

struct RecorderTables {
    bool recordingsOk = false;
    std::vector<RecorderRecordingRead> recordings;
    bool jobsOk = false;
    std::vector<RecorderJobRead> jobs;
    std::string error; // why the recordings or jobs read failed; empty when both answered
};

// Whether the last call on device got no answer (no connection or timed out).
bool recorderCallUnanswered(const ONVIF_DEVICE& device);

// GetRecordings with GetRecordingInformation per row, GetRecordingJobs with
// GetRecordingJobState per row, as asked.
void readRecorderTables(ONVIF_DEVICE& device, bool recordings, bool jobs, RecorderTables& out);

// The tracks of one recording from GetRecordingInformation; false when it failed.
bool readRecordingTracks(ONVIF_DEVICE& device, const QByteArray& recordingToken, std::vector<onvif_TrackInformation>& out);

// The receivers of GetReceivers; false when it failed.
bool readReceivers(ONVIF_DEVICE& device, std::vector<onvif_Receiver>& out);

// The tokens of the Media profiles (GetProfiles); false when it failed.
bool readProfileTokens(ONVIF_DEVICE& device, std::vector<QByteArray>& out);
