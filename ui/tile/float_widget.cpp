// The tile toolbar: construction, styling, the setters the tile drives and the
// width fitting (see float_widget.h).
#include "ui/tile/float_widget.h"

#include "ui/tile/toolbar_glyph.h"
#include "ui_FloatWidget.h"

#include "app/device_data.h"
#include "app/p2p_control_profile.h"
#include "app/p2p_registry_hook.h"
#include "app/text_field.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// Builds the control row laid over a tile's video, turns clicks into signals and shows the state
// pushed back through the setters. The constructor loads the form, builds the camera panel, styles
// the row and then connects it, each step using widgets made by the earlier ones. fitToVideo
// decides afresh which optional controls show, measuring the row as it hides them. The static
// lookups at the end find the device record and profile for camera commands. The style sheet below
// matches the toolbar's object name and the tileControl property, so both must stay in step with
// it.
const char kToolbarStyle[] =
    "#videoTileToolbar { background: #201e27; border-top: 1px solid #403949; }\n"
    "#videoTileToolbar *[tileControl=\"true\"] { background: transparent; color: #e6e4f1;"
    " border: 1px solid transparent; border-radius: 5px; padding: 0; }\n"
    "#videoTileToolbar #btnStream { background: #352540; color: #ecd1fb; border-color: #68467d;"
    " font-weight: 600; }\n"
    "#videoTileToolbar *[tileControl=\"true\"]:hover, #videoTileToolbar #btnStream:hover"
    " { background: #382d46; border-color: #69517d; }\n"
    "#videoTileToolbar *[tileControl=\"true\"]:pressed, #videoTileToolbar #btnStream:pressed"
    " { background: #4a305d; }\n"
    "#videoTileToolbar *[tileControl=\"true\"]:focus, #videoTileToolbar #btnStream:focus"
    " { border-color: #d09bef; }\n"
    "#videoTileToolbar *[tileControl=\"true\"]:disabled, #videoTileToolbar #btnStream:disabled"
    " { background: transparent; color: #858195; border-color: transparent; }\n"
    "#videoTileToolbar #sliderVolume { background: transparent; }\n"
    "#videoTileToolbar #sliderVolume::groove:horizontal { height: 3px; background: #51485e;"
    " border-radius: 1px; }\n"
    "#videoTileToolbar #sliderVolume::sub-page:horizontal { background: #b878e0; border-radius: 1px; }\n"
    "#videoTileToolbar #sliderVolume::handle:horizontal { width: 9px; margin: -3px 0;"
    " background: #d39bed; border-radius: 4px; }\n"
    "#videoTileToolbar #sliderVolume::handle:horizontal:hover { background: #f0d6ff; }\n";

// "mm:ss" below an hour, else "hh:mm:ss" with every digit of the hours; a negative
// time shows as zero.
QString timeText(qint64 ms)
{
    // Part seconds are cut off: 3725999 ms gives 3725 s, shown as "01:02:05". Two digits are a
    // minimum width, so 100 hours shows all three digits.
    const qint64 seconds = ms > 0 ? ms / 1000 : 0;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
}

// Most buttons show only an icon, so the tooltip text doubles as the name a screen reader gets.
void setTip(QWidget* w, const QString& tip)
{
    w->setToolTip(tip);
    w->setAccessibleName(tip);
}

QToolButton* newToolButton(QWidget* parent, const char* objectName)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(objectName));
    b->setFixedSize(24, 24);
    return b;
}

} // namespace

FloatWidget::FloatWidget(QString host, int port, QWidget* parent, const QString& endpointReference,
    const QString& profileToken, const QString& videoSourceToken)
    : QWidget(parent),
      m_endpointReference(endpointReference),
      m_profileToken(profileToken),
      m_videoSourceToken(videoSourceToken),
      ui(new Ui::FloatWidget),
      m_host(std::move(host)),
      m_port(port)
{
    ui->setupUi(this);
    // Set after setupUi so that this name stands whatever the form set; every selector in the
    // style sheet starts from it.
    setObjectName(QStringLiteral("videoTileToolbar"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    ui->gridLayout->setContentsMargins(4, 3, 4, 3);
    // Without this the layout would force its minimum size on the bar, and setGeometry could not
    // make it narrower than its contents.
    ui->gridLayout->setSizeConstraint(QLayout::SetNoConstraint);

    // The panel takes its groups out of the form, so the toolbar shows only its row.
    buildCameraControlsPanel();
    m_btnCameraControls = new QToolButton(this);
    m_btnCameraControls->setObjectName(QStringLiteral("btnCameraControls"));
    m_btnCameraControls->setText(tr("PTZ"));
    setTip(m_btnCameraControls, tr("Open camera controls (PTZ / Focus)"));
    QHBoxLayout* row = ui->horizontalLayout_9;
    // Goes just before the right spacer. styleToolbar later inserts the stream details button at
    // the same spot, so that one ends up to the right of this one.
    row->insertWidget(row->indexOf(ui->horizontalSpacerRight), m_btnCameraControls);
    connect(m_btnCameraControls, &QToolButton::clicked, this, &FloatWidget::cameraControlsRequested);

    // Needs m_btnCameraControls to exist, since it styles and sizes that button too.
    styleToolbar();
    initWidget();
}

FloatWidget::~FloatWidget()
{
    // Runs first, while the panel and the form still exist. The panel pointer is a QPointer, so it
    // is null by now if a host has already deleted the panel, and it is not deleted twice.
    closeCameraControls();
    // A panel waiting in a host is not a child of the toolbar: it goes with it.
    if (m_cameraControlsPanel && m_cameraControlsPanel->parentWidget() != this)
        delete m_cameraControlsPanel.data();
    delete ui;
}

void FloatWidget::styleToolbar()
{
    QHBoxLayout* row = ui->horizontalLayout_9;
    m_btnLocalPlayback = newToolButton(this, "btnLocalPlayback");
    m_btnLocalPlayback->setFocusPolicy(Qt::StrongFocus);
    m_btnLocalPlayback->setIcon(toolbarIcon(Glyph::LocalPlayback));
    m_btnLocalPlayback->setToolTip(tr("Local Playback — open recordings for this channel"));
    row->insertWidget(row->indexOf(ui->btnRecord) + 1, m_btnLocalPlayback);
    m_btnMotionAlerts = newToolButton(this, "btnMotionAlerts");
    row->insertWidget(row->indexOf(m_btnLocalPlayback) + 1, m_btnMotionAlerts);
    // Gives the button its icon and tooltip before the loop below copies tooltips into accessible
    // names.
    setMotionAlertControl(false);
    m_btnStreamDetails = newToolButton(this, "btnStreamDetails");
    m_btnStreamDetails->setIcon(toolbarIcon(Glyph::StreamDetails));
    m_btnStreamDetails->setToolTip(tr("Stream details"));
    row->insertWidget(row->indexOf(ui->horizontalSpacerRight), m_btnStreamDetails);
    connect(m_btnLocalPlayback, &QToolButton::clicked, this, &FloatWidget::localPlaybackRequested);
    connect(m_btnMotionAlerts, &QToolButton::clicked, this, &FloatWidget::motionAlertRequested);
    connect(m_btnStreamDetails, &QToolButton::clicked, this, &FloatWidget::streamDetailsRequested);
    // These three start hidden; fitToVideo shows them when the tile offers the feature and there
    // is room.
    m_btnLocalPlayback->hide();
    m_btnMotionAlerts->hide();
    m_btnStreamDetails->hide();

    const QList<QAbstractButton*> controls = {ui->btnStream, ui->btnPause, ui->btnStop, ui->btnMic,
        ui->btnSnapshot, ui->btnRecord, m_btnLocalPlayback, m_btnMotionAlerts, ui->btnVolume,
        m_btnCameraControls, m_btnStreamDetails};
    // Clears the form's own button styles so the toolbar's sheet rules, and sets the property its
    // selectors look for. A button added to the row needs an entry in this list to get the same
    // look.
    for (QAbstractButton* b : controls) {
        b->setStyleSheet(QString());
        b->setProperty("tileControl", true);
        b->setIconSize(QSize(18, 18));
        b->setAccessibleName(b->toolTip());
    }

    const QFontMetrics metrics(ui->btnStream->font());
    int streamWidth = 0;
    // Sizes the button for its widest caption, in the current language, so the row does not shift
    // when the stream changes. A widest text of 40 pixels gives 50; one of 30 gives the minimum,
    // 43.
    for (const QString& text : {tr("MAIN"), tr("SUB"), tr("SINGLE"), tr("URL")})
        streamWidth = qMax(streamWidth, metrics.horizontalAdvance(text));
    ui->btnStream->setFixedSize(qMax(streamWidth + 10, 43), 24);
    ui->btnStream->setIcon(QIcon());

    m_btnCameraControls->setFixedSize(36, 24);
    ui->btnStop->setIcon(toolbarIcon(Glyph::Stop));
    ui->btnSnapshot->setIcon(toolbarIcon(Glyph::Snapshot));
    ui->sliderVolume->setMaximumWidth(90);
    ui->sliderVolume->setStyleSheet(QString());

    setStreamControl(StreamMain);
    setPauseControl(false);
    setMicrophoneControl(false);
    setVolumeControl(false, false);
    ui->btnRecord->setIcon(toolbarIcon(Glyph::Record));

    // Applied last, after the tileControl properties are set, because a property changed later
    // does not by itself restyle a widget.
    setStyleSheet(QLatin1String(kToolbarStyle));
}

void FloatWidget::initWidget()
{
    connect(ui->btnStream, &QPushButton::clicked, this, &FloatWidget::switchStreamRequested);
    connect(ui->btnPause, &QPushButton::clicked, this, &FloatWidget::pause);
    connect(ui->btnStop, &QPushButton::clicked, this, &FloatWidget::stop);
    connect(ui->btnMic, &QPushButton::clicked, this, &FloatWidget::micphone);
    connect(ui->btnSnapshot, &QPushButton::clicked, this, &FloatWidget::snapshot);
    connect(ui->btnRecord, &QPushButton::clicked, this, &FloatWidget::record);
    connect(ui->btnVolume, &QPushButton::clicked, this, &FloatWidget::volume);
    connect(ui->sliderVolume, &QSlider::valueChanged, this, &FloatWidget::volumeChanged);
    // actionTriggered fires for user actions but not for setValue, so moving the slider along with
    // playback does not come back as a seek. It fires before value() is updated; a receiver must
    // read sliderPosition(). The volume slider's valueChanged, in contrast, also fires when code
    // changes the value.
    connect(ui->sliderProgress, &QSlider::actionTriggered, this, &FloatWidget::progressChanged);
    connectCameraControls();
}

// ---- setters the tile drives ----

void FloatWidget::setStreamControl(int control)
{
    QString text;
    QString tip;
    switch (control) {
    case StreamMain:
        text = tr("MAIN");
        tip = tr("Main stream selected. Switch to Sub (lower bandwidth).");
        break;
    case StreamSub:
        text = tr("SUB");
        tip = tr("Sub stream selected. Switch to Main (higher quality).");
        break;
    case StreamSingle:
        text = tr("SINGLE");
        tip = tr("This channel offers one stream profile.");
        break;
    case StreamUrl:
        text = tr("URL");
        tip = tr("Direct stream. Main / Sub selection is not available.");
        break;
    default:
        return;
    }
    ui->btnStream->setText(text);
    setTip(ui->btnStream, tip);
}

void FloatWidget::setPauseControl(bool paused)
{
    ui->btnPause->setIcon(toolbarIcon(paused ? Glyph::Play : Glyph::Pause));
    setTip(ui->btnPause, paused ? tr("Play") : tr("Pause"));
}

void FloatWidget::setMicrophoneControl(bool on)
{
    ui->btnMic->setIcon(toolbarIcon(on ? Glyph::MicrophoneOn : Glyph::Microphone));
    setTip(ui->btnMic, on ? tr("Stop microphone") : tr("Microphone"));
}

void FloatWidget::setVolumeControl(bool muted, bool restricted)
{
    // The icon follows muted alone, while restricted takes precedence in the tooltip: with both
    // set, the muted icon appears with the restore text and both controls are disabled.
    ui->btnVolume->setIcon(toolbarIcon(muted ? Glyph::Muted : Glyph::Volume));
    setTip(ui->btnVolume, restricted ? tr("Restore live audio from the bottom toolbar")
            : muted                  ? tr("Unmute audio")
                                     : tr("Mute audio"));
    ui->btnVolume->setEnabled(!restricted);
    ui->sliderVolume->setEnabled(!restricted);
}

void FloatWidget::setRecordingControl(int state, const QString& tip)
{
    const Glyph glyph = state == RecordingPending ? Glyph::RecordPending
        : state == RecordingOn                    ? Glyph::Recording
                                                  : Glyph::Record;
    ui->btnRecord->setIcon(toolbarIcon(glyph));
    setTip(ui->btnRecord, tip);
}

void FloatWidget::setMotionAlertControl(bool on)
{
    m_btnMotionAlerts->setIcon(toolbarIcon(on ? Glyph::MotionAlertOn : Glyph::MotionAlertOff));
    setTip(m_btnMotionAlerts, on ? tr("Motion notifications on — click to turn off")
                                 : tr("Enable motion notifications for this channel"));
}

void FloatWidget::setDuration(qint64 ms)
{
    ui->labDuration->setText(timeText(ms));
}

void FloatWidget::setElapse(qint64 ms)
{
    ui->labElapse->setText(timeText(ms));
}

void FloatWidget::showPause(bool show)
{
    ui->btnPause->setVisible(show);
}

void FloatWidget::showMicphone(bool show)
{
    ui->btnMic->setVisible(show);
}

void FloatWidget::showRecord(bool show)
{
    ui->btnRecord->setVisible(show);
}

// ---- fitting the bar to the video ----

void FloatWidget::collapseEdgeSpacers()
{
    // With no progress slider to fill the row, the spacers ask for the spare width at both ends.
    // Their zero size adds nothing to the minimum. A changed spacer takes effect only once the
    // layout is invalidated.
    ui->horizontalSpacerLeft->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->horizontalSpacerRight->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->horizontalLayout_9->invalidate();
}

void FloatWidget::showProgress(bool show)
{
    ui->labElapse->setVisible(show);
    ui->sliderProgress->setVisible(show);
    ui->labDuration->setVisible(show);
    if (show) {
        ui->horizontalSpacerLeft->changeSize(10, 20, QSizePolicy::Ignored, QSizePolicy::Minimum);
        ui->horizontalSpacerRight->changeSize(10, 20, QSizePolicy::Ignored, QSizePolicy::Minimum);
        ui->horizontalLayout_9->invalidate();
    } else {
        collapseEdgeSpacers();
    }
}

int FloatWidget::neededWidth() const
{
    // Drops the cached sizes so that controls just shown or hidden count correctly. Hidden widgets
    // take no room, so the result falls as fitToVideo hides them. The 8 is the left and right
    // margin of 4 each set in the constructor: a row of 300 needs 308.
    ui->horizontalLayout_9->invalidate();
    return ui->horizontalLayout_9->minimumSize().width() + 8;
}

bool FloatWidget::fitToVideo(const QSize& surface, bool remoteStream, bool cameraControls, bool hasDuration,
    bool streamDetails, bool localPlayback, bool motionAlerts)
{
    // Every call starts again from the flags, so a control dropped on a narrow surface returns on
    // a wider one. This also overrides an earlier showMicphone or showProgress.
    m_btnCameraControls->setVisible(cameraControls);
    m_btnStreamDetails->setVisible(streamDetails && !remoteStream);
    m_btnLocalPlayback->setVisible(localPlayback && !remoteStream);
    m_btnMotionAlerts->setVisible(motionAlerts && !remoteStream);
    ui->btnVolume->setVisible(!remoteStream);
    ui->btnMic->setVisible(!remoteStream);
    ui->sliderVolume->setVisible(!remoteStream);
    showProgress(hasDuration && !remoteStream);

    const int width = surface.width();
    // The progress group goes first and as a whole, since a time label means little without its
    // slider.
    if (width < neededWidth()) {
        ui->labElapse->hide();
        ui->sliderProgress->hide();
        ui->labDuration->hide();
        collapseEdgeSpacers();
    }
    // Least important first.
    const QList<QWidget*> dropOrder = {ui->sliderVolume, m_btnStreamDetails, m_btnCameraControls,
        m_btnMotionAlerts, m_btnLocalPlayback};
    // Measures before each hide and stops as soon as the row fits. If the row needs 430 on a width
    // of 400 and hiding the volume slider brings it to 330, the other buttons stay. Stream, pause,
    // stop, snapshot and record are not in the list, so they set the smallest width that can fit.
    for (QWidget* w : dropOrder) {
        if (width >= neededWidth())
            break;
        w->hide();
    }
    // Checks again because the loop does not measure after its last hide. On a false return the
    // visibility has changed but the geometry has not.
    if (width < neededWidth())
        return false;

    // The 6 is the top and bottom margin of 3 each. A row 24 high makes a bar of 30, which needs a
    // surface at least 60 high, so the bar never covers more than half of the video. On a height
    // of 240 it sits at y 210.
    const int barHeight = ui->horizontalLayout_9->minimumSize().height() + 6;
    if (surface.height() < 2 * barHeight)
        return false;
    setGeometry(0, surface.height() - barHeight, width, barHeight);
    return true;
}

// ---- mouse on the bar itself ----

void FloatWidget::mousePressEvent(QMouseEvent* event)
{
    // Emitted for every button and before contextMenu, so directly connected receivers handle the
    // selection before the menu opens. The base handler is not called, so the press stays accepted
    // and does not go on to the video surface.
    emit widgetSelecting();
    if (event->button() == Qt::RightButton)
        emit contextMenu(event->globalPosition().toPoint());
}

void FloatWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    emit doubleClicked();
}

// ---- camera controls ----

ONVIF_DEVICE_EX* FloatWidget::controlDevice(const QString& host, int port, const QString& endpointReference)
{
    if (g_pDevData == nullptr || host.isEmpty())
        return nullptr;
    ONVIF_DEVICE_EX* device = nullptr;
    if (host.startsWith(QLatin1String("p2p://"))) {
        const QString uuid = host.mid(6);
        const auto peer = p2p_get_peer_for_uuid(uuid.toStdString());
        if (!peer || !peer->controlChannelOpen())
            return nullptr;
        device = g_pDevData->findP2PDeviceByUuid(uuid.toUtf8().constData());
        // A record qualifies once online with its information read through.
        if (device == nullptr || device->state != 1 || device->info_thread != 0 || device->fail_count != 0
            || device->login_required)
            return nullptr;
    } else {
        device = g_pDevData->findDevice(host, port);
        if (device == nullptr || device->is_p2p || device->info_thread != 0)
            return nullptr;
    }
    // Guards against another camera now answering at the same address. An empty reference skips
    // the check.
    if (!endpointReference.isEmpty()
        && textField(device->onvif_device.binfo.EndpointReference) != endpointReference)
        return nullptr;
    return device;
}

ONVIF_PROFILE* FloatWidget::controlProfile(const ONVIF_DEVICE_EX* device, const QString& token)
{
    if (device == nullptr)
        return nullptr;
    // Only a local device falls back to its current profile, which can itself be null.
    if (token.isEmpty())
        return device->is_p2p ? nullptr : device->onvif_device.curProfile;
    // A token that no longer matches gives null, not the current profile, so a command cannot go
    // to a different profile than the one named.
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next)
        if (textField(p->token) == token)
            return p;
    return nullptr;
}

ONVIF_PROFILE* FloatWidget::remoteControlProfile(const ONVIF_DEVICE_EX* device, const QString& uri)
{
    return p2pOnvifProfileForUri(device, uri);
}
