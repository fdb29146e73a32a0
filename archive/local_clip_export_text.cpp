/*
 * Turns the result of a clip export into the sentence shown to the user, and completes the file
 * name chosen for a clip. The two functions do not depend on each other and keep no state.
 */
#include "archive/local_clip_export_text.h"

#include <QCoreApplication>
#include <QDateTime>

namespace LocalClipExport {

namespace {

// The outcome texts have a context of their own, shared by every window that shows them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(LocalClipExport)
};

} // namespace

QString statusText(const Result& result)
{
    switch (result.status) {
    case Saved:
        // Both values go in through one arg() call, so neither is searched for place markers. The
        // start is shown in local time.
        return Text::tr("Clip saved. Actual start: %1 · %2.")
            .arg(QDateTime::fromMSecsSinceEpoch(result.actualStartUtcMs).toString("yyyy-MM-dd HH:mm:ss.zzz"),
                 result.audio ? Text::tr("audio included") : Text::tr("no recorded audio in the clip"));
    case Cancelled:
        return Text::tr("Export cancelled. No clip was saved.");
    case InvalidRange:
        return Text::tr("Select a recorded range without gaps.");
    case SourceUnreadable:
        return Text::tr("A source recording is unreadable or no longer available. Refresh and try again.");
    case FormatChanges:
        return Text::tr("The stream format changes in this interval. Export the parts separately.");
    case NoKeyframe:
        return Text::tr("No usable keyframe near the cut. Adjust the range or export each segment separately.");
    case TargetUnavailable:
        return Text::tr("Cannot save the clip. Choose a writable folder and an unused file name.");
    // Any status without a case of its own ends here and reads as a write failure.
    default:
        return Text::tr("Could not write the clip. Check free space and try exporting one segment.");
    }
}

QString withClipSuffix(const QString& chosen)
{
    // "a.MKV" stays as it is, while "a.mp4" becomes "a.mp4.mkv".
    return chosen.endsWith(QLatin1String(".mkv"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".mkv");
}

} // namespace LocalClipExport
