// The one seam the window's tray balloon messages go through, so tests (and a
// child process started with VX_PROMPT_LOG=<file>) read the title, text, icon
// and display time the operator would see.
#pragma once

#include <QString>
#include <QSystemTrayIcon>

#include <functional>

struct TrayMessageRequest {
    QString title;
    QString text;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
    int durationMs = 10000;
};

namespace TrayMessage {

// The handler gets every message in place of the tray; null restores the tray.
using Handler = std::function<void(const TrayMessageRequest&)>;
void setHandler(Handler handler);

// Shows the message on tray (may be null: then only the seam and the log see it).
void show(QSystemTrayIcon* tray, const TrayMessageRequest& request);

// Whether a tray host shows balloons on this desktop (many have none: the icon
// stays "visible" and its messages reach nobody). The handler replaces the
// desktop's answer; null restores it.
using AvailabilityHandler = std::function<bool()>;
void setAvailabilityHandler(AvailabilityHandler handler);
bool available();

} // namespace TrayMessage
