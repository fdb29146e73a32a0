// The start-up steps of main that tests run on their own: the "already running"
// box, the first-run archive mark, the style sheet, the certificate pin folder,
// and the signals that end the event loop.
#pragma once

#include <QString>

class QApplication;

// The "already running" box, through the prompt seam.
void showAlreadyRunning();

// Sets the first-run FIFO archive mark when the default recording folder is absent
// (a dangling link counts as present) and the settings store is fresh.
void prepareFirstRunArchive();

// Applies "VextoraClient.css" from the executable's folder; a missing or
// unreadable file gives the default look.
void setAppStyleSheet(QApplication& app);

// Keeps the certificate pins of TLS cameras in the application data folder, so a
// camera that presents another certificate after a restart is refused rather
// than trusted on first use again. Returns the folder.
QString useApplicationTlsPins();

// SIGTERM and SIGINT put a full-screen tile back into its window, close the
// windows and quit the event loop, so that shutdown runs as after a close.
// Call once, after the application object exists.
void quitOnTerminationSignals();
