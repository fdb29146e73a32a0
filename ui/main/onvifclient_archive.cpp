// The main window's openers of the Local Playback window: the System menu, a live
// tile's Local Playback button and the device tree's "Local Playback…" entry.
#include "ui/main/onvifclient.h"

#include "app/device_facts.h"
#include "app/device_model.h"
#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "ui/archive/local_archive_window.h"

// Turns a menu call or a tree row into a list of camera keys for LocalArchiveWindow::open. The
// menu path passes an empty list; the row path returns without opening anything when it finds no
// key.
void OnvifClient::showLocalArchiveTimeline()
{
    openLocalArchiveTimeline({});
}

void OnvifClient::openLocalArchiveTimeline(const QStringList& cameraKeys)
{
    LocalArchiveWindow::open(this, cameraKeys);
}

void OnvifClient::openCameraArchive(const QPersistentModelIndex& index)
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (!index.isValid() || model == nullptr)
        return;
    const QModelIndex clicked = index.sibling(index.row(), 0);
    // A row with a valid parent is a channel and its parent the device; a top-level row is the
    // device itself. Both are taken at column 0, whichever column was clicked.
    const QModelIndex deviceRow = index.parent().isValid() ? index.parent().siblingAtColumn(0) : clicked;
    ONVIF_DEVICE_EX* device = model->getOrgData(deviceRow);
    if (device == nullptr || device->is_p2p != 0)
        return;
    QStringList keys;
    auto addToken = [&](const QString& token) {
        const QString key = LiveDiagnostics::cameraKey(LiveWorkspace::channelFor(device, token).key());
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    };
    const QString clickedToken = model->videoSourceToken(clicked);
    if (!clickedToken.isEmpty()) {
        addToken(clickedToken);
    } else {
        // While info_thread is nonzero the record's own tokens are not read, and only the child
        // rows below supply them; addToken drops repeats.
        if (device->info_thread == 0) {
            for (const QString& token : onvifVideoSourceTokens(DeviceFacts(device)))
                addToken(token);
        }
        for (int row = 0; row < model->rowCount(deviceRow); ++row)
            addToken(model->videoSourceToken(model->index(row, 0, deviceRow)));
        // Tried last, so with no source tokens at all the empty one is the only candidate for a
        // key.
        addToken(QString());
    }
    if (!keys.isEmpty())
        openLocalArchiveTimeline(keys);
}
