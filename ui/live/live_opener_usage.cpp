// The tiles' connection history (kept across sessions) with the names the
// operator knows the cameras by, the stream usage window, and the source check.
#include "ui/live/live_opener.h"

#include "app/device_model.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "ui/kit/raise_or_create.h"
#include "ui/kit/prompt.h"
#include "ui/live/live_media_usage.h"
#include "ui/live/source_check.h"
#include "ui/tile/video_widget.h"

#include <QDateTime>
#include <QSettings>

namespace {

// Keeps the connection history in QSettings as one list: it is read whole at load and written back
// whole whenever history_.observe() reports a change. A separate map gives display names for the
// camera keys, built from the device model on each call. The usage window and the source check are
// opened from here as well. Saved history is found only under this key, so changing the text would
// leave the earlier entries unread.
const char* const kIncidentsKey = "liveDiagnostics/v1/incidents";

} // namespace

void LiveOpener::loadLiveDiagnosticHistory()
{
    history_.load(QSettings().value(QLatin1String(kIncidentsKey)).toList());
}

// Covers only devices that are not peer-to-peer and have finished loading. A channel alias takes
// precedence over the name built from the rows.
QHash<QString, QString> LiveOpener::liveDiagnosticNames() const
{
    QHash<QString, QString> names;
    DeviceModel* model = deviceModel();
    if (model == nullptr)
        return names;
    for (int row = 0; row < model->rowCount(); row++) {
        const QModelIndex deviceRow = model->index(row, 0);
        const ONVIF_DEVICE_EX* device = model->getOrgData(deviceRow);
        if (device == nullptr || device->is_p2p != 0 || device->info_thread != 0)
            continue;
        const QString deviceName = deviceRow.data(Qt::DisplayRole).toString();
        auto record = [&](const QString& source, const QString& text) {
            const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(device, source);
            // A channel without an id is identified by host and port, so both must be usable; port
            // 0 or 70000 adds no entry.
            if (channel.id.isEmpty() && (channel.host.isEmpty() || channel.port < 1 || channel.port > 65535))
                return;
            const QString alias = model->channelAlias(channel);
            names[LiveDiagnostics::cameraKey(channel.key())] = alias.isEmpty() ? text : alias;
        };
        // The device itself is entered under an empty source. Channels follow, and an entry with
        // the same key replaces the earlier one.
        record(QString(), deviceName);
        const int children = model->rowCount(deviceRow);
        if (children > 0) {
            for (int c = 0; c < children; c++) {
                const QModelIndex child = model->index(c, 0, deviceRow);
                record(model->videoSourceToken(child),
                    QStringLiteral("%1 \u00B7 %2").arg(deviceName, child.data(Qt::DisplayRole).toString()));
            }
        } else if (const QStringList tokens = onvifVideoSourceTokens(device); tokens.size() == 1) {
            // Without channel rows, a single video source can take the plain device name. With
            // several sources nothing is added, since one name could not tell them apart.
            record(tokens.first(), deviceName);
        }
    }
    return names;
}

void LiveOpener::noteLiveDiagnostic(VideoWidget* tile, const QString& cameraKey, bool mainStream,
    LiveDiagnostics::State state, LiveDiagnostics::Issue issue)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The tile's address is used as a number to tell tiles apart in the history.
    const bool changed = history_.observe(quint64(quintptr(tile)), cameraKey, mainStream, state, issue, now);
    if (!changed)
        return;
    // Stored before the signal goes out, so a listener that reads the settings finds the new
    // state.
    QSettings().setValue(QLatin1String(kIncidentsKey), history_.toSettings());
    emit liveHistoryChanged();
}

void LiveOpener::showLiveMediaUsage()
{
    raiseOrCreate(usageWindow_, [this] { return new LiveMediaUsage(this, c_.window); });
}

QDialog* LiveOpener::liveMediaUsageWindow() const
{
    return usageWindow_.data();
}

void LiveOpener::closeLiveMediaUsage()
{
    if (usageWindow_)
        usageWindow_->close();
}

void LiveOpener::inspectVmsSource(const QPersistentModelIndex& index)
{
    DeviceModel* model = deviceModel();
    if (!index.isValid() || model == nullptr)
        return;
    const QString token0 = model->videoSourceToken(index);
    const QModelIndex chosen = index;
    // The index may be a channel or a device row. The token was read from the index as given, but
    // the device data and the check need the device row in column 0.
    const QModelIndex row = chosen.parent().isValid() ? chosen.parent().siblingAtColumn(0) : chosen.siblingAtColumn(0);
    const ONVIF_DEVICE_EX* device = model->getOrgData(row);
    if (device == nullptr || device->is_p2p != 0)
        return;
    // The row is passed as a persistent index because the model can change while the dialog is
    // open.
    SourceCheck check(model, QPersistentModelIndex(row), token0, renderMode(), c_.window);
    Prompt::exec(check);
}
