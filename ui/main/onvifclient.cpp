// The main window's life: construction in order, the form and its wiring, the
// language, fitting to the screen, the event receiver and discovery, and the
// ordered shutdown in closeEvent and the destructor.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/app_state.h"
#include "app/device_data.h"
#include "app/secret_store.h"
#include "base/sys_log.h"
#include "onvif/discovery/onvif_probe.h"
#include "onvif/events/onvif_event.h"
#include "ui/devices/device_reachability.h"
#include "ui/devices/device_tree.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/main/device_panel_splitter.h"
#include "ui/main/status_bar.h"
#include "ui/recordings/recording_replay_slot.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/tile/camera_command_queue.h"
#include "ui/kit/layout_minimum_size.h"
#include "app/worker_registry.h"
#include "ui/devices/device_list_controller.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_OnvifClient.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

QTranslator g_translator;
QTranslator g_qtTranslator;

// The window's icons live in this static library; registering them here keeps the
// linker from dropping them.
static void initWindowResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// The first show schedules the first remote synchronisation, once per process.
std::atomic_bool g_firstShowDone {false};

} // namespace

OnvifClient::Options& OnvifClient::options()
{
    static Options value;
    return value;
}

OnvifClient::OnvifClient(QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(std::make_unique<Ui_OnvifClient>()),
      workers_(std::make_unique<WorkerRegistry>()), replaySlot_(std::make_unique<RecordingReplaySlot>())
{
    initWindowResources();
    if (g_pDevData != nullptr) {
        m_ppDeviceModel = &g_pDevData->deviceModel;
        // Freeing a record stops and joins the window's workers that use it.
        g_pDevData->setWorkerStopHook([this](ONVIF_DEVICE_EX* device) { workers_->stopDevice(device); });
    }
    // The tiles' camera commands run on the window's workers too.
    CameraCommandQueue::setWorkers(workers_.get(), this);
    // The log opens before the settings are taken, so that a stored value out of
    // its range gets its WARN line in the file.
    if (getEnableLogFlag() != 0 && !AppState::LogFilePath.empty()) {
        log_time_init(AppState::LogFilePath.c_str());
        log_set_level(getLogLevel());
    }
    loadSystemConfig();
    setLanguage(m_sysConfig.sysLang);
    ui->setupUi(this);
    makeControllers();
    initDialog();
    // The vault may already have failed (or fail on the device list read below).
    PasswordVault::setUnavailableListener([this] {
        QMetaObject::invokeMethod(this, &OnvifClient::showSecretStoreNotice, Qt::QueuedConnection);
    });
    connSignalSlot();
    deviceList_->loadDeviceConfig();
    deviceList_->startDiscovery();
    deviceList_->updateDevices(false);
    reachability_->startReachability();
    wallLayoutControls_->initTour();
    workspacePanel_->startStartupViewRetries();
    g_pMainOnvifClient.store(this);
    // The agents start, and a periodic sync runs every 4000 ms (remote access's timer).
    loadP2PClientsFromDisk();
    updateOperationalStatus();
    log_ios_print(LL_INFO, "[MAIN] window ready, %d devices\n", g_pDevData != nullptr ? g_pDevData->getDeviceNums() : 0);
}

void OnvifClient::loadSystemConfig()
{
    m_sysConfig.snapshotPath = getSnapshotPath();
    m_sysConfig.recordPath = getRecordPath();
    m_sysConfig.audioDevice = getAudioDevice();
    m_sysConfig.saveDiscoveryDevice = getDiscoveryDeviceFlag() != 0;
    m_sysConfig.enableLog = getEnableLogFlag() != 0;
    m_sysConfig.subscribeEvent = getSubscribeEventFlag() != 0;
    m_sysConfig.popupVideoWindow = getPopupVideoWindowFlag() != 0;
    m_sysConfig.media2 = getMedia2Flag() != 0;
    m_sysConfig.rtpMulticast = getRtpMulticast() != 0;
    m_sysConfig.rtpOverUdp = getRtpOverUdp() != 0;
    m_sysConfig.rtspOverHttp = getRtspOverHttp() != 0;
    m_sysConfig.metadataChannel = getMetadataChannel() != 0;
    m_sysConfig.probeInterval = getProbeInterval();
    m_sysConfig.renewInterval = getRenewInterval();
    m_sysConfig.videoRenderMode = getVideoRenderMode();
    m_sysConfig.logLevel = getLogLevel();
    m_sysConfig.rtspOverHttpPort = getRtspOverHttpPort();
    m_sysConfig.sysLang = getSysLang();
    m_sysConfig.recordSize = getRecordSize();
    m_sysConfig.recordTime = getRecordTime();
    m_sysConfig.hwDecoding = getHWDecoding();
}

bool OnvifClient::wantsChinese(int language, const QLocale& system)
{
    if (language == 2)
        return true;
    if (language == 0)
        return system.language() == QLocale::Chinese;
    return false;
}

void OnvifClient::setLanguage(int language)
{
    const QLocale system = options().systemLocale.value_or(QLocale::system());
    if (!wantsChinese(language, system))
        return;
    const QString folder =
        options().translationFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options().translationFolder;
    const QString file = QDir(folder).filePath(QStringLiteral("onvifclient_zh.qm"));
    if (!g_translator.load(file)) {
        // The interface stays English; say why once in the log.
        log_ios_print(LL_WARN, "[MAIN] translation %s not loaded, the interface stays English\n",
            file.toLocal8Bit().constData());
        return;
    }
    QCoreApplication::installTranslator(&g_translator);
    // Qt's own texts (message box buttons, file dialogs) follow the interface.
    const QString qtFolder = options().qtTranslationFolder.isEmpty()
        ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
        : options().qtTranslationFolder;
    const QString qtFile = QDir(qtFolder).filePath(QStringLiteral("qtbase_zh_CN.qm"));
    if (!g_qtTranslator.load(qtFile)) {
        log_ios_print(LL_WARN, "[MAIN] Qt translation %s not loaded, standard buttons stay English\n",
            qtFile.toLocal8Bit().constData());
        return;
    }
    QCoreApplication::installTranslator(&g_qtTranslator);
}

QSize OnvifClient::fitToScreen(QSize size, QSize minimum, QSize available)
{
    return QSize(std::min(size.width(), std::max(minimum.width(), available.width() - 32)),
        std::min(size.height(), std::max(minimum.height(), available.height() - 32)));
}

void OnvifClient::initDialog()
{
    setWindowFlags(Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Vextora Client \u00B7 v14.3.0"));
    // The platform adds a differing display name to every title; keep them one.
    QGuiApplication::setApplicationDisplayName(windowTitle());
    setProperty("isTopWindow", 1);
    setPlacesItself(true);

    // The device panel and the video area share the workspace row through the
    // splitter, which takes both widgets over from the row's layout.
    auto* splitter = new DevicePanelSplitter(ui->leftWidget, ui->rightWidget, ui->btnSplitter, this);
    ui->workspaceLayout->addWidget(splitter, 1);

    auto* controlsHost = new QWidget(ui->widget);
    controlsHost->setObjectName(QStringLiteral("liveCameraControlsHost"));
    controlsHost->setFixedWidth(304);
    auto* hostLayout = new QVBoxLayout(controlsHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    ui->videoWallLayout->addWidget(controlsHost, 0);
    controlsHost->hide();
    ui->widgetManager->setCameraControlsHost(controlsHost);

    deviceList_->initDevTree();
    initLiveWorkspace();

    wallLayoutControls_->buildLayoutButtons();

    ui->layoutLayout->insertWidget(ui->layoutLayout->indexOf(ui->btnLayoutCustom) + 1,
        recordingControls_->buildStrip(ui->mainWidget));
    initMainMenu();
    initActions();
    initSystemTray();
    wallLayoutControls_->loadWallLayout();
    wallLayoutControls_->syncLayoutButtonState();

    statusBar_->startTicks();

    cameraEventIntake_->startReceiver(options().eventAddress, options().eventPort);

    // The form's minimum is a floor only: below what the layouts need in the
    // sheet's fonts and the language in use, the command bar and the wall bar clip.
    new LayoutMinimumSize(this);

    if (QScreen* current = screen())
        resize(fitToScreen(size(), minimumSize(), current->availableGeometry().size()));
}

void OnvifClient::connSignalSlot()
{
    const std::pair<QPushButton*, void (OnvifClient::*)()> clicks[] = {
        {ui->btnLayoutOne, &OnvifClient::slotLayoutOne}, {ui->btnLayoutFour, &OnvifClient::slotLayoutFour},
        {ui->btnLayoutSix, &OnvifClient::slotLayoutSix}, {ui->btnLayoutNine, &OnvifClient::slotLayoutNine},
        {ui->btnLayoutSixteen, &OnvifClient::slotLayoutSixteen}, {ui->btnLayout32, &OnvifClient::slotLayout32},
        {ui->btnLayoutCustom, &OnvifClient::slotLayoutCustom}, {ui->btnFullScreen, &OnvifClient::slotFullScreen},
        {ui->btnRefresh, &OnvifClient::slotRefresh}, {ui->btnStopAll, &OnvifClient::slotStopAll},
        {ui->btnPlayAll, &OnvifClient::slotPlayAll}, {ui->btnAddDevice, &OnvifClient::slotAddDevice}};
    for (const auto& [button, slot] : clicks)
        connect(button, &QPushButton::clicked, this, slot);
    connect(ui->editDeviceFilter, &QLineEdit::textChanged, this, &OnvifClient::slotDeviceFilterChanged);
    statusBar_->connectSources();
    connect(this, &OnvifClient::updateCurrentProfile, this, &OnvifClient::slotUpdateCurrentProfile,
        Qt::QueuedConnection);
    connect(this, &OnvifClient::getDevInfoFinished, this, &OnvifClient::slotGetDevInfoFinished, Qt::QueuedConnection);
    connect(this, &OnvifClient::eventNotify, this, &OnvifClient::slotEventNotify, Qt::QueuedConnection);
    connect(ui->devTree, &DeviceTree::doubleClicked, this, &OnvifClient::slotDevDoubleClicked);
    connect(ui->devTree, &DeviceTree::customContextMenuRequested, this, &OnvifClient::slotDevContextMenu);
    connectMenuActions();
    ui->btnPlayAll->setToolTip(tr("Refresh the live tiles and reopen available cameras in order."));
}

void OnvifClient::showEvent(QShowEvent* event)
{
    DialogTitleBar::showEvent(event);
    if (g_firstShowDone.exchange(true))
        return;
    QTimer::singleShot(3000, Qt::CoarseTimer, this, [this] { requestP2PSync(0); });
}

void OnvifClient::closeEvent(QCloseEvent* event)
{
    wallLayoutControls_->leaveFullScreen();
    reachability_->stopReachability(false);
    deviceList_->stopDiscovery();
    liveOpener_->cancelManualLanOpen();
    liveOpener_->cancelPlayAll();
    stopLiveTimers();
    recordingControls_->setRecordingCancelFlags();
    closeLiveWindows();
    cameraEventIntake_->closeMotionPopup();
    hideTrayIcon();
    wallLayoutControls_->saveWallLayout();
    recordingControls_->clearMotionRecordingScope();
    recordingControls_->stopAllLocalRecordings();
    ui->widgetManager->closeAll();
    event->accept();
}

OnvifClient::~OnvifClient()
{
    PasswordVault::setUnavailableListener({});
    reachability_->stopReachability(false);
    deviceList_->stopDiscovery();
    recordingControls_->setRecordingCancelFlags();
    stopLiveTimers();
    stopRemoteAccess();
    g_pMainOnvifClient.store(nullptr);
    reachability_->stopReachability(true);
    cameraEventIntake_->stopReceiver();
    replaySlot_->closeFor(nullptr);
    // No worker of the window may still use a record when the store is cleared.
    workers_->stopAll();
    CameraCommandQueue::setWorkers(nullptr, nullptr);
    if (g_pDevData != nullptr)
        g_pDevData->setWorkerStopHook({});
    statusBar_->disconnectSources();
    // The store outlives the window: its model must not call into a window being torn down.
    if (m_ppDeviceModel != nullptr && *m_ppDeviceModel != nullptr)
        disconnect(*m_ppDeviceModel, nullptr, this, nullptr);
    disconnect(ui->widgetManager, nullptr, this, nullptr);
    deviceList_->saveDeviceConfig();
    if (g_pDevData != nullptr)
        g_pDevData->clearDevices();
    cameraEventIntake_->releaseIntake();
    log_close();
}
