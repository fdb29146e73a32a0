// The application settings dialog.
#include "ui/main/system_setting.h"

#include "ui/kit/prompt.h"
#include "ui/remote/remote_access_settings.h"
#include "ui_SystemSetting.h"

#include "app/app_settings.h"
#include "app/app_state.h"
#include "app/audio_device_name.h"
#include "media/audio/audio_capture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTime>
#include <QUrl>

#include <algorithm>

namespace {

// The dialog edits the size in MiB while the configuration holds KiB, hence the limit in both
// units: 1024 MiB are 1048576 KiB.
constexpr int kMaxRecordSizeMiB = 1024;
constexpr int kMaxRecordSizeKiB = kMaxRecordSizeMiB * 1024;
// Lower bound of an enabled time limit. It does not apply to 0, which stands for no limit.
constexpr int kMinRecordSeconds = 30;

// The current item's integer value, 0 when no item is current.
int currentValue(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// Makes the item with value current; none matching leaves the box without a current item.
void selectValue(QComboBox* box, int value)
{
    box->setCurrentIndex(box->findData(value));
}

} // namespace

// Keeps a reference to the caller's configuration, which must outlive the dialog. The signals are
// connected after the widgets are filled, so filling them does not trigger the slots connected
// there.
SystemSetting::SystemSetting(SysConfig& record, QWidget* parent, Qt::WindowFlags flags)
    : SystemSettingDialog(parent, flags), ui(std::make_unique<Ui_SystemSetting>()), config(record)
{
    ui->setupUi(this);
    initDialog();
    connSignalSlot();
}

SystemSetting::~SystemSetting() = default;

// Fills the form from the configuration. The lists have to be complete before a value is selected
// in them, because selection searches the items' data; that is why the fixed lists and the audio
// devices come first and the selections later.
void SystemSetting::initDialog()
{
    // 0. Remote access, on the Network tab above its closing stretch.
    m_remoteAccess = new RemoteAccessSettings(ui->tabNetwork);
    QBoxLayout* network = ui->networkLayout;
    // The closing stretch takes up the free space at the bottom. The section goes in front of it,
    // since behind it the section would be pushed to the lower edge; a layout without a stretch
    // gets it appended.
    const int last = network->count() - 1;
    if (last >= 0 && network->itemAt(last)->spacerItem() != nullptr)
        network->insertWidget(last, m_remoteAccess);
    else
        network->addWidget(m_remoteAccess);

    // 1. The fixed lists; a legacy log level can be kept but not newly chosen.
    if (config.logLevel == 0)
        ui->cmbLogLevel->addItem(tr("TRACE (legacy)"), 0);
    // At most one legacy entry is added, and only when it is the level in use. Once another level
    // is saved, the entry is missing the next time the dialog opens.
    if (config.logLevel == 1)
        ui->cmbLogLevel->addItem(tr("DEBUG (legacy)"), 1);
    // The second argument is the value that is stored. It differs from the item's position, so
    // items are found and read by their data, not by index.
    ui->cmbLogLevel->addItem(tr("INFO"), 2);
    ui->cmbLogLevel->addItem(tr("WARNING"), 3);
    ui->cmbLogLevel->addItem(tr("ERROR"), 4);
    ui->cmbLogLevel->addItem(tr("FATAL"), 5);
    ui->cmbLanguage->addItem(tr("System"), 0);
    ui->cmbLanguage->addItem(QStringLiteral("English"), 1);
    ui->cmbLanguage->addItem(QStringLiteral("简体中文"), 2);
    ui->cmbVideoRenderMode->addItem(tr("Keep the original aspect ratio"), 0);
    ui->cmbVideoRenderMode->addItem(tr("Fill the whole window"), 1);
    // Software decoding stands in for the platform decoders; the choices stay listed.
    ui->cmbHWDecoding->addItem(tr("Automatic"), 0);
    ui->cmbHWDecoding->addItem(tr("Video Tool Box"), 5);
    ui->cmbHWDecoding->addItem(tr("OPENCL"), 4);
    // Here -1 is a real value. It must not be confused with the -1 that findData() returns for
    // "not found".
    ui->cmbHWDecoding->addItem(tr("Disable"), -1);

    // 2. Audio input devices.
    fillAudioDevices();

    // 3. Plain values.
    ui->chkMetadataChannel->setChecked(config.metadataChannel);
    ui->chkEnableLog->setChecked(config.enableLog);
    // Set by hand, because the connection that ties the level box to this check box is made later,
    // in connSignalSlot().
    ui->cmbLogLevel->setEnabled(config.enableLog);
    ui->chkSaveDiscoveryDevices->setChecked(config.saveDiscoveryDevice);
    ui->chkPopupVideoWindow->setChecked(config.popupVideoWindow);
    ui->spinProbeInterval->setValue(config.probeInterval);
    ui->spinRenewInterval->setValue(config.renewInterval);
    ui->chkSubscribeEvent->setChecked(config.subscribeEvent);
    ui->chkMedia2->setChecked(config.media2);
    ui->chkRtpMulticast->setChecked(config.rtpMulticast);
    ui->chkRtpOverUdp->setChecked(config.rtpOverUdp);
    ui->chkRtspOverHttp->setChecked(config.rtspOverHttp);
    ui->spinHttpPort->setValue(config.rtspOverHttpPort);
    ui->editSnapshotPath->setText(config.snapshotPath);
    ui->editRecordPath->setText(config.recordPath);
    ui->label_renew->setText(tr("Requested subscription lifetime"));
    ui->chkSubscribeEvent->setToolTip(tr("Applies when a camera is next initialized. It does not stop an existing "
                                         "subscription or change manual Event Poll."));
    ui->chkMetadataChannel->setToolTip(
        tr("Requests metadata when a new video stream is opened. It does not enable motion detection on the camera."));
    ui->spinRenewInterval->setToolTip(tr("Requested lifetime for newly initialized camera subscriptions. The client "
                                         "renews before this time elapses."));

    // 4. and 5. Transport modes and the SRTP requirement.
    buildTransportGrid();

    // 6. Selections by value.
    selectValue(ui->cmbVideoRenderMode, config.videoRenderMode);
    selectValue(ui->cmbLogLevel, config.logLevel);
    selectValue(ui->cmbLanguage, config.sysLang);

    // 7. Tool tips and hints.
    ui->cmbHWDecoding->setToolTip(tr("Applies when a video stream is opened or reconnected."));
    ui->cmbAudioDevice->setToolTip(tr("Applies the next time talkback is started."));
    ui->networkHint->setText(tr("Transport options apply to new or reconnected streams. Change these advanced "
                                "settings only when required by the camera or network."));
    ui->label_13->setText(tr("Export or restore the video wall arrangement. Layout files keep camera user names "
                             "but no passwords."));
    ui->loggingHint->setText(tr("Logging changes take effect after restarting the client. Log files may contain "
                                "device addresses and operational metadata; keep them private."));

    // 8. to 10.
    buildLoggingRow();
    buildRecordingLimits();

    // 11. Hardware decoding: no match keeps "Automatic".
    const int hw = ui->cmbHWDecoding->findData(config.hwDecoding);
    ui->cmbHWDecoding->setCurrentIndex(hw >= 0 ? hw : 0);

    // 12. Audio device: a stored device that is gone is kept as "(unavailable)".
    config.audioDevice = effectiveAudioDeviceName(config.audioDevice);
    int audio = -1;
    for (int i = 0; i < ui->cmbAudioDevice->count(); ++i) {
        if (ui->cmbAudioDevice->itemData(i).toString() == config.audioDevice) {
            audio = i;
            break;
        }
    }
    // The extra item shows the suffix but carries the bare name as its data. Confirming without
    // touching the box therefore stores the same name again, and the device is found once it is
    // plugged back in.
    if (audio < 0 && !config.audioDevice.isEmpty()) {
        ui->cmbAudioDevice->addItem(tr("%1 (unavailable)").arg(config.audioDevice), config.audioDevice);
        audio = ui->cmbAudioDevice->count() - 1;
    }
    // When nothing matched and no name is stored, the first entry, the default device, is
    // selected.
    ui->cmbAudioDevice->setCurrentIndex(audio >= 0 ? audio : 0);
    ui->settingsTabs->setCurrentIndex(0);
}

void SystemSetting::fillAudioDevices()
{
    // The default entry names no capture device: its value is always empty (an
    // older release stored its label, which talk-back reads as empty as well).
    ui->cmbAudioDevice->addItem(tr("Default device"), defaultAudioDeviceValue());
    // Lists the capture devices as they are now; one connected while the dialog is open does not
    // appear.
    const int count = CMAudioCapture::getDeviceNums();
    for (int i = 0; i < count; ++i) {
        // The buffer is one byte longer than the size passed and its last byte is set to zero
        // after the call, so the name is terminated even when it fills the whole space.
        char name[256] = {};
        if (CMAudioCapture::getDeviceName(i, name, 255) == 0)
            continue;
        name[255] = '\0';
        const QString text = QString::fromUtf8(name);
        // The name serves as label and as value. Storing the name instead of the index keeps the
        // choice valid when the devices are listed in another order.
        ui->cmbAudioDevice->addItem(text, text);
    }
}

// Builds the radio buttons for the transport modes, moves the port field below the HTTP tunnel
// button and adds the SRTP check box that restricts the choice. The buttons come first, since the
// port row and the SRTP rule both depend on which one is checked.
void SystemSetting::buildTransportGrid()
{
    // The radio buttons take over from this check box: slotConfirm() derives the stored flag from
    // the checked mode and does not read the box.
    ui->chkRtspOverHttp->hide();
    m_transport = new QButtonGroup(this);
    m_transport->setObjectName(QStringLiteral("liveTransportModes"));
    m_transport->setExclusive(true);
    struct Mode {
        int id;
        int row;
        int column;
        int span;
        QString text;
        QString tip;
    };
    // Each row gives the mode's id, its place in the grid and its texts. Automatic spans both
    // columns; below it the left column holds the modes without TLS and the right one those with
    // it.
    const Mode modes[] = {
        {LiveTransportAutomatic, 0, 0, 2, tr("Automatic (prefer secure transport)"),
            tr("Tries RTSPS and HTTPS first when available.")},
        {LiveTransportRtsp, 1, 0, 1, tr("RTSP"), tr("Direct RTSP without TLS.")},
        {LiveTransportRtspsOnly, 1, 1, 1, tr("RTSPS only"), tr("Direct RTSP over TLS, without an HTTP tunnel.")},
        {LiveTransportHttpTunnel, 2, 0, 1, tr("RTSP over HTTP"),
            tr("HTTP tunnel without TLS. Use only on trusted networks.")},
        {LiveTransportHttpsTunnelOnly, 2, 1, 1, tr("RTSP over HTTPS only"), tr("HTTPS tunnel. Requires camera support.")},
    };
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("transportModeGrid"));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (const Mode& m : modes) {
        auto* button = new QRadioButton(m.text, ui->transportGroup);
        button->setToolTip(m.tip);
        // The mode itself is the button's id, so checkedId() is the value that slotConfirm()
        // saves.
        m_transport->addButton(button, m.id);
        grid->addWidget(button, m.row, m.column, 1, m.span);
    }
    ui->transportLayout->insertLayout(0, grid);
    // A stored mode without a button gives null here and falls back to Automatic. One button is
    // thus checked from the start, and an exclusive group keeps it so; checkedId() does not return
    // -1 later.
    if (QAbstractButton* checked = m_transport->button(getLiveTransportMode()))
        checked->setChecked(true);
    else
        m_transport->button(LiveTransportAutomatic)->setChecked(true);

    // The port row moves under "RTSP over HTTP", indented.
    QHBoxLayout* portRow = ui->httpTunnelLayout;
    // A layout that still has a parent is refused by addLayout(), so the row is taken out of its
    // old place before it joins the grid.
    ui->transportLayout->removeItem(portRow);
    portRow->removeWidget(ui->chkRtspOverHttp);
    // Runs backwards because takeAt() moves the later items down by one; counting up would skip
    // the item after each removed one. The taken item belongs to the caller, hence the delete.
    for (int i = portRow->count() - 1; i >= 0; --i) {
        if (portRow->itemAt(i)->spacerItem() != nullptr)
            delete portRow->takeAt(i);
    }
    // The single stretch at the end keeps the label and the port field together on the left.
    portRow->addStretch(1);
    portRow->setContentsMargins(22, 0, 0, 0);
    // Row 3, column 0 is the cell right below the HTTP tunnel button at row 2, column 0.
    grid->addLayout(portRow, 3, 0);
    ui->transportLayout->addWidget(ui->chkRtspOverHttp);
    // The first state is set by hand, since the handler below is connected after a button was
    // checked and does not see that change.
    const bool http = m_transport->checkedId() == LiveTransportHttpTunnel;
    ui->label_7->setVisible(http);
    ui->spinHttpPort->setVisible(http);
    ui->spinHttpPort->setEnabled(http);
    // A change of mode arrives here twice: for the button that goes off and for the one that goes
    // on. The first is skipped, so the port row is updated once per change.
    connect(m_transport, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked)
            return;
        const bool overHttp = m_transport->checkedId() == LiveTransportHttpTunnel;
        ui->label_7->setVisible(overHttp);
        ui->spinHttpPort->setVisible(overHttp);
        ui->spinHttpPort->setEnabled(overHttp);
    });

    m_srtp = new QCheckBox(tr("Require SRTP for direct Vextora streams"), ui->transportGroup);
    m_srtp->setObjectName(QStringLiteral("chkRequireVextoraSrtp"));
    m_srtp->setToolTip(tr("Requires RTSPS or an HTTPS tunnel for direct live playback. RTSP and HTTP tunneling are "
                          "unavailable while this is enabled."));
    m_srtp->setChecked(getRequireVextoraSrtp());
    ui->transportLayout->addWidget(m_srtp);
    // Moves the selection off a mode that is about to be disabled, then disables it; otherwise a
    // disabled button could stay checked and be saved. With RTSP over HTTP checked, ticking the
    // box selects Automatic, which also hides the port row through the handler above. Unticking
    // enables both modes again but does not bring back the earlier choice.
    auto applySrtp = [this](bool required) {
        const int id = m_transport->checkedId();
        if (required && (id == LiveTransportRtsp || id == LiveTransportHttpTunnel))
            m_transport->button(LiveTransportAutomatic)->setChecked(true);
        m_transport->button(LiveTransportRtsp)->setEnabled(!required);
        m_transport->button(LiveTransportHttpTunnel)->setEnabled(!required);
    };
    connect(m_srtp, &QCheckBox::toggled, this, applySrtp);
    // Applies the stored requirement once, because the box was set before its signal was
    // connected. A stored RTSP mode together with the requirement therefore opens as Automatic.
    applySrtp(m_srtp->isChecked());
}

// Puts the logging check box and a button for opening the log side by side in the first row of the
// form.
void SystemSetting::buildLoggingRow()
{
    QFormLayout* form = ui->loggingForm;
    // removeRow() deletes the widgets a row still holds, so the check box has to leave the form
    // before its old row is removed below.
    form->removeWidget(ui->chkEnableLog);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("enableLogRow"));
    row->addWidget(ui->chkEnableLog);
    row->addStretch(1);
    auto* open = new QPushButton(tr("Open log"), ui->loggingGroup);
    open->setObjectName(QStringLiteral("btnOpenDiagnosticLog"));
    open->setToolTip(tr("Open the local Vextora Client diagnostic log"));
    row->addWidget(open);
    form->removeRow(0);
    form->insertRow(0, row);
    connect(open, &QPushButton::clicked, this, [this] { openDiagnosticLog(); });
}

// Puts a check box in front of the time field and sets up the size field. Both convert between
// what is stored and what is shown: seconds to a time of day, KiB to whole MiB. slotConfirm()
// converts them back.
void SystemSetting::buildRecordingLimits()
{
    QFormLayout* form = ui->recordingLimitsForm;
    auto* holder = new QWidget(ui->recordingLimitsGroup);
    holder->setObjectName(QStringLiteral("recordTimeHolder"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    m_limitRecordTime = new QCheckBox(tr("Limit by time"), holder);
    m_limitRecordTime->setObjectName(QStringLiteral("limitRecordTime"));
    m_limitRecordTime->setToolTip(tr("When unchecked there is no time limit. Minimum when enabled: 30 seconds."));
    // The field's cell must be empty before the holder goes in, as QFormLayout does not replace a
    // widget in an occupied cell.
    form->removeWidget(ui->timeRecordTime);
    row->addWidget(m_limitRecordTime);
    row->addWidget(ui->timeRecordTime, 1);
    form->setWidget(0, QFormLayout::FieldRole, holder);
    // The time field is disabled while there is no limit, so the label's shortcut leads to the
    // check box, which can take the focus in both states.
    ui->label_duration->setBuddy(m_limitRecordTime);

    const QTime midnight(0, 0, 0);
    ui->timeRecordTime->setMinimumTime(QTime(0, 0, kMinRecordSeconds));
    // The duration is shown as a time of day, counted from midnight. addSecs() wraps around after
    // 24 hours, so the stored value is first cut to the field's maximum: with a maximum of
    // 23:59:59, 90000 seconds become 86399 instead of showing as 01:00:00.
    const int maxSeconds = midnight.secsTo(ui->timeRecordTime->maximumTime());
    const int shown = std::min(config.recordTime, maxSeconds);
    // Lifts small values to the minimum: a stored 10 shows as 00:00:30. A stored 0 does too, but
    // then the limit is unchecked and the field disabled, and the 30 seconds are just what the
    // user starts from when ticking it.
    ui->timeRecordTime->setTime(midnight.addSecs(shown > kMinRecordSeconds ? shown : kMinRecordSeconds));
    m_limitRecordTime->setChecked(config.recordTime > 0);
    ui->timeRecordTime->setEnabled(m_limitRecordTime->isChecked());
    connect(m_limitRecordTime, &QCheckBox::toggled, ui->timeRecordTime, &QWidget::setEnabled);

    ui->spinRecordSize->setRange(0, kMaxRecordSizeMiB);
    // Qt shows this text in place of the number while the field is at its minimum, here 0.
    ui->spinRecordSize->setSpecialValueText(tr("Default (1 GiB)"));
    ui->spinRecordSize->setSuffix(QStringLiteral(" MiB"));
    const int kib = config.recordSize;
    // Rounds up to whole MiB: 1500 KiB give (1500 + 1023) / 1024 = 2. A limit of 1 KiB gives 1 and
    // not 0, which would mean the default. Values below 1 count as the default and values above
    // the maximum are cut to it; the comparison comes before the addition, so a huge value cannot
    // overflow.
    ui->spinRecordSize->setValue(kib < 1 ? 0 : kib <= kMaxRecordSizeKiB ? (kib + 1023) / 1024 : kMaxRecordSizeMiB);

    auto* note = new QLabel(tr("Applies to new local recordings. When a limit is reached, recording continues in a "
                               "new file."),
        ui->recordingLimitsGroup);
    note->setObjectName(QStringLiteral("recordingLimitsNote"));
    note->setProperty("subtle", true);
    note->setWordWrap(true);
    form->addRow(note);
}

// Connects what belongs to the form itself. The buttons created in code were connected where they
// were made.
void SystemSetting::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &SystemSetting::slotConfirm);
    connect(ui->btnOpenSnapshotPath, &QPushButton::clicked, this, &SystemSetting::slotOpenSnapshotPath);
    connect(ui->btnOpenRecordPath, &QPushButton::clicked, this, &SystemSetting::slotOpenRecordPath);
    connect(ui->btnBrowseSnapshotPath, &QPushButton::clicked, this, &SystemSetting::slotBrowseSnapshotPath);
    connect(ui->btnBrowseRecordPath, &QPushButton::clicked, this, &SystemSetting::slotBrowseRecordPath);
    connect(ui->btnSaveLayout, &QPushButton::clicked, this, &SystemSetting::slotSaveLayout);
    connect(ui->btnLoadLayout, &QPushButton::clicked, this, &SystemSetting::slotLoadLayout);
    connect(ui->chkEnableLog, &QCheckBox::toggled, ui->cmbLogLevel, &QWidget::setEnabled);
}

// Shows a box that informs and asks nothing, so the answer is dropped.
void SystemSetting::warn(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    PromptRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    Prompt::message(this, request);
}

// Checks first, then copies the widgets into the shared configuration, then saves the values and
// closes. Any failed check returns with the dialog still open and none of the copying or saving
// below done.
void SystemSetting::slotConfirm()
{
    // An empty field is refused as well, since an empty path is not a folder.
    if (!QFileInfo(ui->editSnapshotPath->text()).isDir()) {
        warn(QMessageBox::Warning, tr("Invalid snapshot folder"), tr("Select an existing folder for snapshots."));
        ui->editSnapshotPath->setFocus();
        return;
    }
    if (!QFileInfo(ui->editRecordPath->text()).isDir()) {
        warn(QMessageBox::Warning, tr("Invalid recording folder"), tr("Select an existing folder for video recordings."));
        ui->editRecordPath->setFocus();
        return;
    }
    // Comes after the folder checks, so a wrong folder stops the confirmation before the remote
    // access section is asked to apply anything. A false answer keeps the dialog open.
    if (!m_remoteAccess->apply())
        return;
    const int transport = m_transport->checkedId();
    config.recordPath = ui->editRecordPath->text();
    config.snapshotPath = ui->editSnapshotPath->text();
    config.audioDevice = ui->cmbAudioDevice->currentData().toString();
    config.enableLog = ui->chkEnableLog->isChecked();
    config.logLevel = currentValue(ui->cmbLogLevel);
    config.saveDiscoveryDevice = ui->chkSaveDiscoveryDevices->isChecked();
    config.subscribeEvent = ui->chkSubscribeEvent->isChecked();
    config.probeInterval = ui->spinProbeInterval->value();
    config.renewInterval = ui->spinRenewInterval->value();
    config.popupVideoWindow = ui->chkPopupVideoWindow->isChecked();
    config.media2 = ui->chkMedia2->isChecked();
    config.rtpMulticast = ui->chkRtpMulticast->isChecked();
    config.rtpOverUdp = ui->chkRtpOverUdp->isChecked();
    // Follows from the mode, so this flag and the mode saved below cannot contradict each other.
    config.rtspOverHttp = transport == LiveTransportHttpTunnel;
    config.rtspOverHttpPort = ui->spinHttpPort->value();
    config.videoRenderMode = currentValue(ui->cmbVideoRenderMode);
    config.sysLang = currentValue(ui->cmbLanguage);
    // The reverse of buildRecordingLimits(): 00:01:30 becomes 90 seconds, an unchecked limit
    // becomes 0.
    config.recordTime = m_limitRecordTime->isChecked() ? QTime(0, 0, 0).secsTo(ui->timeRecordTime->time()) : 0;
    // Back to KiB. The field ends at 1024, so the product is at most 1048576; 0 stays 0 and keeps
    // the default. A stored 1500 KiB that was shown as 2 MiB is saved as 2048.
    config.recordSize = ui->spinRecordSize->value() * 1024;
    config.hwDecoding = currentValue(ui->cmbHWDecoding);
    config.metadataChannel = ui->chkMetadataChannel->isChecked();

    // The values are saved from the configuration filled above, so what is in memory and what is
    // stored agree.
    saveSnapshotPath(config.snapshotPath);
    saveRecordPath(config.recordPath);
    saveAudioDevice(config.audioDevice);
    saveEnableLogFlag(config.enableLog);
    saveLogLevel(config.logLevel);
    saveDiscoveryDeviceFlag(config.saveDiscoveryDevice);
    saveSubscribeEventFlag(config.subscribeEvent);
    saveProbeInterval(config.probeInterval);
    saveRenewInterval(config.renewInterval);
    savePopupVideoWindowFlag(config.popupVideoWindow);
    saveMedia2Flag(config.media2);
    saveRtpMulticast(config.rtpMulticast);
    saveRtpOverUdp(config.rtpOverUdp);
    saveRtspOverHttp(config.rtspOverHttp);
    // The cast holds because the ids were taken from this enumeration when the buttons were made.
    // The mode and the SRTP requirement below are saved straight from the widgets, without a copy
    // in the configuration.
    saveLiveTransportMode(static_cast<LiveTransportMode>(transport));
    saveRtspOverHttpPort(config.rtspOverHttpPort);
    saveRequireVextoraSrtp(m_srtp->isChecked() ? 1 : 0);
    saveVideoRenderMode(config.videoRenderMode);
    saveSysLang(config.sysLang);
    saveRecordTime(config.recordTime);
    saveRecordSize(config.recordSize);
    saveHWDecoding(config.hwDecoding);
    saveMetadataChannel(config.metadataChannel);
    // Last, so the dialog counts as accepted only after the save calls have run.
    accept();
}

// Opens the folder named in the field, which may be an edit that is not saved yet. An empty field
// does nothing; a missing folder and a failed opening each get their own text under the same
// title.
void SystemSetting::openFolder(QLineEdit* field, const QString& title, const QString& missing, const QString& failed)
{
    const QString path = field->text();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.isDir()) {
        warn(QMessageBox::Warning, title, missing);
        return;
    }
    // The absolute path is used because a file URL made from a relative one would not lead to the
    // folder.
    if (!Prompt::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        warn(QMessageBox::Warning, title, failed);
}

void SystemSetting::slotOpenSnapshotPath()
{
    openFolder(ui->editSnapshotPath, tr("Snapshot folder unavailable"), tr("The configured snapshot folder does not exist."),
        tr("Could not open the configured snapshot folder."));
}

void SystemSetting::slotOpenRecordPath()
{
    openFolder(ui->editRecordPath, tr("Recording folder unavailable"),
        tr("The configured recording folder does not exist."), tr("Could not open the configured recording folder."));
}

// Changes the text of the field and nothing else; the configuration follows when the dialog is
// confirmed.
void SystemSetting::browseFolder(QLineEdit* field, const QString& caption)
{
    FileRequest request;
    request.kind = FileRequest::Folder;
    // The field decides the kind of request: the recording field asks for recordings, any other
    // for snapshots.
    request.files = field == ui->editRecordPath ? FileKind::Recording : FileKind::Snapshot;
    request.caption = caption;
    request.directory = field->text();
    const QString chosen = Prompt::fileName(this, request);
    // An empty answer means that nothing was chosen, and the old path stays.
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void SystemSetting::slotBrowseSnapshotPath()
{
    browseFolder(ui->editSnapshotPath, tr("Select snapshot save path"));
}

void SystemSetting::slotBrowseRecordPath()
{
    browseFolder(ui->editRecordPath, tr("Select record save path"));
}

// Asks for the target and passes it on by signal; the dialog itself does not write the layout. It
// takes effect at once and does not wait for the dialog to be confirmed.
void SystemSetting::slotSaveLayout()
{
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Layout;
    request.caption = tr("Save layout");
    request.filter = tr("xml file (*.xml)");
    const QString path = Prompt::fileName(this, request);
    if (!path.isEmpty())
        emit saveLayout(path);
}

// The counterpart of slotSaveLayout(): the chosen path goes out by signal, and the layout is not
// read here.
void SystemSetting::slotLoadLayout()
{
    FileRequest request;
    request.kind = FileRequest::Open;
    request.files = FileKind::Layout;
    request.caption = tr("Load layout");
    request.filter = tr("xml file (*.xml)");
    const QString path = Prompt::fileName(this, request);
    if (!path.isEmpty())
        emit loadLayout(path);
}

// The receiver of saveLayout() can report back here; the message alone tells the user how it went.
void SystemSetting::slotSaveLayoutResult(int, QString message)
{
    warn(QMessageBox::Information, tr("Save layout"), message);
}

void SystemSetting::slotLoadLayoutResult(int, QString message)
{
    warn(QMessageBox::Information, tr("Load layout"), message);
}

// Separates a log that does not exist, answered with a hint on how to get one, from one that
// exists but cannot be read or opened, which is a warning.
void SystemSetting::openDiagnosticLog()
{
    const QString base = QString::fromStdString(AppState::LogFilePath);
    // The configured path has no extension, so it is added here. The empty base is tested
    // separately below, as it would otherwise name a file called ".log" in the working directory.
    const QFileInfo log(base + QStringLiteral(".log"));
    if (base.isEmpty() || !log.isFile()) {
        warn(QMessageBox::Information, tr("No diagnostic log"),
            tr("No Vextora Client log was found. Enable diagnostic logging, save the settings and restart the client."));
        return;
    }
    // The test for reading comes first, so an unreadable file is not handed to the desktop at all.
    if (!log.isReadable() || !Prompt::openUrl(QUrl::fromLocalFile(log.absoluteFilePath())))
        warn(QMessageBox::Warning, tr("Diagnostic log unavailable"), tr("Could not open the Vextora Client diagnostic log."));
}
