// The source check dialog.
#include "ui/live/source_check.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "app/text_field.h"
#include "ui/live/live_window_timing.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"

#include "ui_SourceCheck.h"

#include <QPushButton>

namespace SourceCheckText {

// Live, rejected and could-not-play states would read as Stopped here, but poll settles those
// before it asks for a word.
QString status(int state)
{
    switch (state) {
    case LiveDiagnostics::StateConnecting: return QObject::tr("Connecting");
    case LiveDiagnostics::StateWaitingForVideo: return QObject::tr("Waiting for video");
    case LiveDiagnostics::StateReconnecting: return QObject::tr("Reconnecting");
    case LiveDiagnostics::StateNoVideo: return QObject::tr("No video");
    case LiveDiagnostics::StatePaused: return QObject::tr("Paused");
    default: return QObject::tr("Stopped");
    }
}

} // namespace SourceCheckText

namespace {

// Walks the linked profile list to the first matching token; without a match the null string makes
// refresh use its general wording.
QString profileName(const ONVIF_DEVICE_EX* device, const QString& token)
{
    for (const ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next) {
        if (textField(p->token) == token)
            return textField(p->Name).left(120);
    }
    return QString();
}

} // namespace

// The order matters: the quality items and both buttons must exist before the first refresh, which
// reads the combo and enables m_start, and the timer starts last so that poll finds everything in
// place.
SourceCheck::SourceCheck(DeviceModel* model, const QPersistentModelIndex& deviceRow, const QString& token,
    int renderMode, QWidget* parent)
    : DialogTitleBar(parent, Qt::Dialog), ui(new Ui_SourceCheck), m_model(model), m_deviceRow(deviceRow),
      m_token0(token)
{
    ui->setupUi(this);
    resize(660, 570);
    // The item data, true for main and false for sub, is what refresh and startCheck read, so the
    // shown words can be translated freely.
    ui->comboQuality->addItem(tr("Main"), true);
    ui->comboQuality->addItem(tr("Sub"), false);
    ui->labelDecoded->setText(tr("Not tested"));
    ui->labelAudio->setText(tr("Not tested"));

    m_preview = new VideoWidget(this);
    m_preview->setObjectName(QStringLiteral("sourceCheckPreview"));
    m_preview->setInspectionPreview();
    m_preview->setMinimumHeight(230);
    m_preview->setRenderMode(renderMode);
    ui->previewLayout->addWidget(m_preview);
    ui->verticalLayout->setStretchFactor(ui->previewLayout, 1);

    m_start = ui->buttonBox->addButton(tr("Start video check"), QDialogButtonBox::ActionRole);
    m_stop = ui->buttonBox->addButton(tr("Stop check"), QDialogButtonBox::ActionRole);
    m_stop->setEnabled(false);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_start, &QPushButton::clicked, this, &SourceCheck::startCheck);
    connect(m_stop, &QPushButton::clicked, this, &SourceCheck::stopCheck);
    // activated comes from a user's choice, so the setCurrentIndex in refresh does not run
    // selectionChanged and wipe the results.
    connect(ui->comboChannel, &QComboBox::activated, this, &SourceCheck::selectionChanged);
    connect(ui->comboQuality, &QComboBox::activated, this, &SourceCheck::selectionChanged);
    connect(&m_pollTimer, &QTimer::timeout, this, &SourceCheck::poll);
    refresh();
    m_pollTimer.start(liveWindowTiming().sourcePollMs);
}

// Covers a dialog destroyed without passing through done; the preview is a child widget and still
// exists here, since QWidget deletes its children after this body.
SourceCheck::~SourceCheck()
{
    m_pollTimer.stop();
    m_preview->stopVideoStream();
}

// Accepting, rejecting and closing a shown dialog come through here, so the temporary stream ends
// with the dialog even if the object lives on.
void SourceCheck::done(int result)
{
    m_pollTimer.stop();
    m_preview->stopVideoStream();
    DialogTitleBar::done(result);
}

// The persistent index turns invalid when its row is removed. The record is looked up anew instead
// of being kept in a member, and a device with is_p2p set counts as gone too.
bool SourceCheck::sourceGone() const
{
    const ONVIF_DEVICE_EX* device = m_deviceRow.isValid() ? m_model->getOrgData(m_deviceRow) : nullptr;
    return device == nullptr || device->is_p2p != 0;
}

void SourceCheck::refresh()
{
    ONVIF_DEVICE_EX* device = sourceGone() ? nullptr : m_model->getOrgData(m_deviceRow);
    const bool reading = device != nullptr && device->info_thread != 0;
    const bool rejected = device != nullptr && device->login_required != 0;
    const bool online = device != nullptr && device->state == 1;
    // The first true case wins: a device with state 1 whose login was rejected shows the
    // rejection, and one still loading shows neither.
    if (device == nullptr)
        ui->labelEndpoint->setText(tr("Source is no longer in the camera list."));
    else if (reading)
        ui->labelEndpoint->setText(tr("Device information is loading."));
    else if (rejected)
        ui->labelEndpoint->setText(tr("Endpoint responded; ONVIF authentication was rejected."));
    else if (online)
        ui->labelEndpoint->setText(tr("Online according to the client\u2019s device status."));
    else
        ui->labelEndpoint->setText(tr("Not marked online by the client."));
    // During a check only the endpoint line above follows the device; the combos and buttons stay
    // as startCheck set them, so the selection shown is the one being tested.
    if (m_running)
        return;

    const bool usable = device != nullptr && !reading;
    QStringList tokens = usable ? onvifVideoSourceTokens(device) : QStringList();
    // One empty token stands in when no sources are listed, so the combo still has a row and index
    // 0 is valid below.
    if (tokens.isEmpty())
        tokens = QStringList {QString()};
    QComboBox* channels = ui->comboChannel;
    // Rebuilt only when the tokens differ, otherwise each poll tick would clear the list while the
    // user is choosing.
    if (!m_tokensShown || tokens != m_shownTokens) {
        const bool blocked = channels->blockSignals(true);
        // The first fill looks for the constructor's token, later ones for the current selection:
        // with B chosen from A and B, a new list of B and C keeps B at row 0, while A and C falls
        // back to A.
        const QString keep = m_tokensShown ? channels->currentData(Qt::UserRole).toString() : m_token0;
        channels->clear();
        for (int i = 0; i < tokens.size(); i++) {
            QString name;
            if (device != nullptr)
                name = m_model->channelName(LiveWorkspace::channelFor(device, tokens[i]));
            if (name.isEmpty())
                name = tokens.size() == 1 ? tr("Default channel") : tr("Channel %1").arg(i + 1);
            channels->addItem(name, tokens[i]);
        }
        const int found = channels->findData(keep, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        channels->setCurrentIndex(found >= 0 ? found : 0);
        channels->blockSignals(blocked);
        m_shownTokens = tokens;
        m_tokensShown = true;
    }

    OnvifLiveStream stream;
    if (usable) {
        const StreamKind kind = ui->comboQuality->currentData().toBool() ? StreamKind::Main : StreamKind::Sub;
        stream = selectOnvifLiveStream(device, channels->currentData().toString(), kind);
    }
    if (stream.uri.isEmpty()) {
        ui->labelProfile->setText(tr("No playable profile found."));
    } else {
        const QString name = stream.profileToken.isEmpty() ? QString() : profileName(device, stream.profileToken);
        QString text = name.isEmpty() ? tr("A profile with a stream address was found.") : tr("Found: %1").arg(name);
        if (!stream.hasAlternative)
            text += tr(" \u00B7 No separate Main and Sub profiles");
        ui->labelProfile->setText(text);
    }
    // startCheck takes this enabled flag as its own precondition, so a new condition for starting
    // belongs here.
    m_start->setEnabled(usable && online && !rejected && !stream.uri.isEmpty());
    channels->setEnabled(usable && tokens.size() > 1);
    ui->comboQuality->setEnabled(usable);
}

void SourceCheck::startCheck()
{
    // The device may have changed since the last tick, so the state is worked out afresh. While a
    // check runs, refresh returns early and m_start stays disabled, so a second call ends here.
    refresh();
    if (!m_start->isEnabled())
        return;
    ui->labelDecoded->setText(tr("Opening a temporary stream\u2026"));
    ui->labelAudio->setText(tr("Waiting for the stream to connect\u2026"));
    const ONVIF_DEVICE_EX* device = sourceGone() ? nullptr : m_model->getOrgData(m_deviceRow);
    const StreamKind kind = ui->comboQuality->currentData().toBool() ? StreamKind::Main : StreamKind::Sub;
    if (device != nullptr &&
        m_preview->setOnvifLiveChannel(device, ui->comboChannel->currentData().toString(), kind)) {
        // From here on refresh leaves the controls alone, so they are put in their running state
        // by hand below; finish hands them back.
        m_running = true;
        m_confirmed = false;
        m_clock.start();
        m_start->setEnabled(false);
        m_stop->setEnabled(true);
        ui->comboChannel->setEnabled(false);
        ui->comboQuality->setEnabled(false);
        return;
    }
    finish(tr("Could not start the temporary video check."));
}

void SourceCheck::finish(const QString& text)
{
    // Cleared first, or the refresh below would return early and leave the combos and the start
    // button disabled.
    m_running = false;
    ui->labelDecoded->setText(text);
    m_preview->stopVideoStream();
    m_stop->setEnabled(false);
    refresh();
}

void SourceCheck::stopCheck()
{
    // streamUp is read before finish stops the preview; if the stream was up, the audio text
    // already shown is kept.
    if (!m_preview->diagnosis().streamUp)
        ui->labelAudio->setText(tr("Not measured"));
    finish(tr("Check stopped."));
}

void SourceCheck::selectionChanged()
{
    ui->labelDecoded->setText(tr("Not tested for this selection."));
    ui->labelAudio->setText(tr("Not tested for this selection."));
    refresh();
}

// After the refresh the audio line is settled before the video verdict, because a verdict may call
// finish, which stops the stream that the audio answer is read from.
void SourceCheck::poll()
{
    refresh();
    if (!m_running)
        return;
    if (sourceGone()) {
        finish(tr("The device was removed during the check."));
        return;
    }
    const int s = m_preview->diagnosis().state;
    // streamUp and the state are separate facts: the connection can be up while no frame is live,
    // and the timeout text tells the two cases apart.
    const bool received = m_preview->diagnosis().streamUp;
    // A refused or unreachable stream is an answer for a one-shot check, though the
    // tile itself keeps retrying as live tiles do.
    const bool refused = !received && m_preview->diagnosis().connectRoundFailed;
    const int timeoutMs = liveWindowTiming().sourceTimeoutMs;
    if (received) {
        ui->labelAudio->setText(m_preview->diagnosticHasAudioTrack()
                ? tr("Present in this stream. Speaker output and two-way audio were not tested.")
                : tr("No recognized audio track in this profile."));
    } else if (s == LiveDiagnostics::StateCouldNotPlay || refused || m_clock.elapsed() >= timeoutMs) {
        ui->labelAudio->setText(tr("No connected stream to check."));
    }
    // Once video is confirmed, the restarted clock times how long the preview stays on; the
    // verdict stands whatever the state does meanwhile, and finish gets the same text back.
    if (m_confirmed) {
        if (m_clock.elapsed() >= liveWindowTiming().sourceConfirmMs)
            finish(ui->labelDecoded->text());
        return;
    }
    const qint64 elapsed = m_clock.elapsed();
    if (s == LiveDiagnostics::StateLive) {
        ui->labelDecoded->setText(tr("Video confirmed in this client \u00B7 %1").arg(m_preview->diagnosticTransportText()));
        m_confirmed = true;
        m_clock.restart();
    } else if (s == LiveDiagnostics::StateAuthenticationRejected || s == LiveDiagnostics::StateCouldNotPlay) {
        finish(LiveDiagnostics::issueText(m_preview->diagnosis().issue));
    } else if (refused) {
        finish(LiveDiagnostics::issueText(LiveDiagnostics::IssueConnectFailed));
    } else if (elapsed >= timeoutMs) {
        // Whole seconds: a limit of 12500 ms reads as 12.
        const int seconds = timeoutMs / 1000;
        finish(received
                ? tr("The playback connection opened, but no decoded frame was confirmed within %1 seconds.").arg(seconds)
                : tr("Video could not be confirmed within %1 seconds. Last status: %2.")
                      .arg(seconds)
                      .arg(SourceCheckText::status(s)));
    } else {
        ui->labelDecoded->setText(SourceCheckText::status(s));
    }
}
