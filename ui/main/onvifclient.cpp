// The placeholder main window: its text, and the duties of the window's life.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/app_state.h"
#include "app/device_data.h"
#include "base/sys_log.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/device_tree_columns.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

OnvifClient::OnvifClient(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("OnvifClient"));
    setWindowTitle(QApplication::applicationDisplayName());
    startLog();

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("The main window is not built yet."), this);
    heading->setProperty("heading", true);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    summary_ = new QLabel(this);
    deviceTree_ = new DeviceTree(this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(summary_, 0, Qt::AlignHCenter);
    layout->addWidget(deviceTree_, 1);
    resize(640, 480);

    g_pMainOnvifClient = this;
    initDevTree();
    loadDeviceConfig();
    // No reachability check runs yet: the loaded devices show their state at once.
    if (g_pDevData != nullptr) {
        DeviceModel* model = g_pDevData->deviceModel;
        for (int row = 0; row < model->rowCount(); row++)
            model->setLanCheckPending(model->index(row, 0), false);
    }
    updateSummary();
    log_ios_print(LL_INFO, "[MAIN] window ready, %d devices\n", g_pDevData != nullptr ? g_pDevData->getDeviceNums() : 0);
}

void OnvifClient::initDevTree()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    g_pDevData->deviceModel->useCompactRows();
    deviceTree_->setModel(g_pDevData->deviceModel);
    deviceTree_->setLiveDropTarget(nullptr); // no video wall yet
    deviceTree_->setRootIsDecorated(true);
    deviceTree_->setIndentation(16);
    deviceTree_->setExpandsOnDoubleClick(false);
    deviceTree_->setUniformRowHeights(true);
    deviceTree_->setIconSize(QSize(16, 16));
    deviceTree_->setWordWrap(false);
    deviceTree_->setTextElideMode(Qt::ElideMiddle);
    configureDeviceTreeColumns();
}

void OnvifClient::configureDeviceTreeColumns()
{
    ::configureDeviceTreeColumns(*deviceTree_);
}

OnvifClient::~OnvifClient()
{
    saveDeviceConfig();
    if (g_pDevData != nullptr)
        g_pDevData->clearDevices();
    g_pMainOnvifClient = nullptr;
    log_close();
}

void OnvifClient::startLog()
{
    if (getEnableLogFlag() == 0 || AppState::LogFilePath.empty())
        return;
    log_set_level(getLogLevel());
    log_time_init(AppState::LogFilePath.c_str());
}

void OnvifClient::updateSummary()
{
    const int devices = g_pDevData != nullptr ? g_pDevData->getDeviceNums() : 0;
    summary_->setText(devices == 1 ? tr("The device store holds one device.")
                                   : tr("The device store holds %1 devices.").arg(devices));
}
