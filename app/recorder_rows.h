// The row texts of a recorder's tables (recordings, tracks, recording jobs) as the
// recording control dialog and vx-devices show them: plain functions of the
// records read, no widgets. Tokens travel as the bytes the device sent, never
// through a cell text, so a token cut inside a character still names its item.
#pragma once

#include "onvif/model/onvif_recording_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <optional>

// Column counts of the three tables.
constexpr int kRecordingColumns = 11;
constexpr int kTrackColumns = 5;
constexpr int kJobColumns = 7;

// A retention in seconds as "%02d:%02d:%02d", hours not wrapped at 24; a negative
// value counts as none ("00:00:00").
QString retentionText(int64_t seconds);
// Seconds of a retention text "H:MM:SS" with any number of hours; empty when the
// text is no such time or does not fit 32 bits.
std::optional<int32_t> parseRetentionText(const QString& text);

// A recorder time as local "yyyy-MM-dd HH:mm:ss"; empty for 0 (no time given).
QString recorderTimeText(time_t time);

// The recordings row: token, SourceId, status, earliest, latest, name, location,
// description, address, content, retention. info null (its read failed) leaves
// the three information cells null strings.
QStringList recordingRowTexts(const onvif_Recording& recording, const onvif_RecordingInformation* info);
// The tracks row: token, type, from, to, description.
QStringList trackRowTexts(const onvif_TrackInformation& track);
// The jobs row: token, recording, state, mode, priority, first source's token
// and type. state null (its read failed) leaves the state cell a null string.
QStringList jobRowTexts(const onvif_RecordingJob& job, const char* state);

// The bytes of a token field up to its first NUL.
template <size_t N> QByteArray tokenBytes(const char (&field)[N])
{
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, N)));
}

// Copies token bytes as they are into a field of N bytes; false (field left
// empty) when they do not fit with their terminator.
template <size_t N> bool copyTokenBytes(char (&field)[N], const QByteArray& token)
{
    field[0] = '\0';
    if (token.size() >= static_cast<qsizetype>(N) || token.contains('\0'))
        return false;
    memcpy(field, token.constData(), static_cast<size_t>(token.size()));
    field[token.size()] = '\0';
    return true;
}

// Control characters as \n, \t, \r or \xNN, for tab-separated output.
QString escapeControls(const QString& text);
