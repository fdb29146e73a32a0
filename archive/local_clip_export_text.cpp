#include "archive/local_clip_export_text.h"

#include <QCoreApplication>
#include <QDateTime>

namespace LocalClipExport {

namespace {

// The playback window declares no meta-object: its texts live in QDialog's context.
QString tr(const char* text)
{
    return QCoreApplication::translate("QDialog", text);
}

} // namespace

QString statusText(const Result& result)
{
    switch (result.status) {
    case Saved:
        return tr("Clip saved. Actual start: %1 · %2.")
            .arg(QDateTime::fromMSecsSinceEpoch(result.actualStartUtcMs).toString("yyyy-MM-dd HH:mm:ss.zzz"),
                 result.audio ? tr("audio included") : tr("no recorded audio in the clip"));
    case Cancelled:
        return tr("Export cancelled. No clip was saved.");
    case InvalidRange:
        return tr("Select a recorded range without gaps.");
    case SourceUnreadable:
        return tr("A source recording is unreadable or no longer available. Refresh and try again.");
    case FormatChanges:
        return tr("The stream format changes in this interval. Export the parts separately.");
    case NoKeyframe:
        return tr("No usable keyframe near the cut. Adjust the range or export each segment separately.");
    case TargetUnavailable:
        return tr("Cannot save the clip. Choose a writable folder and an unused file name.");
    default:
        return tr("Could not write the clip. Check free space and try exporting one segment.");
    }
}

QString withClipSuffix(const QString& chosen)
{
    return chosen.endsWith(QLatin1String(".mkv"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".mkv");
}

} // namespace LocalClipExport
