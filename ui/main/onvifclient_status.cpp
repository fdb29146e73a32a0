// The status bar: how many devices are reachable, how many tiles have a stream, the
// status pill and the notice that passwords stay in the settings file. The counters
// follow the store's model and the wall as they change; the periodic tick also
// re-applies the device filter. A Discover click puts a notice in the pill:
// discovery runs, then how many cameras answered.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <optional>

// A notice shown in the pill in place of its operational text, and the running
// Discover round with the endpoints that answered it.
struct OnvifClientStatus {
    bool refreshPending = false;
    QString noticeText;
    const char* noticeState = "neutral";
    QTimer noticeTimer; // single shot: the notice ends
    std::optional<QSet<QString>> roundAnswers;
    QTimer roundTimer; // single shot: the round ends
};

void OnvifClientStatusDeleter::operator()(OnvifClientStatus* state) const
{
    delete state;
}

namespace {

// What the pill and the counters are made of.
struct DeviceCounts {
    int devices = 0;   // top-level rows
    int reachable = 0; // online
    int pending = 0;   // not online, their check pending
    int needLogin = 0; // online, but their login was refused
};

DeviceCounts countDevices(const DeviceModel& model)
{
    DeviceCounts counts;
    for (int row = 0; row < model.rowCount(); row++) {
        const QModelIndex index = model.index(row, 0);
        counts.devices++;
        const ONVIF_DEVICE_EX* device = model.getOrgData(index);
        if (device != nullptr && device->state == 1) {
            counts.reachable++;
            if (device->login_required != 0)
                counts.needLogin++;
        } else if (model.lanCheckPending(index)) {
            counts.pending++;
        }
    }
    return counts;
}

} // namespace

void OnvifClient::connectStatusSources()
{
    status_.reset(new OnvifClientStatus);
    status_->noticeTimer.setSingleShot(true);
    connect(&status_->noticeTimer, &QTimer::timeout, this, [this] {
        status_->noticeText.clear();
        refreshStatusTexts();
    });
    status_->roundTimer.setSingleShot(true);
    connect(&status_->roundTimer, &QTimer::timeout, this, &OnvifClient::finishDiscoveryRound);
    connect(this, &OnvifClient::probeMatched, this, &OnvifClient::noteProbeMatched, Qt::QueuedConnection);

    if (DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &OnvifClient::scheduleStatusTexts);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &OnvifClient::scheduleStatusTexts);
        connect(model, &QAbstractItemModel::dataChanged, this, &OnvifClient::scheduleStatusTexts);
        connect(model, &QAbstractItemModel::modelReset, this, &OnvifClient::scheduleStatusTexts);
    }
    connect(ui->widgetManager, &WidgetManager::layoutChanged, this, &OnvifClient::scheduleStatusTexts);
    connect(ui->widgetManager, &WidgetManager::tileStreamsChanged, this, &OnvifClient::scheduleStatusTexts);
}

void OnvifClient::disconnectStatusSources()
{
    // The store outlives the window: its model must not call into a window being torn down.
    if (m_ppDeviceModel != nullptr && *m_ppDeviceModel != nullptr)
        disconnect(*m_ppDeviceModel, nullptr, this, nullptr);
    disconnect(ui->widgetManager, nullptr, this, nullptr);
}

void OnvifClient::scheduleStatusTexts()
{
    // A burst of changes (a read filling a row, the wall re-laid out) costs one refresh.
    if (!status_ || status_->refreshPending)
        return;
    status_->refreshPending = true;
    QMetaObject::invokeMethod(this, [this] {
        status_->refreshPending = false;
        refreshStatusTexts();
    }, Qt::QueuedConnection);
}

void OnvifClient::updateOperationalStatus()
{
    if (m_ppDeviceModel == nullptr || *m_ppDeviceModel == nullptr)
        return;
    refreshStatusTexts();
    if (workspaceTabs_ == nullptr || workspaceTabs_->currentIndex() <= 0)
        slotDeviceFilterChanged(ui->editDeviceFilter->text());
}

void OnvifClient::refreshStatusTexts()
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (model == nullptr)
        return;
    const DeviceCounts counts = countDevices(*model);
    const int tiles = ui->widgetManager->getWidgetNums();
    int streaming = 0;
    for (int i = 0; i < tiles; i++) {
        if (!ui->widgetManager->getWidget(i)->streamAddress().isEmpty())
            streaming++;
    }

    ui->labelDeviceSummary->setText(counts.pending > 0
            ? tr("Checking\u2026")
            : tr("%1 / %2 reachable").arg(counts.reachable).arg(counts.devices));
    ui->labelDeviceSummary->setToolTip(tr("Last known status of all devices, including those hidden by filters. A "
                                          "reachable device may still require login or have no video stream."));
    ui->labelOperationalStatus->setText(tr("Tiles with a stream assigned: %1 / %2").arg(streaming).arg(tiles));

    if (status_ && !status_->noticeText.isEmpty()) {
        setStatusPill(status_->noticeText, status_->noticeState);
        return;
    }
    // English needs two texts for the count's number; each takes the count as %n.
    const int login = counts.needLogin;
    const QString loginText =
        login == 1 ? tr("%n camera needs a login", nullptr, login) : tr("%n cameras need a login", nullptr, login);
    const int offline = counts.devices - counts.reachable;
    if (counts.devices == 0)
        setStatusPill(tr("Ready \u2014 add or discover a camera to begin"), "neutral");
    else if (offline == 0 && login == 0)
        setStatusPill(tr("All devices reachable \u2014 see the tiles for video status"), "ok");
    else if (offline == 0)
        setStatusPill(loginText, "warning");
    else if (counts.pending > 0)
        setStatusPill(tr("Checking camera availability\u2026"), "neutral");
    else if (counts.reachable == 0)
        setStatusPill(tr("No cameras are currently online"), "error");
    else if (login == 0)
        setStatusPill(tr("Attention required \u2014 %1 camera(s) offline").arg(offline), "warning");
    else
        setStatusPill(tr("Attention required \u2014 %1 camera(s) offline \u00B7 %2").arg(offline).arg(loginText),
            "warning");
}

void OnvifClient::setStatusPill(const QString& text, const char* state)
{
    QLabel* label = ui->labelConnectionStatus;
    label->setText(text);
    if (label->property("statusState").toString() != QLatin1String(state)) {
        label->setProperty("statusState", QString::fromLatin1(state));
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

void OnvifClient::showStatusNotice(const QString& text, const char* state, int durationMs)
{
    if (!status_)
        return;
    status_->noticeText = text;
    status_->noticeState = state;
    setStatusPill(text, state);
    // A running round keeps its own timer and says its result when it ends.
    if (!status_->roundAnswers)
        status_->noticeTimer.start(durationMs);
}

// ---- the Discover round ----

void OnvifClient::beginDiscoveryRound()
{
    if (!status_)
        return;
    status_->roundAnswers.emplace();
    status_->noticeTimer.stop(); // the notice stays until the round ends
    status_->noticeText = tr("Discovering and refreshing cameras...");
    status_->noticeState = "neutral";
    setStatusPill(status_->noticeText, status_->noticeState);
    status_->roundTimer.start(options().discoveryRoundMs);
}

void OnvifClient::noteProbeMatched(const QString& endpoint)
{
    if (status_ && status_->roundAnswers)
        status_->roundAnswers->insert(endpoint);
}

void OnvifClient::finishDiscoveryRound()
{
    if (!status_ || !status_->roundAnswers)
        return;
    const int answered = int(status_->roundAnswers->size());
    status_->roundAnswers.reset();
    status_->roundTimer.stop();
    if (answered == 0) {
        status_->noticeText = tr("No camera answered discovery");
        status_->noticeState = "warning";
    } else {
        status_->noticeText = answered == 1 ? tr("%n camera answered discovery", nullptr, answered)
                                            : tr("%n cameras answered discovery", nullptr, answered);
        status_->noticeState = "ok";
    }
    status_->noticeTimer.start(options().discoveryNoticeMs);
    refreshStatusTexts();
}

void OnvifClient::showSecretStoreNotice()
{
    QLabel* notice = ui->labelSecretStoreNotice;
    if (!notice->isHidden())
        return; // told once per session
    notice->setText(tr("No secret store answered: passwords are kept in the settings file, readable by you only"));
    notice->setToolTip(tr("Start a desktop keyring (Secret Service) so that device passwords are kept there."));
    notice->show();
}
