// The motion pop-up window.
#include "ui/live/md_popup_window.h"

#include "app/app_settings.h"
#include "app/text_field.h"
#include "base/sys_os.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_MDPopupWindow.h"

#include <QCloseEvent>

namespace {

std::function<uint32_t()>& popupClock()
{
    static std::function<uint32_t()> c;
    return c;
}

uint32_t nowMs()
{
    return popupClock() ? popupClock()() : uint32_t(sys_os_get_ms());
}

// The tile count the wall grows to when every tile is busy.
int grownLayout(int tiles)
{
    if (tiles < 4)
        return 4;
    if (tiles < 9)
        return 9;
    if (tiles < 16)
        return 16;
    return 32;
}

} // namespace

void MDPopupWindow::setClock(std::function<uint32_t()> c)
{
    popupClock() = std::move(c);
}

MDPopupWindow::MDPopupWindow(QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_MDPopupWindow)
{
    ui->setupUi(this);
    ui->videoParent->setLayoutMode(1);
}

MDPopupWindow::~MDPopupWindow() = default;

WidgetManager* MDPopupWindow::wall() const
{
    return ui->videoParent;
}

bool MDPopupWindow::isVideoWindowExist(const QString& host, int port) const
{
    return ui->videoParent->getWidget(host, port) != nullptr;
}

void MDPopupWindow::addMDDevice(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return;
    const ONVIF_DEVICE& onvif = device->onvif_device;
    const QString host = textField(onvif.binfo.XAddr.host);
    const int port = onvif.binfo.XAddr.port;
    if (isVideoWindowExist(host, port))
        return;
    WidgetManager* wall = ui->videoParent;
    VideoWidget* tile = wall->getIdleWidget();
    if (tile == nullptr) {
        const int tiles = wall->getWidgetNums();
        if (tiles < 32)
            wall->setLayoutMode(grownLayout(tiles));
        tile = wall->getIdleWidget();
        if (tile == nullptr)
            tile = wall->getWidget(0);
    }
    if (tile == nullptr || onvif.curProfile == nullptr)
        return;
    tile->setRenderMode(getVideoRenderMode());
    tile->setMediaInfo(textField(onvif.curProfile->StreamUri), textField(onvif.username), textField(onvif.password),
        host, port, 0, 0, 0, false, OnvifLiveStream {}, nullptr);
}

void MDPopupWindow::show()
{
    if (m_closedOnce && nowMs() - m_closedAt <= kReopenHoldMs)
        return;
    DialogTitleBar::show();
}

void MDPopupWindow::closeEvent(QCloseEvent* event)
{
    m_closedAt = nowMs();
    m_closedOnce = true;
    DialogTitleBar::closeEvent(event);
}
