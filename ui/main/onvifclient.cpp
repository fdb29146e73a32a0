// The placeholder main window: its text, and the duties of the window's life.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/app_state.h"
#include "app/device_data.h"
#include "base/sys_log.h"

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
    layout->addStretch();
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(summary_, 0, Qt::AlignHCenter);
    layout->addStretch();
    resize(640, 360);

    g_pMainOnvifClient = this;
    loadDeviceConfig();
    updateSummary();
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
    if (getEnableLogFlag() == 0)
        return;
    log_set_level(getLogLevel());
    log_time_init(AppState::LogFilePath.c_str());
}

void OnvifClient::updateSummary()
{
    const int devices = g_pDevData != nullptr ? g_pDevData->getDeviceNums() : 0;
    summary_->setText(tr("The device store holds %n device(s).", nullptr, devices));
}
