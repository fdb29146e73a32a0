// Row texts of the recorder tables.
#include "app/recorder_rows.h"

#include "app/text_field.h"
#include "onvif/model/onvif_enums.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstring>

QString retentionText(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    // The hours have at least two digits and may have more: 90061 seconds give 25 hours, 1 minute
    // and 1 second, so "25:01:01".
    return QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
        static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
}

std::optional<int32_t> parseRetentionText(const QString& text)
{
    // Ten digits of hours are the most accepted, which keeps the product with 3600 far inside 64
    // bits. Minutes and seconds stop at 59, so "1:60:00" is refused and not carried over.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,10}):([0-5][0-9]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int64_t total = match.captured(1).toLongLong() * 3600 + match.captured(2).toInt() * 60
        + match.captured(3).toInt();
    // The largest text that fits is "596523:14:07", which is 2147483647 seconds; one second more
    // gives no value. The sum is made in 64 bits so that this test sees the true total.
    if (total > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(total);
}

QString recorderTimeText(time_t time)
{
    if (time == 0)
        return QString(QLatin1String(""));
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList recordingRowTexts(const onvif_Recording& recording, const onvif_RecordingInformation* info)
{
    const onvif_RecordingConfiguration& config = recording.Configuration;
    QStringList row;
    row << textField(recording.RecordingToken) << textField(config.Source.SourceId);
    if (info != nullptr) {
        // A time counts only when its flag is set; otherwise its cell stays empty whatever the
        // field holds.
        row << QString::fromLatin1(onvif_RecordingStatusToString(info->RecordingStatus))
            << (info->EarliestRecordingFlag ? recorderTimeText(info->EarliestRecording) : QString(QLatin1String("")))
            << (info->LatestRecordingFlag ? recorderTimeText(info->LatestRecording) : QString(QLatin1String("")));
    } else {
        // The three cells are added even without information, because the later ones are found by
        // position: 2 + 3 + 6 make the 11 of kRecordingColumns.
        row << QString() << QString() << QString();
    }
    // A recording without the retention flag is shown as "00:00:00", the same as a retention of 0.
    row << textField(config.Source.Name) << textField(config.Source.Location) << textField(config.Source.Description)
        << textField(config.Source.Address) << textField(config.Content)
        << retentionText(config.MaximumRetentionTimeFlag ? config.MaximumRetentionTime : 0);
    return row;
}

QStringList trackRowTexts(const onvif_TrackInformation& track)
{
    return {textField(track.TrackToken), QString::fromLatin1(onvif_TrackTypeToString(track.TrackType)),
        recorderTimeText(track.DataFrom), recorderTimeText(track.DataTo), textField(track.Description)};
}

QStringList jobRowTexts(const onvif_RecordingJob& job, const char* state)
{
    const onvif_RecordingJobConfiguration& config = job.JobConfiguration;
    QStringList row;
    // The length 16 must match RecorderJobRead::state, since the pointer no longer carries the
    // size of the array.
    row << textField(job.JobToken) << textField(config.RecordingToken)
        << (state != nullptr ? textField(state, 16) : QString()) << textField(config.Mode)
        << QString::number(config.Priority);
    // Only the first source has columns; further ones are not shown. Both branches add two cells,
    // so with the five above the row has the 7 of kJobColumns.
    if (config.SourceCount > 0) {
        const onvif_SourceReference& source = config.Source[0].SourceToken;
        row << textField(source.Token) << textField(source.Type);
    } else {
        row << QString(QLatin1String("")) << QString(QLatin1String(""));
    }
    return row;
}

QString escapeControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The backslash is escaped as well, so a real line break ("\n") can be told from a
        // backslash followed by an n ("\\n"). The other control characters take the last form, so
        // code 27 becomes "\x1b"; two digits suffice because none lies above 0x7f.
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QString::asprintf("\\x%02x", c.unicode());
        else
            out += c;
    }
    return out;
}
