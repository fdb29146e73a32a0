// The tile's two information windows: media information (codec, size, rate,
// audio, address, refresh) every 500 ms, and stream details (protection, status,
// stream choice, profile, transport, last frame, issue) every 1000 ms. Each is
// modeless, one per tile, deleted on close and raised when asked for again.
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"
#include "ui/tile/media_info.h"

#include "app/remote_video_recency.h"
#include "app/text_field.h"
#include "media/player/video_player.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace {

QString statusText(int state)
{
    switch (state) {
    case LiveDiagnostics::StateConnecting: return QCoreApplication::translate("QObject", "Connecting");
    case LiveDiagnostics::StateWaitingForVideo: return QCoreApplication::translate("QObject", "Waiting for video");
    case LiveDiagnostics::StateLive: return QCoreApplication::translate("QObject", "Live");
    case LiveDiagnostics::StateReconnecting: return QCoreApplication::translate("QObject", "Reconnecting");
    case LiveDiagnostics::StateNoVideo: return QCoreApplication::translate("QObject", "No video");
    case LiveDiagnostics::StateAuthenticationRejected:
        return QCoreApplication::translate("QObject", "Authentication rejected");
    case LiveDiagnostics::StateCouldNotPlay: return QCoreApplication::translate("QObject", "Could not play");
    case LiveDiagnostics::StatePaused: return QCoreApplication::translate("QObject", "Paused");
    default: return QCoreApplication::translate("QObject", "Stopped");
    }
}

// The tile's form paints every widget under it black, and a style sheet reaches
// child windows too: a dialog the tile owns takes the application's rules back, on
// a transparent base, so it looks like every other dialog.
void useApplicationLook(QDialog* dialog)
{
    dialog->setStyleSheet(QStringLiteral("* { background-color: transparent; }\n") + qApp->styleSheet());
}

QLabel* valueLabel(QDialog* dialog, const char* name)
{
    auto* label = new QLabel(dialog);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- media information ----

void VideoWidget::slotMediaInfo()
{
    if (m_mediaInfo) {
        m_mediaInfo->show();
        m_mediaInfo->raise();
        m_mediaInfo->activateWindow();
        return;
    }
    auto* dialog = new MediaInfo(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    useApplicationLook(dialog);
    m_mediaInfo = dialog;
    QPointer<VideoWidget> tile(this);
    if (m_openState.liveOnWall()) {
        auto* timer = new QTimer(dialog);
        connect(timer, &QTimer::timeout, this, &VideoWidget::refreshMediaInfo);
        connect(dialog, &MediaInfo::refreshRequested, this, [tile] {
            if (!tile)
                return;
            if (!tile->recording().inProgress())
                tile->refreshLiveStream();
            tile->refreshMediaInfo();
        });
        timer->start(500);
    }
    refreshMediaInfo();
    dialog->show();
}

MediaInfo* VideoWidget::mediaInfoDialog() const
{
    return static_cast<MediaInfo*>(m_mediaInfo.data());
}

void VideoWidget::refreshMediaInfo()
{
    MediaInfo* dialog = mediaInfoDialog();
    if (dialog == nullptr)
        return;
    const bool remote = isRemoteStream();
    QString address = m_source.address;
    if (m_openState.directLive && !remote && m_open.index() >= 0 && m_open.index() < m_open.candidates().size())
        address = m_open.candidates().at(m_open.index());
    dialog->setUrl(remote ? address
                          : QString::fromUtf8(QUrl(address).toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toUtf8()));
    if (m_player) {
        dialog->setVideoInfo(m_player->getVideoCodec(), m_player->getVideoWidth(), m_player->getVideoHeight(),
            m_player->getFrameRate());
        dialog->setAudioInfo(m_player->getAudioCodec(), m_player->getAudioSampleRate(), m_player->getAudioChannels());
    } else {
        dialog->setVideoInfo(0, -1, -1, 0);
        dialog->setAudioInfo(0, 0, 0);
    }
    const bool available = m_openState.liveOnWall() && !remote && !m_openState.suspended
        && !m_source.address.isEmpty() && !m_open.candidates().isEmpty();
    dialog->setRefreshAvailable(available, m_recording->inProgress());
}

// ---- stream details ----

void VideoWidget::showStreamDetails()
{
    if (m_streamDetails) {
        m_streamDetails->raise();
        m_streamDetails->activateWindow();
        return;
    }
    auto* dialog = new QDialog(this);
    m_streamDetails = dialog;
    dialog->setObjectName(QStringLiteral("streamDetailsDialog"));
    useApplicationLook(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Stream details"));
    dialog->resize(475, 300);
    auto* form = new QFormLayout(dialog);
    form->addRow(tr("Video protection"), valueLabel(dialog, "detailProtection"));
    QLabel* detail = valueLabel(dialog, "detailDetail");
    detail->setProperty("subtle", true);
    form->addRow(detail);
    if (isRemoteStream())
        form->addRow(tr("Channel"), valueLabel(dialog, "detailChannel"));
    form->addRow(tr("Status"), valueLabel(dialog, "detailStatus"));
    form->addRow(tr("Main / Sub choice"), valueLabel(dialog, "detailChoice"));
    form->addRow(tr("ONVIF profile"), valueLabel(dialog, "detailProfile"));
    form->addRow(tr("Control connection"), valueLabel(dialog, "detailControl"));
    form->addRow(tr("Video transport"), valueLabel(dialog, "detailTransport"));
    form->addRow(tr("Last decoded frame"), valueLabel(dialog, "detailLastFrame"));
    form->addRow(tr("Last known issue"), valueLabel(dialog, "detailIssue"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    form->addRow(buttons);
    auto* timer = new QTimer(dialog);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &VideoWidget::refreshStreamDetails);
    timer->start();
    refreshStreamDetails();
    dialog->show();
}

void VideoWidget::refreshStreamDetails()
{
    QDialog* dialog = m_streamDetails;
    if (dialog == nullptr)
        return;
    const QString na = tr("Not available");
    auto set = [dialog](const char* name, const QString& text) {
        if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    };
    const int64_t lastFrame = m_player ? m_player->lastFrameTimeMs() : 0;
    const int64_t steadyNow = steadyNowMs();
    const bool recent = m_remotePlaybackActive && m_player && LiveDiagnostics::remoteVideoRecent(lastFrame, steadyNow);
    const LiveVideoSecurity::Presentation p =
        m_remotePlaybackActive ? LiveVideoSecurity::describeP2P(recent) : LiveVideoSecurity::describe(m_diag.link);

    if (auto* protection = dialog->findChild<QLabel*>(QStringLiteral("detailProtection"))) {
        protection->setText(p.headline);
        const QString style = p.badgeLabel.isEmpty()
            ? QString()
            : QStringLiteral("font-weight: 600; color: %1;").arg(p.encrypted ? "#79d6ab" : "#e9b66a");
        if (protection->styleSheet() != style)
            protection->setStyleSheet(style);
    }
    set("detailDetail", p.detail);

    if (m_remotePlaybackActive)
        set("detailStatus", recent ? QCoreApplication::translate("QObject", "Live") : tr("Waiting for P2P video"));
    else
        set("detailStatus", statusText(m_diag.state));

    QString choice;
    if (m_remotePlaybackActive) {
        const P2PLiveProfiles pair = remoteLiveProfiles();
        if (pair.mainUri.isEmpty() || pair.subUri.isEmpty())
            choice = tr("Single profile");
        else
            choice = m_source.address == pair.subUri ? tr("Sub") : tr("Main");
    } else if (m_source.explicitAddress) {
        choice = tr("Direct stream");
    } else if (m_source.shown.profileName.isEmpty()) {
        choice = na;
    } else if (m_source.stream.uri.isEmpty()) {
        choice = tr("Unknown");
    } else if (m_source.stream.hasAlternative) {
        choice = m_source.shown.main ? tr("Main") : tr("Sub");
    } else {
        choice = tr("Single profile");
    }
    set("detailChoice", choice);
    set("detailChannel", m_source.shown.channelCaption.isEmpty() ? na : m_source.shown.channelCaption);

    QString profile = m_source.shown.profileName;
    if (m_remotePlaybackActive) {
        const ONVIF_DEVICE_EX* device = cameraControlDevice();
        if (const ONVIF_PROFILE* record = cameraControlProfile(device)) {
            const QString name = textField(record->Name);
            profile = (name.isEmpty() ? textField(record->token) : name).left(100);
        }
    }
    set("detailProfile", profile.isEmpty() ? na : profile);
    set("detailControl", p.transportText);
    set("detailTransport", p.mediaText);

    int64_t shown = m_diag.lastFrameWallMs;
    if (m_remotePlaybackActive && m_player && lastFrame >= 1)
        shown = wallNowMs() - qMax<int64_t>(0, steadyNow - lastFrame);
    set("detailLastFrame", shown >= 1 ? QLocale().toString(QDateTime::fromMSecsSinceEpoch(shown), QLocale::ShortFormat)
                                      : tr("None received"));
    set("detailIssue", LiveDiagnostics::issueText(m_diag.issue));
}

P2PLiveProfiles VideoWidget::remoteLiveProfiles() const
{
    if (!isRemoteStream())
        return {};
    // "rtsp://p2p://<uuid>/<path>": the agent's device uuid.
    const QString rest = m_source.address.mid(int(qstrlen("rtsp://p2p://")));
    const QString uuid = rest.section(QLatin1Char('/'), 0, 0);
    if (uuid.isEmpty())
        return {};
    const int count = p2p_list_devices(nullptr, 0);
    if (count <= 0)
        return {};
    std::vector<p2p_device_info> devices(static_cast<size_t>(count));
    const int listed = p2p_list_devices(devices.data(), count);
    for (int i = 0; i < listed; ++i) {
        if (QString::fromUtf8(devices[size_t(i)].uuid).compare(uuid, Qt::CaseInsensitive) == 0)
            return p2pLiveProfiles(devices[size_t(i)]);
    }
    return {};
}
