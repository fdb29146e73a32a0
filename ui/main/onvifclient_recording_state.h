// The main window's local recording state, shared by the files of that concern
// (the REC strip and start queue, the Local recordings dialog, the deletion of
// local recordings). Private to those files.
#pragma once

#include "archive/local_recording_storage.h"
#include "ui/main/onvifclient.h"
#include "ui/main/recording_controls_timing.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class QCheckBox;
class QPushButton;
namespace VmsCommandBar {
class RecordingStrip;
}

struct OnvifClientRecording {
    // The running reclaim job's cancel flag; null when none runs.
    std::shared_ptr<std::atomic_bool> reclaimCancel;
    // The cleanup flag: non-null while a deletion of local recordings runs; its
    // pointee is that deletion's cancel request.
    std::shared_ptr<std::atomic_bool> deletionCancel;
    LocalRecordingStorage::Policy policy;
    QString storageWarning;
    QElapsedTimer reclaimThrottle;
    QList<OnvifClient::RecordingJob> queue;
    QTimer queueTimer;
    RecordingControlsTiming timing;
    VmsCommandBar::RecordingStrip* strip = nullptr;
    QPushButton* recordAll = nullptr;
    QPushButton* stopAll = nullptr;
    QCheckBox* autoRec = nullptr;
    QCheckBox* recOnMotion = nullptr;
    // The Local recordings dialog while it is open.
    QPointer<QDialog> dialog;
};
