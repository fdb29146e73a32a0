// The input records of the recording, track and recording job editors, filled by
// the recording control dialog from its rows. An empty token means add, any
// other token modify. Tokens are the device's bytes as read.
#pragma once

#include "onvif/model/onvif_recording_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct RecordingParams {
    QByteArray recordingToken;
    QString sourceId;
    QString name;
    QString location;
    QString description;
    QString address;
    QString content;
    QString maxRetentionTime = QStringLiteral("00:00:00"); // "H:MM:SS", hours not wrapped
};

struct TrackParams {
    QByteArray recordingToken;
    QByteArray trackToken;
    QString trackType; // "Video", "Audio", "Metadata" or "Extended"
    QString description;
};

struct RecordingJobParams {
    QByteArray jobToken;
    QByteArray recordingToken;
    QString mode;
    int32_t priority = 0;
    QByteArray sourceToken;
    QString sourceType;
    // The job's configuration as last read: a change keeps what the editor does
    // not show (further sources, AutoCreateReceiver, track mappings, schedule).
    std::optional<onvif_RecordingJobConfiguration> lastRead;
};
