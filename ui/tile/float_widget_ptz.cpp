// The toolbar's camera-controls panel: building it from the form's groups, opening
// it in a host column, the probe of what the camera offers, the PTZ ranges, the
// arrow, zoom and absolute moves, presets and the home position (see float_widget.h).
#include "ui/tile/float_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/camera_controls_probe.h"
#include "ui/tile/ptz_slider_range.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/text_field.h"
#include "base/sys_os.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The console's side-panel look, held by the panel itself: in full screen its host
// sits inside the tile, whose own sheet paints everything black.
const char kPanelStyle[] =
    "#cameraControlsPanel, #cameraControlsContent, #cameraControlsPanel QScrollArea,"
    " #cameraControlsPanel QStackedWidget > QWidget, #tabPTZ, #tabImageFocus, #widgetArrowPad, #widgetZoom"
    " { background: #19212C; color: #D5DCE6; }\n"
    "#cameraControlsPanel QLabel, #cameraControlsPanel QRadioButton { background: transparent; color: #D5DCE6; }\n"
    "#cameraControlsPanel QLabel#cameraControlsStatus { color: #F2B45C; }\n"
    "#cameraControlsPanel QLabel:disabled, #cameraControlsPanel QRadioButton:disabled { color: #6E7C90; }\n"
    "#cameraControlsPanel QTabWidget::pane { border: 1px solid #2A3544; background: #19212C; }\n"
    // An inactive tab reads as clearly as the panel's labels; the chosen one carries
    // the accent line.
    "#cameraControlsPanel QTabBar::tab { background: #263142; color: #D5DCE6; border: 1px solid #3E4C61;"
    " border-bottom-color: #2A3544; padding: 5px 14px; }\n"
    "#cameraControlsPanel QTabBar::tab:!selected:hover { background: #2F3C50; color: #FFFFFF; }\n"
    "#cameraControlsPanel QTabBar::tab:selected { background: #2E3B4D; color: #FFFFFF;"
    " border-color: #6AA6E8; border-bottom: 2px solid #6AA6E8; }\n"
    "#cameraControlsPanel QToolButton#btnCloseCameraControls { background: #263142; color: #F2F5F9;"
    " border: 1px solid #4A586C; border-radius: 4px; font-size: 16px; font-weight: 600; padding: 0 6px;"
    " min-width: 14px; min-height: 22px; }\n"
    "#cameraControlsPanel QToolButton#btnCloseCameraControls:hover { background: #8A2E35; border-color: #C9545E; }\n"
    "#cameraControlsPanel QPushButton { padding: 4px 6px; min-height: 18px; }\n"
    "#cameraControlsPanel QGroupBox { color: #B8C3D1; border: 1px solid #2A3544; border-radius: 4px;"
    " margin-top: 10px; padding-top: 6px; }\n"
    "#cameraControlsPanel QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }\n"
    "#cameraControlsPanel QListWidget, #cameraControlsPanel QLineEdit { background: #10161E; color: #E6EBF2;"
    " border: 1px solid #2A3544; }\n"
    "#cameraControlsPanel QListWidget::item:selected { background: #3A4F6B; }\n"
    "#cameraControlsPanel QRadioButton::indicator { width: 12px; height: 12px; border: 1px solid #8793A5;"
    " border-radius: 7px; background: #10161E; }\n"
    "#cameraControlsPanel QRadioButton::indicator:checked { background: #8FB4E8; border-color: #8FB4E8; }\n";

float sliderValue(const QSlider* slider)
{
    // Sliders count in whole hundredths, so 25 becomes 0.25 and -100 becomes -1.0. Each PTZ value
    // put into a request passes through here.
    return static_cast<float>(slider->value() / 100.0);
}

bool isValid(const QSlider* slider)
{
    // The property is set by setPTZDefRange and setPTZRange. On a slider that never received it
    // the QVariant is invalid and reads as false, so the optional part is left out.
    return slider->property("isvalid").toBool();
}

// A request built on the UI thread, handed to the worker that sends it.
template <typename T>
std::shared_ptr<T> newRequest()
{
    auto request = std::make_shared<T>();
    // Zero bytes mean that each Flag field is off and each text is empty, so a caller sets only
    // the parts it wants sent. T has to be a plain C structure for this to be valid.
    memset(request.get(), 0, sizeof(T));
    return request;
}

} // namespace

// ---- building ----

void FloatWidget::buildCameraControlsPanel()
{
    // The panel starts as a child of this widget and moves into a host at the first opening.
    // cameraControlsOpen relies on that: a panel whose parent is still this widget was never
    // opened.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("cameraControlsPanel"));
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A plain QWidget does not paint a style sheet background without this attribute.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QLatin1String(kPanelStyle));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 10, 8);

    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(tr("Camera controls"), panel);
    heading->setObjectName(QStringLiteral("cameraControlsHeading"));
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    header->addWidget(heading, 1);
    auto* close = new QToolButton(panel);
    close->setObjectName(QStringLiteral("btnCloseCameraControls"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(tr("Close camera controls"));
    close->setAccessibleName(tr("Close camera controls"));
    header->addWidget(close);
    column->addLayout(header);

    m_sourceLabel = new QLabel(panel);
    m_sourceLabel->setObjectName(QStringLiteral("cameraControlsSource"));
    m_sourceLabel->setWordWrap(true);
    // The title comes from the caller; as plain text, characters such as < or & in it are shown
    // and not read as markup. The status line below does the same for the reasons a camera gives.
    m_sourceLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_sourceLabel);

    m_statusLabel = new QLabel(panel);
    m_statusLabel->setObjectName(QStringLiteral("cameraControlsStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->hide();
    column->addWidget(m_statusLabel);
    m_lateTimer = new QTimer(this);
    // One shot for each wait: sendCameraCommand starts it and restarts it while further answers
    // are due, and cameraAnswerLate then shows the waiting text.
    m_lateTimer->setSingleShot(true);
    m_lateTimer->setInterval(kLateAnswerMs);
    connect(m_lateTimer, &QTimer::timeout, this, &FloatWidget::cameraAnswerLate);

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("cameraControlsContent"));
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 4, 0);
    // The groups leave the toolbar's grid for the panel; the toolbar keeps its row.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->widgetArrowPad, ui->widgetZoom, ui->tabWidget, ui->groupPresets}) {
        // Adding a widget to the new layout gives it a new parent but the grid must let go of it
        // first, or both layouts would claim it. From here on the parent of tabWidget is the
        // content widget, which the probe hides and shows as a whole.
        ui->gridLayout->removeWidget(w);
        groups->addWidget(w);
    }
    // Takes up the spare height, so the groups stay together at the top when some of them are
    // hidden.
    groups->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    ui->labInfo->hide();
    ui->tabWidget->tabBar()->setObjectName(QStringLiteral("cameraControlsTabs"));
    // Style sheets draw rounded tabs only: a triangular tab not chosen kept the
    // platform's light face under the panel's light text.
    ui->tabWidget->setTabShape(QTabWidget::Rounded);
    // The tab bar stays even if only one of the PTZ and focus tabs is visible.
    ui->tabWidget->setTabBarAutoHide(false);
    ui->listPreset->setEditTriggers(QAbstractItemView::NoEditTriggers);
    panel->hide();
    m_cameraControlsPanel = panel;

    connect(close, &QToolButton::clicked, this, &FloatWidget::cameraControlsClosed);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
    // Escape acts only while the keyboard focus is in the panel or one of its children, so the key
    // keeps its other uses elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FloatWidget::cameraControlsClosed);
}

// Arrow and zoom buttons work on press and release, because a continuous move lasts as long as the
// button is held. Buttons that give a single order use clicked. The focus Move button follows the
// press and release pattern too, as it serves the continuous mode as well as the others.
void FloatWidget::connectCameraControls()
{
    connect(ui->btnLeft, &QPushButton::pressed, this, &FloatWidget::slotPTZLeft);
    connect(ui->btnUp, &QPushButton::pressed, this, &FloatWidget::slotPTZUp);
    connect(ui->btnRight, &QPushButton::pressed, this, &FloatWidget::slotPTZRight);
    connect(ui->btnDown, &QPushButton::pressed, this, &FloatWidget::slotPTZDown);
    connect(ui->btnZoomIn, &QPushButton::pressed, this, &FloatWidget::slotZoomIn);
    connect(ui->btnZoomOut, &QPushButton::pressed, this, &FloatWidget::slotZoomOut);
    // All six buttons share one stop slot, which is why slotPTZStop ends pan, tilt and zoom
    // together.
    for (QPushButton* b : {ui->btnLeft, ui->btnUp, ui->btnRight, ui->btnDown, ui->btnZoomIn, ui->btnZoomOut})
        connect(b, &QPushButton::released, this, &FloatWidget::slotPTZStop);
    connect(ui->btnGotoHome, &QPushButton::clicked, this, &FloatWidget::slotGotoHome);
    connect(ui->btnSetHome, &QPushButton::clicked, this, &FloatWidget::slotSetHome);
    connect(ui->btnSetPreset, &QPushButton::clicked, this, &FloatWidget::slotSetPreset);
    connect(ui->btnGotoPreset, &QPushButton::clicked, this, &FloatWidget::slotGotoPreset);
    connect(ui->btnDeletePreset, &QPushButton::clicked, this, &FloatWidget::slotDeletePreset);
    connect(ui->rdoPTZAbsoluteMove, &QRadioButton::toggled, this, &FloatWidget::slotPTZAbsoluteMove);
    connect(ui->rdoPTZRelativeMove, &QRadioButton::toggled, this, &FloatWidget::slotPTZRelativeMove);
    connect(ui->rdoPTZContinuousMove, &QRadioButton::toggled, this, &FloatWidget::slotPTZContinuousMove);
    connect(ui->btnPTZMove, &QPushButton::clicked, this, &FloatWidget::slotPTZMove);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &FloatWidget::slotTabChanged);
    connect(ui->rdoFocusAbsoluteMove, &QRadioButton::toggled, this, &FloatWidget::slotFocusAbsoluteMove);
    connect(ui->rdoFocusRelativeMove, &QRadioButton::toggled, this, &FloatWidget::slotFocusRelativeMove);
    connect(ui->rdoFocusContinuousMove, &QRadioButton::toggled, this, &FloatWidget::slotFocusContinuousMove);
    connect(ui->btnFocusMove, &QPushButton::pressed, this, &FloatWidget::slotFocusMove);
    connect(ui->btnFocusMove, &QPushButton::released, this, &FloatWidget::slotFocusStop);

    // Every slider's value label follows it.
    m_valueLabels = {
        {ui->sliderPTZAbsPan, ui->labPTZAbsPanValue}, {ui->sliderPTZAbsTilt, ui->labPTZAbsTiltValue},
        {ui->sliderPTZAbsPanSpeed, ui->labPTZAbsPanSpeedValue},
        {ui->sliderPTZAbsTiltSpeed, ui->labPTZAbsTiltSpeedValue}, {ui->sliderPTZAbsZoom, ui->labPTZAbsZoomValue},
        {ui->sliderPTZAbsZoomSpeed, ui->labPTZAbsZoomSpeedValue}, {ui->sliderPTZRelPan, ui->labPTZRelPanValue},
        {ui->sliderPTZRelTilt, ui->labPTZRelTiltValue}, {ui->sliderPTZRelPanSpeed, ui->labPTZRelPanSpeedValue},
        {ui->sliderPTZRelTiltSpeed, ui->labPTZRelTiltSpeedValue}, {ui->sliderPTZRelZoom, ui->labPTZRelZoomValue},
        {ui->sliderPTZRelZoomSpeed, ui->labPTZRelZoomSpeedValue},
        {ui->sliderPTZConPanSpeed, ui->labPTZConPanSpeedValue},
        {ui->sliderPTZConTiltSpeed, ui->labPTZConTiltSpeedValue},
        {ui->sliderPTZConZoomSpeed, ui->labPTZConZoomSpeedValue},
        {ui->sliderFocusPosition, ui->labFocusPositionValue}, {ui->sliderFocusAbsSpeed, ui->labFocusAbsSpeedValue},
        {ui->sliderFocusDistance, ui->labFocusDistanceValue}, {ui->sliderFocusRelSpeed, ui->labFocusRelSpeedValue},
        {ui->sliderFocusConSpeed, ui->labFocusConSpeedValue}};
    for (const auto& [slider, label] : m_valueLabels) {
        // A structured binding cannot be captured by a lambda in C++17, hence the plain pointer.
        // The label is also the context object, so the connection ends with it.
        QLabel* shown = label;
        connect(slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(ptzValueText(v)); });
    }

    // Set before showPTZ, which reads it: with the flag false the arrows and zoom buttons are
    // hidden as well. Nothing is offered until a probe has answered.
    m_ptzAvailable = false;
    showPTZ(false);
    showFocus(false);
    ui->tabWidget->hide();
}

// ---- opening and closing ----

bool FloatWidget::openCameraControls(QWidget* host, const QString& title)
{
    if (host == nullptr || host->layout() == nullptr || !m_cameraControlsPanel)
        return false;
    if (!m_cameraControlsProbed) {
        if (!probeCameraControls())
            return false;
        m_cameraControlsProbed = true;
    }
    // With the probe finished and both tabs hidden there is nothing to show. While it still runs
    // the tabs are hidden too, so m_probing has to be asked first.
    if (!m_probing && !ui->tabWidget->isTabVisible(0) && !ui->tabWidget->isTabVisible(1))
        return false;
    m_sourceLabel->setText(title);
    // A panel closed in this host stays there hidden: moving it restyles every
    // control in it, which took longer than the probe's three requests.
    if (m_cameraControlsPanel->parentWidget() != host || host->layout()->indexOf(m_cameraControlsPanel) < 0)
        host->layout()->addWidget(m_cameraControlsPanel);
    m_cameraControlsPanel->show();
    host->show();
    // Set last, after a probe that may have answered during this call. applyProbe emits
    // cameraControlsUnavailable only when this is true, so such an opening reports failure by its
    // return value alone.
    m_cameraControlsShown = true;
    return true;
}

bool FloatWidget::cameraControlsOpen() const
{
    return m_cameraControlsPanel && m_cameraControlsShown && m_cameraControlsPanel->parentWidget() != this;
}

void FloatWidget::closeCameraControls()
{
    if (!cameraControlsOpen())
        return;
    bool held = false;
    for (QPushButton* b : {ui->btnLeft, ui->btnUp, ui->btnRight, ui->btnDown, ui->btnZoomIn, ui->btnZoomOut}) {
        if (b->isDown()) {
            // setDown changes the button without emitting released, so the slot that normally
            // sends the Stop is not reached. It is called by hand below, once, even if several
            // buttons were down.
            b->setDown(false);
            held = true;
        }
    }
    if (held)
        slotPTZStop();
    if (ui->btnFocusMove->isDown()) {
        // The same holds for the focus button; slotFocusStop sends a Stop only in continuous mode.
        ui->btnFocusMove->setDown(false);
        slotFocusStop();
    }
    // Hiding leaves the panel's parent unchanged, so the host can be taken from it here and
    // openCameraControls can find the panel in place next time.
    QWidget* host = m_cameraControlsPanel->parentWidget();
    m_cameraControlsPanel->hide();
    m_cameraControlsShown = false;
    // The panel waits hidden in its host for the next opening there.
    if (host)
        host->hide();
}

void FloatWidget::setCameraControlsSource(const QString& title)
{
    if (m_sourceLabel)
        m_sourceLabel->setText(title);
}

// A new profile may offer other controls, so the next opening must ask the camera again. A panel
// already open keeps what it shows until then.
void FloatWidget::setRemoteControlProfile(const QString& token)
{
    m_profileToken = token;
    m_cameraControlsProbed = false;
}

void FloatWidget::updatePresets()
{
    // Presets are read again only while someone can see them.
    if (cameraControlsOpen() && m_ptzAvailable)
        initPresets();
}

// ---- probe ----

bool FloatWidget::lookUp(ONVIF_DEVICE_EX*& device, ONVIF_PROFILE*& profile, bool ptz) const
{
    device = controlDevice(m_host, m_port, m_endpointReference);
    profile = controlProfile(device, m_profileToken);
    if (device == nullptr || profile == nullptr)
        return false;
    return !ptz || device->onvif_device.Capabilities.PTZ.support;
}

// Gathers what the probe needs into a value of its own, so the worker does not read this widget or
// the profile. The focus source is taken from the first place that has it: m_videoSourceToken,
// then the profile's video source configuration. If both are empty, the Media2 flag decides
// whether that service is asked.
CameraControlsProbe::Question FloatWidget::probeQuestion(const ONVIF_DEVICE_EX* device, const ONVIF_PROFILE* profile) const
{
    CameraControlsProbe::Question q;
    q.profileToken = QByteArray(profile->token);
    const bool local = !device->is_p2p;
    q.remote = !local;
    // A local device is asked about PTZ on its capability alone; a p2p device must also have a PTZ
    // configuration in this profile.
    q.ptz = device->onvif_device.Capabilities.PTZ.support && (local || profile->PTZConfiguration != nullptr);
    if (profile->PTZConfiguration != nullptr)
        q.nodeToken = QByteArray(profile->PTZConfiguration->PTZConfiguration.NodeToken);
    q.focus = device->onvif_device.Capabilities.Imaging.support;
    q.sourceToken = m_videoSourceToken.toUtf8();
    if (q.sourceToken.isEmpty() && profile->VideoSourceConfiguration != nullptr)
        q.sourceToken = QByteArray(profile->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken);
    q.sourceFromMedia2 = q.sourceToken.isEmpty() && getMedia2Flag();
    const _VideoSourceList* sources = device->onvif_device.VideoSources;
    // Three cases: no list yet, so the camera is asked for it; exactly one source, whose token can
    // be used; several sources, where neither field is set because the list does not tell which
    // one belongs to this channel.
    if (sources == nullptr)
        q.sourceFromList = true;
    else if (sources->next == nullptr)
        q.listedSourceToken = QByteArray(sources->VideoSource.token);
    return q;
}

bool FloatWidget::probeCameraControls()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    // The old state is cleared before anything can fail, so a camera that is gone or has neither
    // PTZ nor imaging leaves no controls of an earlier probe on show.
    m_ptzAvailable = false;
    showPTZ(false);
    showFocus(false);
    if (!lookUp(device, profile, false))
        return false;
    const CameraControlsProbe::Question question = probeQuestion(device, profile);
    if (!question.ptz && !question.focus)
        return false;
    // The camera is read on a worker; the panel opens at once and says so. Until the
    // answer its groups, all hidden, wait hidden as a whole: opening and painting the
    // panel then pass them over.
    QWidget* groups = ui->tabWidget->parentWidget();
    groups->hide();
    // Shared by the step, which fills it, and the completion callback, which reads it afterwards.
    // It lives until both are gone, even if this probe is overtaken by another.
    auto answer = std::make_shared<CameraControlsProbe::Answer>();
    m_probing = true;
    // Each probe takes a new number. If the answer to round 1 arrives when m_probeRound is already
    // 2, it is dropped and only round 2 fills the panel.
    const quint64 round = ++m_probeRound;
    const bool sent = sendCameraCommand(
        QString(), device,
        [question, answer](ONVIF_DEVICE_EX& working) {
            return CameraControlsProbe::run(working.onvif_device, question, *answer);
        },
        [this, question, answer, round](bool, const QString&) {
            if (round == m_probeRound)
                applyProbe(question, *answer);
        });
    // This comes after the send because sendCameraCommand empties the status line for a new order.
    // An answer that came during the call has cleared m_probing, and no reading text is wanted
    // then.
    if (m_probing)
        showCameraMessage(readingText());
    if (sent && m_probing)
        return true;
    // Not sent, or answered at once (no worker took it): nothing is read meanwhile.
    m_probing = false;
    groups->show();
    return ui->tabWidget->isTabVisible(0) || ui->tabWidget->isTabVisible(1);
}

void FloatWidget::applyProbe(const CameraControlsProbe::Question& question, const CameraControlsProbe::Answer& answer)
{
    m_probing = false;
    // The groups are filled in hidden and shown once: each control shown in the
    // visible panel would lay out all its ancestors again.
    QWidget* groups = ui->tabWidget->parentWidget();
    groups->hide();
    // Only the reading text is removed; another message, such as a failure told meanwhile, stays.
    if (m_statusLabel && m_statusLabel->text() == readingText())
        showCameraMessage(QString());
    // Must precede showPTZ, which shows nothing while this flag is false.
    m_ptzAvailable = question.ptz;
    // The defaults go in first and setPTZRange then narrows them by what the node tells. If no
    // node was found, the controls keep these defaults and remain usable.
    setPTZDefRange();
    if (question.ptz) {
        showPTZ(true);
        ui->listPreset->clear();
        for (const auto& [name, token] : answer.presets)
            addPreset(name, token);
        if (answer.nodeFound)
            setPTZRange(answer.node);
    } else {
        showPTZ(false);
    }
    m_focusSourceToken = answer.focusSourceToken;
    if (answer.focusOffered)
        applyFocusOptions(&answer.focusOptions, question.remote);
    else
        showFocus(false);
    // The first mode the camera offers, continuous first.
    QRadioButton* mode = !ui->rdoPTZContinuousMove->isHidden() ? ui->rdoPTZContinuousMove
        : !ui->rdoPTZRelativeMove->isHidden()                   ? ui->rdoPTZRelativeMove
        : !ui->rdoPTZAbsoluteMove->isHidden()                   ? ui->rdoPTZAbsoluteMove
                                                                : ui->rdoPTZContinuousMove;
    mode->setChecked(true);
    // Page and buttons are set by hand because toggled is not emitted when the chosen radio button
    // was checked already. For example, relative gives page 1 with the arrows shown and the Move
    // button hidden.
    ui->stackedPTZWidget->setCurrentIndex(mode == ui->rdoPTZAbsoluteMove ? 0 : mode == ui->rdoPTZRelativeMove ? 1 : 2);
    showMoveButtons(mode != ui->rdoPTZAbsoluteMove);
    ui->btnPTZMove->setVisible(mode == ui->rdoPTZAbsoluteMove);
    selectFocusMode();
    refreshValueLabels();
    // Without PTZ the current tab would be the hidden one, so the focus tab is brought forward.
    if (!ui->tabWidget->isTabVisible(0) && ui->tabWidget->isTabVisible(1))
        ui->tabWidget->setCurrentIndex(1);
    // currentChanged is not emitted when the index stays the same, so the arrows are matched to
    // the tab here. This also takes back the arrows shown above if the focus tab is current.
    slotTabChanged(ui->tabWidget->currentIndex());
    groups->show();
    // The opening tells it itself while the answer comes during it.
    if (m_cameraControlsShown && !ui->tabWidget->isTabVisible(0) && !ui->tabWidget->isTabVisible(1))
        emit cameraControlsUnavailable();
    emit cameraControlsProbed();
}

QString FloatWidget::readingText()
{
    // The text doubles as a mark: applyProbe compares the status line with it to know whether the
    // message is its own to remove.
    return tr("Reading the camera…");
}

QString FloatWidget::noControlsText()
{
    return tr("No PTZ or focus controls are available for this channel.");
}

void FloatWidget::refreshValueLabels()
{
    // A slider emits valueChanged only for a real change. A default equal to the old value would
    // leave its label untouched, so the labels are written directly after ranges are set.
    for (const auto& [slider, label] : m_valueLabels)
        label->setText(ptzValueText(slider->value()));
}

void FloatWidget::showMoveButtons(bool show)
{
    for (QPushButton* b : {ui->btnLeft, ui->btnUp, ui->btnRight, ui->btnDown, ui->btnZoomIn, ui->btnZoomOut})
        b->setVisible(show);
}

void FloatWidget::showPTZ(bool show)
{
    // The caller's wish counts only if the probe found PTZ, so a mistaken showPTZ(true) cannot
    // bring up controls the camera lacks.
    const bool on = show && m_ptzAvailable;
    ui->groupPresets->setVisible(on);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnGotoHome, ui->btnSetHome, ui->listPreset,
             ui->txtPresetName, ui->btnSetPreset, ui->btnGotoPreset, ui->btnDeletePreset})
        w->setVisible(on);
    ui->tabWidget->setTabVisible(0, on);
    if (on) {
        ui->tabWidget->show();
        // The arrows lie outside the tab widget, so they need their own test: they belong to the
        // PTZ tab and to the relative and continuous modes.
        if (ui->tabWidget->currentIndex() == 0 && !ui->rdoPTZAbsoluteMove->isChecked())
            showMoveButtons(true);
        return;
    }
    // The tab widget goes only if the focus tab is hidden as well; otherwise that tab would vanish
    // with it.
    if (!ui->tabWidget->isTabVisible(1))
        ui->tabWidget->hide();
    if (!m_ptzAvailable)
        showMoveButtons(false);
}

// Arrows and zoom stand beside the tabs, not in them, so changing tabs must hide or show them.
// Index -1, which Qt gives when no tab is current, changes nothing.
void FloatWidget::slotTabChanged(int index)
{
    if (index == 1)
        showMoveButtons(false);
    else if (index == 0)
        showMoveButtons(!ui->rdoPTZAbsoluteMove->isChecked() && m_ptzAvailable);
}

void FloatWidget::slotPTZAbsoluteMove(bool on)
{
    // toggled also reports the radio button being left. Only the one being chosen acts, so the
    // page does not depend on the order of the two signals.
    if (!on)
        return;
    ui->stackedPTZWidget->setCurrentIndex(0);
    // An absolute move has a target set by sliders and is sent by the Move button; the arrows have
    // no meaning in it and sendDirection would ignore them.
    showMoveButtons(false);
    ui->btnPTZMove->show();
}

void FloatWidget::slotPTZRelativeMove(bool on)
{
    if (!on)
        return;
    ui->stackedPTZWidget->setCurrentIndex(1);
    showMoveButtons(true);
    ui->btnPTZMove->hide();
}

void FloatWidget::slotPTZContinuousMove(bool on)
{
    if (!on)
        return;
    ui->stackedPTZWidget->setCurrentIndex(2);
    showMoveButtons(true);
    ui->btnPTZMove->hide();
}

// ---- ranges ----

void FloatWidget::setPTZDefRange()
{
    struct Default {
        QSlider* slider;
        int min;
        int max;
        int value;
    };
    // Values are hundredths. Absolute pan and tilt run from -1.0 to 1.0 and start in the middle;
    // relative steps start at 0.10 and have no negative half, because sendDirection gives them
    // their sign.
    const Default defaults[] = {
        {ui->sliderPTZAbsPan, -100, 100, 0}, {ui->sliderPTZAbsTilt, -100, 100, 0},
        {ui->sliderPTZAbsPanSpeed, 0, 100, 50}, {ui->sliderPTZAbsTiltSpeed, 0, 100, 50},
        {ui->sliderPTZAbsZoom, 0, 100, 50}, {ui->sliderPTZAbsZoomSpeed, 0, 100, 50},
        {ui->sliderPTZRelPan, 0, 100, 10}, {ui->sliderPTZRelTilt, 0, 100, 10}, {ui->sliderPTZRelZoom, 0, 100, 10},
        {ui->sliderPTZRelPanSpeed, 0, 100, 50}, {ui->sliderPTZRelTiltSpeed, 0, 100, 50},
        {ui->sliderPTZRelZoomSpeed, 0, 100, 50}, {ui->sliderPTZConPanSpeed, 0, 100, 50},
        {ui->sliderPTZConTiltSpeed, 0, 100, 50}, {ui->sliderPTZConZoomSpeed, 0, 100, 50}};
    for (const Default& d : defaults) {
        // The range comes before the value, since a slider clamps a value to the range it has at
        // that time.
        d.slider->setRange(d.min, d.max);
        d.slider->setValue(d.value);
    }
    refreshValueLabels();
    // Optional parts count as offered until a node says otherwise. This also clears a false left
    // by an earlier probe.
    for (QSlider* s : {ui->sliderPTZAbsPanSpeed, ui->sliderPTZAbsTiltSpeed, ui->sliderPTZAbsZoom,
             ui->sliderPTZAbsZoomSpeed, ui->sliderPTZRelPanSpeed, ui->sliderPTZRelTiltSpeed, ui->sliderPTZRelZoom,
             ui->sliderPTZRelZoomSpeed, ui->sliderPTZConZoomSpeed})
        s->setProperty("isvalid", true);
}

// Goes through the three modes the node may support. In each, the pan and tilt space decides
// whether the mode stays on offer, while zoom and speed only mark their sliders as valid or not. A
// slider without a space of its own keeps its default range.
void FloatWidget::setPTZRange(const onvif_PTZNode& node)
{
    const onvif_PTZSpaces& sp = node.SupportedPTZSpaces;
    const bool ptSpeed = sp.PanTiltSpeedSpaceFlag;
    const bool zSpeed = sp.ZoomSpeedSpaceFlag;

    if (sp.AbsolutePanTiltPositionSpaceFlag) {
        applyPtzRange(ui->sliderPTZAbsPan, sp.AbsolutePanTiltPositionSpace.XRange, false);
        applyPtzRange(ui->sliderPTZAbsTilt, sp.AbsolutePanTiltPositionSpace.YRange, false);
        if (ptSpeed) {
            applyPtzRange(ui->sliderPTZAbsPanSpeed, sp.PanTiltSpeedSpace.XRange, true);
            // The speed space is used as a single range for both axes, so tilt takes XRange as pan
            // does.
            applyPtzRange(ui->sliderPTZAbsTiltSpeed, sp.PanTiltSpeedSpace.XRange, true);
        }
        ui->sliderPTZAbsPanSpeed->setProperty("isvalid", ptSpeed);
        ui->sliderPTZAbsTiltSpeed->setProperty("isvalid", ptSpeed);
        if (sp.AbsoluteZoomPositionSpaceFlag)
            applyPtzRange(ui->sliderPTZAbsZoom, sp.AbsoluteZoomPositionSpace.XRange, false);
        ui->sliderPTZAbsZoom->setProperty("isvalid", bool(sp.AbsoluteZoomPositionSpaceFlag));
        if (zSpeed)
            applyPtzRange(ui->sliderPTZAbsZoomSpeed, sp.ZoomSpeedSpace.XRange, true);
        ui->sliderPTZAbsZoomSpeed->setProperty("isvalid", zSpeed);
    } else {
        ui->rdoPTZAbsoluteMove->hide();
    }

    if (sp.RelativePanTiltTranslationSpaceFlag) {
        // Pan and tilt steps have separate ranges here, X for pan and Y for tilt, unlike their
        // speeds.
        applyPtzRange(ui->sliderPTZRelPan, sp.RelativePanTiltTranslationSpace.XRange, true);
        applyPtzRange(ui->sliderPTZRelTilt, sp.RelativePanTiltTranslationSpace.YRange, true);
        if (ptSpeed) {
            applyPtzRange(ui->sliderPTZRelPanSpeed, sp.PanTiltSpeedSpace.XRange, true);
            applyPtzRange(ui->sliderPTZRelTiltSpeed, sp.PanTiltSpeedSpace.XRange, true);
        }
        ui->sliderPTZRelPanSpeed->setProperty("isvalid", ptSpeed);
        ui->sliderPTZRelTiltSpeed->setProperty("isvalid", ptSpeed);
        if (sp.RelativeZoomTranslationSpaceFlag)
            applyPtzRange(ui->sliderPTZRelZoom, sp.RelativeZoomTranslationSpace.XRange, true);
        ui->sliderPTZRelZoom->setProperty("isvalid", bool(sp.RelativeZoomTranslationSpaceFlag));
        if (zSpeed)
            applyPtzRange(ui->sliderPTZRelZoomSpeed, sp.ZoomSpeedSpace.XRange, true);
        ui->sliderPTZRelZoomSpeed->setProperty("isvalid", zSpeed);
    } else {
        ui->rdoPTZRelativeMove->hide();
    }

    if (sp.ContinuousPanTiltVelocitySpaceFlag) {
        // A continuous move has no speed space beside it: the velocity is itself the speed, so
        // these sliders carry the whole request.
        applyPtzRange(ui->sliderPTZConPanSpeed, sp.ContinuousPanTiltVelocitySpace.XRange, true);
        applyPtzRange(ui->sliderPTZConTiltSpeed, sp.ContinuousPanTiltVelocitySpace.YRange, true);
        if (sp.ContinuousZoomVelocitySpaceFlag)
            applyPtzRange(ui->sliderPTZConZoomSpeed, sp.ContinuousZoomVelocitySpace.XRange, true);
        ui->sliderPTZConZoomSpeed->setProperty("isvalid", bool(sp.ContinuousZoomVelocitySpaceFlag));
    } else {
        ui->rdoPTZContinuousMove->hide();
    }
}

// ---- the camera's answers ----

QString FloatWidget::lateAnswerText()
{
    // Like the reading text this is also a mark: when the last answer is in, sendCameraCommand
    // removes the message only if it is still this one.
    return tr("Waiting for the camera to answer…");
}

// A Stop whose refusal or time-out is told on the panel and to the tile: the camera
// may still be moving.
void FloatWidget::sendStopCommand(ONVIF_DEVICE_EX* device, CameraCommandQueue::Step step)
{
    sendCameraCommand(QStringLiteral("stop"), device, std::move(step),
        [this](bool ok, const QString& reason) {
            if (ok)
                return;
            showCameraMessage(tr("The camera did not confirm Stop: %1").arg(reason));
            emit stopNotConfirmed(reason);
        },
        true);
}

bool FloatWidget::sendCameraCommand(const QString& command, ONVIF_DEVICE_EX* device, CameraCommandQueue::Step step,
    CameraCommandQueue::Done after, bool isStop)
{
    // The queue is fetched at the first command and kept, found by host and port.
    if (!m_commands)
        m_commands = CameraCommandQueue::forCamera(m_host, m_port);
    // A new order replaces what the panel said about the last one; a Stop is the
    // end of an order already given.
    if (!isStop)
        showCameraMessage(QString());
    // Counted before enqueue because the completion callback may run inside that call; counting
    // afterwards would take the number below zero first.
    ++m_pendingCommands;
    // A timer already running is left alone, so a second command does not lengthen the wait for
    // the first.
    if (!m_lateTimer->isActive())
        m_lateTimer->start();
    const bool queued = m_commands->enqueue(device, this, std::move(step),
        [this, command, after](bool ok, const QString& reason) {
            --m_pendingCommands;
            // Internal reads and preset or home orders pass an empty name and are not announced;
            // move, stop and goto are.
            if (!command.isEmpty())
                emit cameraCommandDone(command, ok, reason);
            // Runs before the status line is tidied below. A failure text it writes differs from
            // the waiting text and so stays.
            if (after)
                after(ok, reason);
            if (m_pendingCommands > 0) {
                m_lateTimer->start(); // the next answer gets its own time
                return;
            }
            m_lateTimer->stop();
            if (m_statusLabel && m_statusLabel->text() == lateAnswerText())
                showCameraMessage(QString());
            // Emitted when no answer is due any more. With two commands pending, the first answer
            // restarts the timer and returns above; only the second gets here.
            emit cameraCommandsSettled();
        },
        !isStop);
    if (queued)
        return true;
    // The step was not taken, so its count is given back here. If others are still pending the
    // timer goes on for them.
    if (--m_pendingCommands == 0)
        m_lateTimer->stop();
    showCameraMessage(tr("The camera has not answered the commands before; this one was not sent."));
    return false;
}

// An empty text hides the label, so the line takes no room when there is nothing to say.
void FloatWidget::showCameraMessage(const QString& text)
{
    if (m_statusLabel == nullptr)
        return;
    m_statusLabel->setText(text);
    m_statusLabel->setVisible(!text.isEmpty());
}

void FloatWidget::cameraAnswerLate()
{
    // A failure the panel shows already stays.
    if (m_pendingCommands > 0 && m_statusLabel && m_statusLabel->text().isEmpty())
        showCameraMessage(lateAnswerText());
}

// ---- arrows, zoom and the absolute move ----

void FloatWidget::sendDirection(int pan, int tilt, int zoom)
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, true))
        return;
    CameraCommandQueue::Step step;
    if (ui->rdoPTZRelativeMove->isChecked()) {
        auto req = newRequest<ptz_RelativeMove_REQ>();
        // The token is copied into the request on the UI thread, so the step needs neither the
        // profile nor the sliders when it runs later.
        copyTextField(req->ProfileToken, QByteArray(profile->token));
        if (zoom == 0) {
            req->Translation.PanTiltFlag = 1;
            req->Translation.PanTilt.x = pan * sliderValue(ui->sliderPTZRelPan);
            req->Translation.PanTilt.y = tilt * sliderValue(ui->sliderPTZRelTilt);
            // The pan slider's mark stands for tilt as well: setPTZRange gives both the same
            // value.
            if (isValid(ui->sliderPTZRelPanSpeed)) {
                req->SpeedFlag = 1;
                req->Speed.PanTiltFlag = 1;
                req->Speed.PanTilt.x = sliderValue(ui->sliderPTZRelPanSpeed);
                req->Speed.PanTilt.y = sliderValue(ui->sliderPTZRelTiltSpeed);
            }
        } else {
            req->Translation.ZoomFlag = 1;
            req->Translation.Zoom.x = zoom * sliderValue(ui->sliderPTZRelZoom);
            if (isValid(ui->sliderPTZRelZoomSpeed)) {
                req->SpeedFlag = 1;
                req->Speed.ZoomFlag = 1;
                req->Speed.Zoom.x = sliderValue(ui->sliderPTZRelZoomSpeed);
            }
        }
        step = [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_RelativeMove(&working.onvif_device, req.get(), nullptr) != 0;
        };
    } else if (ui->rdoPTZContinuousMove->isChecked()) {
        auto req = newRequest<ptz_ContinuousMove_REQ>();
        copyTextField(req->ProfileToken, QByteArray(profile->token));
        if (zoom == 0) {
            req->Velocity.PanTiltFlag = 1;
            req->Velocity.PanTilt.x = pan * sliderValue(ui->sliderPTZConPanSpeed);
            req->Velocity.PanTilt.y = tilt * sliderValue(ui->sliderPTZConTiltSpeed);
        } else {
            req->Velocity.ZoomFlag = 1;
            req->Velocity.Zoom.x = zoom * sliderValue(ui->sliderPTZConZoomSpeed);
        }
        // The step holds a shared pointer to the request, which keeps it alive until the queue has
        // run and dropped the step.
        step = [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_ContinuousMove(&working.onvif_device, req.get(), nullptr) != 0;
        };
    } else {
        // Neither mode is checked, as in absolute mode, where the arrows are hidden.
        return;
    }
    sendCameraCommand(QStringLiteral("move"), device, std::move(step), [this](bool ok, const QString& reason) {
        if (!ok)
            showCameraMessage(tr("The camera did not carry out the move: %1").arg(reason));
    });
}

void FloatWidget::slotPTZLeft() { sendDirection(-1, 0, 0); }
void FloatWidget::slotPTZRight() { sendDirection(1, 0, 0); }
void FloatWidget::slotPTZUp() { sendDirection(0, 1, 0); }
void FloatWidget::slotPTZDown() { sendDirection(0, -1, 0); }
void FloatWidget::slotZoomIn() { sendDirection(0, 0, 1); }
void FloatWidget::slotZoomOut() { sendDirection(0, 0, -1); }

void FloatWidget::slotPTZStop()
{
    // A relative step ends by itself, so letting go of the button sends nothing in that mode.
    if (!ui->rdoPTZContinuousMove->isChecked())
        return;
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, true))
        return;
    auto req = newRequest<ptz_Stop_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    // The Flag fields say that the values are present, the values themselves say stop. Both are
    // set because the slot does not know which of the six buttons was released.
    req->PanTiltFlag = 1;
    req->ZoomFlag = 1;
    req->PanTilt = 1;
    req->Zoom = 1;
    // Moves carry no time-out, so an unconfirmed Stop may leave the camera moving.
    sendStopCommand(device,
        [req](ONVIF_DEVICE_EX& working) { return onvif_ptz_Stop(&working.onvif_device, req.get(), nullptr) != 0; });
}

void FloatWidget::slotPTZMove()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, true))
        return;
    auto req = newRequest<ptz_AbsoluteMove_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    req->Position.PanTiltFlag = 1;
    req->Position.PanTilt.x = sliderValue(ui->sliderPTZAbsPan);
    req->Position.PanTilt.y = sliderValue(ui->sliderPTZAbsTilt);
    // A camera without an absolute zoom space gets a position of pan and tilt alone.
    if (isValid(ui->sliderPTZAbsZoom)) {
        req->Position.ZoomFlag = 1;
        req->Position.Zoom.x = sliderValue(ui->sliderPTZAbsZoom);
    }
    // The outer flag announces a speed block, so it is set only if at least one of its two parts
    // follows. With a zoom speed but no pan and tilt speed, only the zoom part is filled.
    if (isValid(ui->sliderPTZAbsPanSpeed) || isValid(ui->sliderPTZAbsZoomSpeed)) {
        req->SpeedFlag = 1;
        if (isValid(ui->sliderPTZAbsPanSpeed)) {
            req->Speed.PanTiltFlag = 1;
            req->Speed.PanTilt.x = sliderValue(ui->sliderPTZAbsPanSpeed);
            req->Speed.PanTilt.y = sliderValue(ui->sliderPTZAbsTiltSpeed);
        }
        if (isValid(ui->sliderPTZAbsZoomSpeed)) {
            req->Speed.ZoomFlag = 1;
            req->Speed.Zoom.x = sliderValue(ui->sliderPTZAbsZoomSpeed);
        }
    }
    sendCameraCommand(
        QStringLiteral("move"), device,
        [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_AbsoluteMove(&working.onvif_device, req.get(), nullptr) != 0;
        },
        [this](bool ok, const QString& reason) {
            if (!ok)
                showCameraMessage(tr("The camera did not carry out the move: %1").arg(reason));
        });
}

// ---- presets and home ----

void FloatWidget::addPreset(const QString& name, const QString& token)
{
    auto* item = new QListWidgetItem(name);
    // The list shows the name, but the camera knows a preset by its token; goto and delete read it
    // back from this role.
    item->setData(Qt::UserRole, token);
    ui->listPreset->addItem(item);
}

void FloatWidget::initPresets()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    // A running probe brings the presets itself, so a second read would only repeat it.
    if (m_probing || !lookUp(device, profile, true))
        return;
    CameraControlsProbe::Question question;
    question.profileToken = QByteArray(profile->token);
    question.ptz = true;
    // Limits the run to the presets; ranges and focus options stay as the last full probe set
    // them.
    question.presetsOnly = true;
    auto answer = std::make_shared<CameraControlsProbe::Answer>();
    sendCameraCommand(
        QString(), device,
        [question, answer](ONVIF_DEVICE_EX& working) {
            return CameraControlsProbe::run(working.onvif_device, question, *answer);
        },
        [this, answer](bool, const QString&) {
            // Emptied only when the answer is here, so the old entries can still be used during
            // the read.
            ui->listPreset->clear();
            for (const auto& [name, token] : answer->presets)
                addPreset(name, token);
        });
}

void FloatWidget::slotSetPreset()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, true))
        return;
    QString name = ui->txtPresetName->text();
    // An empty name box gets a made-up name: the word Preset and a number from the clock, filled
    // with spaces to at least eight places.
    if (name.isEmpty())
        name = QString::asprintf("Preset%8d", static_cast<int32_t>(sys_os_get_ms()));
    auto req = newRequest<ptz_SetPreset_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    req->PresetNameFlag = 1;
    // A long name is cut at a character boundary to what the field holds.
    copyTextField(req->PresetName, name);
    // The answer's structure is needed here, unlike in the other orders, because the camera
    // returns the token of the new preset. The completion callback reads it after the step has
    // written it.
    auto res = newRequest<ptz_SetPreset_RES>();
    sendCameraCommand(
        QString(), device,
        [req, res](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_SetPreset(&working.onvif_device, req.get(), res.get()) != 0;
        },
        [this, req, res](bool ok, const QString& reason) {
            if (ok) {
                // The name is read back from the request, so the list shows it as it was sent,
                // after any cutting.
                addPreset(textField(req->PresetName), textField(res->PresetToken));
                return;
            }
            PromptRequest box;
            box.title = tr("Tips");
            box.text = tr("Set preset failed! reason : %1").arg(reason);
            Prompt::message(this, box);
        });
}

void FloatWidget::slotGotoPreset()
{
    QListWidgetItem* item = ui->listPreset->currentItem();
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    // With no entry selected nothing is looked up or sent.
    if (item == nullptr || !lookUp(device, profile, true))
        return;
    auto req = newRequest<ptz_GotoPreset_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    // Copied now, because the list may be refilled and the item deleted before the step runs.
    copyTextField(req->PresetToken, item->data(Qt::UserRole).toString());
    sendCameraCommand(
        QStringLiteral("goto"), device,
        [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_GotoPreset(&working.onvif_device, req.get(), nullptr) != 0;
        },
        [this](bool ok, const QString& reason) {
            if (ok)
                return;
            PromptRequest box;
            box.title = tr("Preset error");
            box.text = tr("Could not move to the preset. Reason: %1").arg(reason);
            Prompt::message(this, box);
        });
}

void FloatWidget::slotDeletePreset()
{
    QListWidgetItem* item = ui->listPreset->currentItem();
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (item == nullptr || !lookUp(device, profile, true))
        return;
    // Taken before the question is asked. While it is open, updatePresets may refill the list,
    // which deletes the items; from then on only this copy may be used.
    const QString token = item->data(Qt::UserRole).toString();
    if (!Prompt::confirmDestructive(this, tr("Remove preset"),
            tr("Remove preset %1 from %2?").arg(item->text(), deviceCaption(device))))
        return;
    // The question ran an event loop: the camera may have gone meanwhile.
    if (!lookUp(device, profile, true))
        return;
    // Built from the profile found by the second lookup, since the pointers from before the
    // question may no longer hold.
    auto req = newRequest<ptz_RemovePreset_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    copyTextField(req->PresetToken, token);
    sendCameraCommand(
        QString(), device,
        [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_RemovePreset(&working.onvif_device, req.get(), nullptr) != 0;
        },
        [this, token](bool ok, const QString& reason) {
            if (!ok) {
                PromptRequest box;
                box.title = tr("Tips");
                box.text = tr("Remove preset failed! reason : %1").arg(reason);
                Prompt::message(this, box);
                return;
            }
            // The entry of the removed token: the selection may have moved meanwhile.
            for (int row = 0; row < ui->listPreset->count(); ++row) {
                if (ui->listPreset->item(row)->data(Qt::UserRole).toString() == token) {
                    // takeItem removes the row and hands the item over to the caller, so it has to
                    // be deleted here. The loop ends at once because the row numbers have shifted.
                    delete ui->listPreset->takeItem(row);
                    break;
                }
            }
        });
}

void FloatWidget::slotGotoHome()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, true))
        return;
    auto req = newRequest<ptz_GotoHomePosition_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    sendCameraCommand(
        QString(), device,
        [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_GotoHomePosition(&working.onvif_device, req.get(), nullptr) != 0;
        },
        [this](bool ok, const QString& reason) {
            // A failed home move is told on the status line, as for the arrows, while the preset
            // orders open a message box.
            if (!ok)
                showCameraMessage(tr("The camera did not go to its home position: %1").arg(reason));
        });
}

void FloatWidget::slotSetHome()
{
    ONVIF_DEVICE_EX* device = nullptr;
    ONVIF_PROFILE* profile = nullptr;
    if (!lookUp(device, profile, true))
        return;
    // The request names only the profile: the camera stores the position it is in when the step
    // runs, so moves queued earlier count.
    auto req = newRequest<ptz_SetHomePosition_REQ>();
    copyTextField(req->ProfileToken, QByteArray(profile->token));
    sendCameraCommand(
        QString(), device,
        [req](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_SetHomePosition(&working.onvif_device, req.get(), nullptr) != 0;
        },
        [this](bool ok, const QString& reason) {
            if (!ok)
                showCameraMessage(tr("The camera did not store the home position: %1").arg(reason));
        });
}
