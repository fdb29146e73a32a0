// Wall layouts of the main window: the preset and custom layout buttons, the wall
// alone on the whole screen, the layout kept across restarts and the layout file.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_persistence.h"
#include "app/layout_file.h"
#include "ui/live/layout_file_login.h"
#include "ui/main/onvifclient_live_state.h"
#include "ui/main/app_dialogs.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The zones of the wall with, in each, what its tile plays now; zones without a
// tile keep empty texts and port 0.
Layout wallLayout(WidgetManager* wall)
{
    Layout layout;
    wall->getLayout(layout.rows, layout.cols, layout.zones);
    for (int i = 0; i < layout.zones.size(); ++i) {
        LayoutZone& zone = layout.zones[i];
        VideoWidget* tile = wall->getWidget(i);
        zone.url = tile != nullptr ? tile->streamAddress() : QString();
        zone.acct = tile != nullptr ? tile->streamAccount() : QString();
        zone.pass = tile != nullptr ? tile->streamPassword() : QString();
        zone.ip = tile != nullptr ? tile->streamHost() : QString();
        zone.port = tile != nullptr ? tile->streamPort() : 0;
    }
    return layout;
}

} // namespace

void OnvifClient::applyPresetLayout(int tiles)
{
    ui->widgetManager->setLayoutMode(tiles);
    syncLayoutButtonState();
}

void OnvifClient::slotLayoutOne()
{
    applyPresetLayout(1);
}

void OnvifClient::slotLayoutFour()
{
    applyPresetLayout(4);
}

void OnvifClient::slotLayoutSix()
{
    applyPresetLayout(6);
}

void OnvifClient::slotLayoutNine()
{
    applyPresetLayout(9);
}

void OnvifClient::slotLayoutSixteen()
{
    applyPresetLayout(16);
}

void OnvifClient::slotLayout32()
{
    applyPresetLayout(32);
}

// Sixty-four tiles leave no room for a tour page: the tour stops.
void OnvifClient::slotLayout64()
{
    stopVideoPoll();
    applyPresetLayout(64);
}

void OnvifClient::slotLayoutCustom()
{
    syncLayoutButtonState();
    std::unique_ptr<CustomLayoutDialog> dialog = AppDialogs::makers().customLayout(this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(*dialog) == QDialog::Accepted) {
        Layout layout = dialog->getLayout();
        ui->widgetManager->setLayout(layout.rows, layout.cols, layout.zones, false);
    }
    syncLayoutButtonState();
}

bool OnvifClient::wallFullScreen() const
{
    return live_ && live_->wallFullScreen;
}

void OnvifClient::slotFullScreen()
{
    if (wallFullScreen())
        return;
    QWidget* container = ui->widget;
    ui->mainLayout->removeWidget(container);
    container->setParent(nullptr);
    container->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    container->showMaximized();
    live_->wallFullScreen = true;
    hide();
    grabKeyboard();
}

void OnvifClient::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && wallFullScreen()) {
        resumeVideoWidget();
        return;
    }
    DialogTitleBar::keyPressEvent(event);
}

void OnvifClient::resumeVideoWidget()
{
    if (!wallFullScreen())
        return;
    live_->wallFullScreen = false;
    show();
    QWidget* container = ui->widget;
    container->setParent(ui->mainWidget, Qt::Widget);
    container->showNormal();
    // The wall, then the layout-controls strip below it.
    ui->mainLayout->removeItem(ui->layoutLayout);
    ui->mainLayout->addWidget(container, 1);
    ui->mainLayout->addLayout(ui->layoutLayout);
    releaseKeyboard();
}

void OnvifClient::saveVideoWindowLayout()
{
    Layout layout = wallLayout(ui->widgetManager);
    clearLegacyStreamAssignments(layout);
    saveLayout(layout);
}

void OnvifClient::loadVideoWindowLayout()
{
    Layout layout;
    getLayout(layout);
    if (layout.zones.isEmpty() || layout.zones.size() > LayoutFile::kMaxZones)
        return;
    clearLegacyStreamAssignments(layout);
    ui->widgetManager->setLayout(layout.rows, layout.cols, layout.zones, false);
}

void OnvifClient::slotSaveLayoutToFile(QString path)
{
    if (!LayoutFile::writeFile(path, wallLayout(ui->widgetManager)))
        emit saveLayoutResult(0, tr("Save layout file failed!"));
}

void OnvifClient::slotLoadLayoutFromFile(QString path)
{
    LayoutFile::ReadResult read = LayoutFile::readFile(path);
    if (read.status == LayoutFile::ReadStatus::NoZones)
        return;
    if (read.status != LayoutFile::ReadStatus::Ok) {
        emit loadLayoutResult(0, LayoutFile::statusText(read.status));
        return;
    }
    Layout& layout = read.layout;
    const bool dense = layout.zones.size() > 32;
    clearLegacyStreamAssignments(layout);
    // The file keeps no passwords: the device list or the operator gives them.
    LayoutFileLogin(this, g_pDevData).complete(layout);
    ui->widgetManager->setLayout(layout.rows, layout.cols, layout.zones, false);
    syncLayoutButtonState();
    if (dense)
        emit loadLayoutResult(1, tr("Layout restored. Open a saved view or use Play all to start the camera streams."));
}
