// Local recording controls. Not built yet: no strip, no recordings to stop.
#include "ui/main/onvifclient.h"

#include <atomic>
#include <memory>

struct OnvifClientRecording {
    // Cancel flags shared with the storage reclaim and recording deletion jobs.
    std::shared_ptr<std::atomic_bool> reclaimCancel;
    std::shared_ptr<std::atomic_bool> deletionCancel;
};

void OnvifClientRecordingDeleter::operator()(OnvifClientRecording* state) const
{
    delete state;
}

void OnvifClient::initRecordingControls()
{
    recording_.reset(new OnvifClientRecording);
    logNotAvailableOnce("initRecordingControls");
}

void OnvifClient::setRecordingCancelFlags()
{
    if (!recording_)
        return;
    for (const auto& flag : {recording_->reclaimCancel, recording_->deletionCancel}) {
        if (flag)
            flag->store(true);
    }
}

void OnvifClient::stopAllLocalRecordings()
{
    logNotAvailableOnce("stopAllLocalRecordings");
}

void OnvifClient::showLocalRecordings()
{
    reportNotAvailable(tr("Local recordings"));
}
