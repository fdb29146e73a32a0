// How the operator drives one tile directly: the arrow keys pan and tilt while the
// tile's camera-controls panel is open, the panel is opened and closed and handed
// its host, Escape backs out one mode at a time, and the tile goes full screen and
// back.
#include "ui/tile/video_widget.h"

#include "ui/kit/tool_tip.h"
#include "ui/tile/camera_command_queue.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_VideoWidget.h"

#include "app/device_data.h"
#include "app/text_field.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/ptz/ptz_req.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>


namespace {

// Handles direct operation of one tile: keyboard pan and tilt, the camera-controls panel, and the
// switch to full screen and back. An arrow press queues a continuous move and its release queues
// the Stop on the same camera queue, so the two stay in order. g_ptzOwner names the one tile whose
// panel is open and which takes the arrow keys; opening a panel elsewhere first resets that tile.
// The panel and full screen also share the keyboard grab: full screen holds it, gives it up while
// the panel is open, and takes it back when the panel closes.
constexpr int kControlsHostWidth = 304;
// One fixed speed for both axes; the sign gives the direction.
constexpr float kKeyboardVelocity = 0.5f;

// Pan and tilt velocity of an arrow key; false for any other key.
bool arrowVelocity(int key, float& pan, float& tilt)
{
    // Both outputs are cleared first, so an arrow moves a single axis: Left gives (-0.5, 0) and Up
    // gives (0, 0.5).
    pan = 0;
    tilt = 0;
    switch (key) {
    case Qt::Key_Left:
        pan = -kKeyboardVelocity;
        return true;
    case Qt::Key_Right:
        pan = kKeyboardVelocity;
        return true;
    case Qt::Key_Up:
        tilt = kKeyboardVelocity;
        return true;
    case Qt::Key_Down:
        tilt = -kKeyboardVelocity;
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- keyboard PTZ ----

void VideoWidget::keyPressEvent(QKeyEvent* event)
{
    // One press undoes one thing, in this order: a counting-line selection, the open panel, then
    // full screen. Escape goes no further than this tile even when there was nothing to undo.
    if (event->key() == Qt::Key_Escape) {
        if (surface()->cancelCountingLineSelection(true))
            return;
        if (m_floatWidget && m_floatWidget->cameraControlsOpen())
            resetPTZUI();
        else if (m_input.fullScreen)
            resumeWidget();
        return;
    }
    // Other keys reach the camera only while this tile owns the panel and its picture is visible;
    // otherwise the base class gets them.
    if (!m_input.ptzKeys || g_ptzOwner != this || surface()->isHidden()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A continuous move goes on until Stop, so the repeats of a held key have nothing to add.
    if (event->isAutoRepeat())
        return;
    ONVIF_DEVICE_EX* device = cameraControlDevice();
    if (device == nullptr || !device->onvif_device.Capabilities.PTZ.support)
        return;
    const ONVIF_PROFILE* profile = cameraControlProfile(device);
    // For a P2P device the profile must carry a PTZ configuration as well; a direct device is
    // accepted on its capability flag.
    if (profile == nullptr || (device->is_p2p && profile->PTZConfiguration == nullptr))
        return;
    float pan = 0;
    float tilt = 0;
    if (!arrowVelocity(event->key(), pan, tilt)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The request is shared with the queued closure, which may run after this method has returned.
    // Zeroing it leaves the flags of unused parts, such as zoom, unset.
    auto req = std::make_shared<ptz_ContinuousMove_REQ>();
    memset(req.get(), 0, sizeof(*req));
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    req->Velocity.PanTiltFlag = 1;
    req->Velocity.PanTilt.x = pan;
    req->Velocity.PanTilt.y = tilt;
    // Set once a move is really being queued, so a release with no move behind it sends no Stop.
    m_input.keyboardMove = true;
    // The camera's queue, shared with the panel, keeps this move ahead of its Stop.
    CameraCommandQueue::forCamera(m_source.host, m_source.port)->enqueue(device, this,
        [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_ContinuousMove(&working.onvif_device, req.get(), nullptr) != 0;
        },
        {});
}

void VideoWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_input.keyboardMove) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    float pan = 0;
    float tilt = 0;
    // While a move is on, releases of other keys and auto-repeat releases are swallowed; the
    // release of any arrow key ends the move.
    if (event->isAutoRepeat() || !arrowVelocity(event->key(), pan, tilt))
        return;
    stopKeyboardPTZ();
}

void VideoWidget::stopKeyboardPTZ()
{
    if (!m_input.keyboardMove)
        return;
    // Cleared first, so further calls for the same move do nothing. That lets resetPTZUI() call
    // this method without checking.
    m_input.keyboardMove = false;
    ONVIF_DEVICE_EX* device = cameraControlDevice();
    const ONVIF_PROFILE* profile = cameraControlProfile(device);
    if (device == nullptr || profile == nullptr)
        return;
    auto req = std::make_shared<ptz_Stop_REQ>();
    memset(req.get(), 0, sizeof(*req));
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    // Only pan and tilt are marked for stopping; the zoom part stays unset.
    req->PanTiltFlag = 1;
    req->PanTilt = 1;
    CameraCommandQueue::forCamera(m_source.host, m_source.port)->enqueue(device, this,
        [req](ONVIF_DEVICE_EX& working) { return onvif_ptz_Stop(&working.onvif_device, req.get(), nullptr) != 0; },
        [this](bool ok, const QString& reason) {
            // A failed Stop is shown to the operator, since the camera may still be turning.
            if (!ok)
                reportStopNotConfirmed(reason);
        },
        false);
}

void VideoWidget::reportStopNotConfirmed(const QString& reason)
{
    log_ios_print(LL_WARN, "[VideoWidget] The camera at %s did not confirm PTZ Stop: %s\r\n",
        m_source.host.toUtf8().constData(), reason.toUtf8().constData());
    showPlaybackMessage(tr("The camera did not confirm Stop: %1").arg(reason));
}

// ---- the camera-controls panel ----

void VideoWidget::resetPTZUI()
{
    // Comes before the panel is closed and ownership given up, so a move begun by a held arrow key
    // doesn't outlive the mode that started it.
    stopKeyboardPTZ();
    m_input.ptzKeys = false;
    if (m_floatWidget) {
        // Read before closing, because afterwards there is no telling whether the panel had been
        // using the keyboard.
        const bool wasOpen = m_floatWidget->cameraControlsOpen();
        m_floatWidget->closeCameraControls();
        // Full screen holds the keyboard for Escape once the panel no longer needs it.
        if (wasOpen && m_input.fullScreen && isVisible() && isActiveWindow())
            grabKeyboard();
    }
    if (g_ptzOwner == this)
        g_ptzOwner = nullptr;
}

void VideoWidget::toggleCameraControls()
{
    if (m_floatWidget && m_floatWidget->cameraControlsOpen()) {
        resetPTZUI();
        return;
    }
    if (!canOpenCameraControls())
        return;
    QWidget* host = nullptr;
    if (!m_input.fullScreen) {
        // In the normal view the panel goes into a host supplied from outside the tile; without
        // one there is nowhere to open it.
        host = m_input.cameraControlsHost;
        if (host == nullptr)
            return;
    } else {
        // Built on first use and kept for later visits to full screen. The surface has to leave
        // the vertical layout before it joins the row, where it stretches beside the fixed-width
        // host.
        if (m_input.fullScreenHost == nullptr) {
            m_input.fullScreenHost = new QWidget(this);
            m_input.fullScreenHost->setObjectName(QStringLiteral("liveCameraControlsHost"));
            m_input.fullScreenHost->setFixedWidth(kControlsHostWidth);
            // The tile's black sheet would otherwise reach the panel.
            m_input.fullScreenHost->setStyleSheet(QStringLiteral("#liveCameraControlsHost { background-color: #19212C; }"));
            m_input.fullScreenHost->setAttribute(Qt::WA_StyledBackground);
            auto* hostLayout = new QVBoxLayout(m_input.fullScreenHost);
            hostLayout->setContentsMargins(0, 0, 0, 0);
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            ui->verticalLayout->removeWidget(surface());
            row->addWidget(surface(), 1);
            row->addWidget(m_input.fullScreenHost, 0);
            ui->verticalLayout->addLayout(row, 1);
            m_input.fullScreenHost->hide();
        }
        host = m_input.fullScreenHost;
    }
    if (!m_selected)
        emit widgetSelecting(this);
    // The previous owner stops its move and closes its panel before this tile goes on, so two
    // tiles don't both answer the arrow keys.
    if (g_ptzOwner != nullptr && g_ptzOwner != this)
        g_ptzOwner->resetPTZUI();
    ensureFloatWidget();
    if (isRemoteStream()) {
        const ONVIF_PROFILE* profile = cameraControlProfile(cameraControlDevice());
        // Remote control needs a profile token; without a profile the panel is not opened.
        if (profile == nullptr)
            return;
        m_floatWidget->setRemoteControlProfile(textField(profile->token));
    }
    // The host address is the fallback title, replaced when the device model has a non-empty name
    // for the channel.
    QString title = m_source.host;
    const LiveWorkspace::Channel channel = displayChannel();
    if (g_pDevData && g_pDevData->deviceModel
        && channel.isValid()) {
        const QString name = g_pDevData->deviceModel->channelName(channel);
        if (!name.isEmpty())
            title = name;
    }
    if (m_floatWidget->openCameraControls(host, title)) {
        // Ownership and arrow keys are taken only after the panel has really opened. In full
        // screen the grab is then released, as it would keep key presses from the panel's own
        // controls.
        g_ptzOwner = this;
        m_input.ptzKeys = true;
        if (m_input.fullScreen)
            releaseKeyboard();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    ToolTip::show(QCursor::pos(), FloatWidget::noControlsText(), this);
}

// ---- full screen ----

bool VideoWidget::canMaximized() const
{
    if (m_openState.inspectionPreview)
        return false;
    for (QObject* up = parent(); up != nullptr; up = up->parent()) {
        auto* w = qobject_cast<QWidget*>(up);
        if (w == nullptr)
            continue;
        // The nearest ancestor that matches decides. The top-window mark is tested before the
        // maximized state, so a maximized top window still allows full screen, while a maximized
        // widget below it forbids it.
        if (w->property("isTopWindow").toInt() != 0)
            return true;
        if (w->isMaximized())
            return false;
    }
    return true;
}

void VideoWidget::fullScreen()
{
    if (!canMaximized())
        return;
    // Closes the panel before the tile leaves its layout. m_input.fullScreen is still false here,
    // so the reset doesn't grab the keyboard.
    resetPTZUI();
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget())
        up->hide();
    // Geometry, parent and screen must be read before setParent(nullptr), which detaches the tile;
    // resumeWidget() needs the first two to put it back.
    m_input.savedGeometry = geometry();
    m_input.savedParent = parentWidget();
    QScreen* shownOn = screen();
    setParent(nullptr);
    setWindowFlags(Qt::FramelessWindowHint);
    // Covers the screen itself too: without a window manager (a kiosk wall, Xvfb)
    // nobody acts on the maximize request.
    if (shownOn != nullptr)
        setGeometry(shownOn->availableGeometry());
    // Changing the parent hides a widget, so the tile has to be shown again explicitly.
    showMaximized();
    if (m_floatWidget)
        m_floatWidget->hide();
    grabKeyboard();
    m_input.fullScreen = true;
}

void VideoWidget::resumeWidget()
{
    // Runs while fullScreen is still set and may therefore grab the keyboard again; the
    // releaseKeyboard() near the end undoes that.
    resetPTZUI();
    // Giving the tile a parent this way also resets its window flags, so it becomes an embedded
    // widget again instead of a frameless window.
    setParent(m_input.savedParent);
    // Brings back the ancestors that fullScreen() hid, from the direct parent up to the window.
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget())
        up->show();
    showNormal();
    setGeometry(m_input.savedGeometry);
    // The parent may have been laid out again meanwhile (the panel's column closed
    // as the tile left): it places the tile anew once this geometry is set.
    if (QWidget* up = parentWidget())
        QCoreApplication::postEvent(up, new QResizeEvent(up->size(), up->size()));
    if (m_floatWidget)
        m_floatWidget->hide();
    releaseKeyboard();
    m_input.fullScreen = false;
}

void VideoWidget::slotFullscreen()
{
    if (m_input.fullScreen)
        resumeWidget();
    else
        fullScreen();
}

void VideoWidget::slotResumeNormal()
{
    resumeWidget();
}
