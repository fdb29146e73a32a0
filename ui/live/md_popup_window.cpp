// The motion pop-up window.
#include "ui/live/md_popup_window.h"

#include "app/app_settings.h"
#include "app/live_stream_select.h"
#include "app/text_field.h"
#include "base/sys_os.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_MDPopupWindow.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

// The video source a pop-up tile was opened for (a property of the tile).
constexpr char kSourceProperty[] = "vxMotionSource";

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

// The stream of the channel: the current profile's when it belongs to that
// channel (or none is named), else the channel's main stream.
QString channelStreamUri(const ONVIF_DEVICE_EX* device, const QString& source)
{
    const ONVIF_PROFILE* current = device->onvif_device.curProfile;
    const bool currentFits = current != nullptr &&
        (source.isEmpty() ||
            (current->VideoSourceConfiguration != nullptr &&
                textField(current->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken) == source));
    if (currentFits)
        return textField(current->StreamUri);
    if (source.isEmpty())
        return QString();
    return selectOnvifLiveStream(DeviceFacts(device), source, StreamKind::Main).uri;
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
    // Motion arrives while the operator types elsewhere: the window comes up
    // without the keyboard and blocks no other window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowModality(Qt::NonModal);
    // A window shown without activation goes below the active one unless it asks
    // to stay on top: an alarm under the maximized console is an alarm nobody sees.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

MDPopupWindow::~MDPopupWindow() = default;

WidgetManager* MDPopupWindow::wall() const
{
    return ui->videoParent;
}

bool MDPopupWindow::isVideoWindowExist(const QString& host, int port, const QString& sourceToken) const
{
    const WidgetManager* wall = ui->videoParent;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        const VideoWidget* tile = wall->getWidget(i);
        if (tile != nullptr && !tile->source().address.isEmpty() && tile->source().host == host &&
            tile->source().port == port && tile->property(kSourceProperty).toString() == sourceToken)
            return true;
    }
    return false;
}

void MDPopupWindow::addMDDevice(ONVIF_DEVICE_EX* device, const MotionPopupSource& motion)
{
    if (device == nullptr)
        return;
    const ONVIF_DEVICE& onvif = device->onvif_device;
    const QString host = textField(onvif.binfo.XAddr.host);
    const int port = onvif.binfo.XAddr.port;
    const QString camera = motion.cameraName.isEmpty() ? host : motion.cameraName;
    const QString name = motion.channelName.isEmpty() || motion.channelName == camera
        ? camera
        : QStringLiteral("%1 \u00B7 %2").arg(camera, motion.channelName);
    auto retitle = [this, &name] {
        int shown = 0;
        for (int i = 0; i < ui->videoParent->getWidgetNums(); ++i) {
            const VideoWidget* tile = ui->videoParent->getWidget(i);
            shown += tile != nullptr && !tile->source().address.isEmpty();
        }
        setWindowTitle(shown > 1 ? tr("Motion detected: %1 and %n more", nullptr, shown - 1).arg(name)
                                 : tr("Motion detected: %1").arg(name));
    };
    if (isVideoWindowExist(host, port, motion.sourceToken)) {
        retitle();
        return;
    }
    const QString uri = channelStreamUri(device, motion.sourceToken);
    if (uri.isEmpty())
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
    if (tile == nullptr)
        return;
    tile->setRenderMode(getVideoRenderMode());
    tile->setMediaInfo({.address = uri, .account = textField(onvif.username), .password = textField(onvif.password),
        .host = host, .port = port});
    tile->setProperty(kSourceProperty, motion.sourceToken);
    retitle();
}

bool MDPopupWindow::reopenHeld() const
{
    return m_closedOnce && nowMs() - m_closedAt <= kReopenHoldMs;
}

void MDPopupWindow::show()
{
    if (isVisible() || reopenHeld())
        return;
    QWidget* active = QApplication::activeWindow();
    m_handBackTo = active != this ? active : nullptr;
    m_handBackFocus = m_handBackTo ? QApplication::focusWidget() : nullptr;
    DialogTitleBar::show();
}

// An activation that only the show brought goes back where it came from, with
// the keyboard focus; once the pointer has been in the window, activation is the
// operator's.
void MDPopupWindow::changeEvent(QEvent* event)
{
    DialogTitleBar::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_handBackTo)
        return;
    QWidget* back = std::exchange(m_handBackTo, nullptr);
    QWidget* focus = std::exchange(m_handBackFocus, nullptr);
    if (!back->isVisible())
        return;
    back->activateWindow();
    if (focus != nullptr && focus->window() == back)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

void MDPopupWindow::enterEvent(QEnterEvent* event)
{
    m_handBackTo = nullptr;
    m_handBackFocus = nullptr;
    DialogTitleBar::enterEvent(event);
}

// Closing ends the streams: a hidden pop-up holds no camera session.
void MDPopupWindow::closeEvent(QCloseEvent* event)
{
    m_closedAt = nowMs();
    m_closedOnce = true;
    m_handBackTo = nullptr;
    m_handBackFocus = nullptr;
    ui->videoParent->closeAll();
    ui->videoParent->setLayoutMode(1);
    setWindowTitle(tr("Motion detection popup window"));
    DialogTitleBar::closeEvent(event);
}
