// Shared by the benchmarks that drive widgets: the offscreen application with
// settings and data kept in a throw-away home, and the kit started; the main
// window on loopback; waiting on the event loop and on closed players.
#pragma once

#include "app/onvif_device_ex.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class OnvifClient;

// The benchmark's application, offscreen unless QT_QPA_PLATFORM names another
// platform. The folders are set before the QApplication exists, so nothing the
// bench does reaches the user's own settings.
// Create it first in main(); it lives as long as the benchmark runs.
class BenchAppEnv {
public:
    enum Kit { MediaOnly, MediaAndOnvif };

    // argc is kept by reference, as QApplication requires. name is the settings'
    // application name.
    BenchAppEnv(int& argc, char** argv, const char* name, Kit kit = MediaAndOnvif);

    // False when the kit's start-up failed (already reported on stderr).
    bool ok() const { return ok_; }
    // The throw-away folder that stands in for the home and XDG folders.
    QString home() const { return home_.path(); }

private:
    QTemporaryDir home_;
    std::unique_ptr<QApplication> app_;
    bool ok_ = false;
};

// Runs the event loop until done() holds; false when ms ran out first.
bool benchWaitFor(const std::function<bool()>& done, int ms = 30000);

// The main window as the benchmarks drive it: discovery off, the event receiver on
// 127.0.0.1 at a port the system picks, 1280 x 800 and shown. Every other option
// set beforehand is kept. The caller owns the window.
std::unique_ptr<OnvifClient> benchMainWindow();

// Lets players that were closed finish: the thread pool's work, the deferred
// deletes and the events, three times over.
void benchDrainPlayers();

// A LAN record for the camera simulator at 127.0.0.1:port with its login
// (admin / admin), entered into the device store as the window has it once the
// operator added it. With read, it is also read (Media1) and its channels shown,
// as after the first read. Null when the store is full or the read fails.
ONVIF_DEVICE_EX* benchAddSimCamera(int port, bool read);
