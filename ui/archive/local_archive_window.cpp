/*
 * Keeps at most one timeline dialog for the process, in a guarded pointer that turns null by
 * itself when the dialog is destroyed, so callers test the pointer and need no closing notice.
 * Opening first asks the installed cleanup check, then reuses the live dialog or creates one and
 * remembers it; the other window calls read the same pointer.
 */
#include "ui/archive/local_archive_window.h"

#include "ui/archive/local_archive_timeline.h"
#include "ui/kit/prompt.h"

#include <QCoreApplication>
#include <QPointer>

namespace LocalArchiveWindow {

namespace {

QPointer<LocalArchiveTimeline>& window()
{
    static QPointer<LocalArchiveTimeline> open;
    return open;
}

std::function<bool()>& cleanup()
{
    static std::function<bool()> running;
    return running;
}

} // namespace

LocalArchiveTimeline* current()
{
    return window().data();
}

bool isOpen()
{
    return !window().isNull();
}

bool open(QWidget* parent, const QStringList& cameraKeys)
{
    // An empty std::function throws when called, so its presence is tested before it is asked;
    // until a check is installed, opening is not held back.
    if (cleanup() && cleanup()()) {
        PromptRequest request;
        request.icon = QMessageBox::Information;
        request.title = QCoreApplication::translate("OnvifClient", "Local playback");
        request.text = QCoreApplication::translate("OnvifClient", "Wait for local recording cleanup to finish first.");
        request.buttons = QMessageBox::Ok;
        Prompt::message(parent, request);
        return false;
    }
    LocalArchiveTimeline* timeline = window().data();
    if (timeline != nullptr) {
        if (!cameraKeys.isEmpty()) {
            timeline->cameraKeys = cameraKeys;
            if (!timeline->exporting)
                timeline->scan();
        }
    } else {
        timeline = new LocalArchiveTimeline(parent, cameraKeys);
        window() = timeline;
    }
    timeline->show();
    timeline->raise();
    timeline->activateWindow();
    return true;
}

void close()
{
    if (LocalArchiveTimeline* timeline = window().data())
        timeline->close();
}

void setCleanupRunning(std::function<bool()> running)
{
    cleanup() = std::move(running);
}

} // namespace LocalArchiveWindow
