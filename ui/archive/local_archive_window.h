// The one Local Playback window of the process, and what the deletion of local
// recordings shares with it: a deletion is refused while the window is open, and
// the window does not open while a cleanup runs.
#pragma once

#include <QStringList>

#include <functional>

class LocalArchiveTimeline;
class QWidget;

namespace LocalArchiveWindow {

// The open window, or null.
LocalArchiveTimeline* current();
bool isOpen();
// Opens the window (or gives an open one new camera keys) and raises it. False with
// the refusal box when a cleanup runs.
bool open(QWidget* parent, const QStringList& cameraKeys);
// Closes the window when one is open (the main window's close handler).
void close();
// Whether a deletion of local recordings runs; false until the deletion sets it.
void setCleanupRunning(std::function<bool()> running);

} // namespace LocalArchiveWindow
