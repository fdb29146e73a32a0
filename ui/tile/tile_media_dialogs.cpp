// One tile's media information (codec, size, rate, audio, address, refresh)
// refreshed every 500 ms, and its stream details (protection, status, stream
// choice, profile, transport, last frame, issue) every 1000 ms.
#include "ui/tile/tile_media_dialogs.h"

#include "ui/tile/media_info.h"

#include "app/remote_video_recency.h"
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

namespace {

// A free function has no tr() of its own, so the texts are looked up in the "QObject" context. A
// state without its own case, such as StateNone, reads "Stopped".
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
    // At equal specificity the later rule wins, so the transparent base has to come first for the
    // application's own backgrounds to override it. The sheet is copied as text: an open dialog
    // keeps the rules it was opened with.
    dialog->setStyleSheet(QStringLiteral("* { background-color: transparent; }\n") + qApp->styleSheet());
}

// The object name is the key by which refreshStreamDetails finds the label again, so both places
// must spell it alike. Plain text keeps markup in a profile name or caption from being rendered.
QLabel* valueLabel(QDialog* dialog, const char* name)
{
    auto* label = new QLabel(dialog);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Members are initialised in declaration order, so m_tileView must stay declared before m_tile:
// the parameter has been moved from by then, and m_tile binds to the object m_tileView owns.
TileMediaDialogs::TileMediaDialogs(std::unique_ptr<Tile> tile, QObject* parent)
    : QObject(parent), m_tileView(std::move(tile)), m_tile(*m_tileView)
{
}

// The dialogs belong to the tile's widget, not to this object, so they are not closed here. Their
// timers name this object as receiver, and Qt drops those connections with it.
TileMediaDialogs::~TileMediaDialogs() = default;

// ---- media information ----

void TileMediaDialogs::showMediaInfo()
{
    // A closed dialog is deleted (WA_DeleteOnClose) and the QPointer then turns null, so the next
    // request builds a new one.
    if (m_mediaInfo) {
        m_mediaInfo->show();
        m_mediaInfo->raise();
        m_mediaInfo->activateWindow();
        return;
    }
    auto* dialog = new MediaInfo(m_tile.widget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    useApplicationLook(dialog);
    m_mediaInfo = dialog;
    QPointer<TileMediaDialogs> dialogs(this);
    // A direct live stream gets the repeating timer and the refresh handler. For other tiles the
    // values are read once below and stay as they were on opening. The timer is the dialog's child
    // and goes with it.
    if (m_tile.liveStream()) {
        auto* timer = new QTimer(dialog);
        connect(timer, &QTimer::timeout, this, &TileMediaDialogs::refreshMediaInfo);
        connect(dialog, &MediaInfo::refreshRequested, this, [dialogs] {
            if (!dialogs)
                return;
            // During a recording the stream is not reopened; the request then just rereads the
            // values.
            if (!dialogs->m_tile.recordingInProgress())
                dialogs->m_tile.refreshLiveStream();
            dialogs->refreshMediaInfo();
        });
        timer->start(500);
    }
    // Filling the values before show() spares the first 500 ms of an empty dialog.
    refreshMediaInfo();
    dialog->show();
}

MediaInfo* TileMediaDialogs::mediaInfoDialog() const
{
    // The cast holds because showMediaInfo is the one place that sets m_mediaInfo, and it stores a
    // MediaInfo.
    return static_cast<MediaInfo*>(m_mediaInfo.data());
}

void TileMediaDialogs::refreshMediaInfo()
{
    MediaInfo* dialog = mediaInfoDialog();
    if (dialog == nullptr)
        return;
    const bool remote = m_tile.remoteStream();
    const QString address = m_tile.openAddress();
    // A remote address is shown unchanged. Another one loses its user name and password and is
    // percent-encoded, so a space in the path reads %20.
    dialog->setUrl(remote ? address
                          : QString::fromUtf8(QUrl(address).toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toUtf8()));
    if (CVideoPlayer* player = m_tile.player()) {
        dialog->setVideoInfo(player->getVideoCodec(), player->getVideoWidth(), player->getVideoHeight(),
            player->getFrameRate());
        dialog->setAudioInfo(player->getAudioCodec(), player->getAudioSampleRate(), player->getAudioChannels());
    } else {
        // Without a player these fixed values replace the figures of the one that has gone.
        dialog->setVideoInfo(0, -1, -1, 0);
        dialog->setAudioInfo(0, 0, 0);
    }
    dialog->setRefreshAvailable(m_tile.refreshAvailable(), m_tile.recordingInProgress());
}

// ---- stream details ----

void TileMediaDialogs::showStreamDetails()
{
    if (m_streamDetails) {
        m_streamDetails->raise();
        m_streamDetails->activateWindow();
        return;
    }
    auto* dialog = new QDialog(m_tile.widget());
    // Set before refreshStreamDetails runs below, since that method reaches the dialog through
    // this pointer.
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
    // Decided once, on opening: the row is not added or removed later, and refreshStreamDetails
    // skips a label that does not exist.
    if (m_tile.remoteStream())
        form->addRow(tr("Channel"), valueLabel(dialog, "detailChannel"));
    form->addRow(tr("Status"), valueLabel(dialog, "detailStatus"));
    form->addRow(tr("Main / Sub choice"), valueLabel(dialog, "detailChoice"));
    form->addRow(tr("ONVIF profile"), valueLabel(dialog, "detailProfile"));
    form->addRow(tr("Control connection"), valueLabel(dialog, "detailControl"));
    form->addRow(tr("Video transport"), valueLabel(dialog, "detailTransport"));
    form->addRow(tr("Last decoded frame"), valueLabel(dialog, "detailLastFrame"));
    form->addRow(tr("Last known issue"), valueLabel(dialog, "detailIssue"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // A Close button has the reject role, so it emits rejected(), not accepted().
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    form->addRow(buttons);
    auto* timer = new QTimer(dialog);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TileMediaDialogs::refreshStreamDetails);
    timer->start();
    refreshStreamDetails();
    dialog->show();
}

void TileMediaDialogs::refreshStreamDetails()
{
    QDialog* dialog = m_streamDetails;
    if (dialog == nullptr)
        return;
    const QString na = tr("Not available");
    // A missing label is passed over, which lets "detailChannel" be set below although just remote
    // streams have that row.
    auto set = [dialog](const char* name, const QString& text) {
        if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    };
    const StreamFacts f = m_tile.streamFacts();
    CVideoPlayer* player = m_tile.player();
    const int64_t lastFrame = player ? player->lastFrameTimeMs() : 0;
    const int64_t steadyNow = m_tile.steadyNowMs();
    // Both times come from the steady clock, so a change of the system time does not make a frame
    // look old or new.
    const bool recent = f.remoteActive && player && LiveDiagnostics::remoteVideoRecent(lastFrame, steadyNow);
    const LiveVideoSecurity::Presentation p =
        f.remoteActive ? LiveVideoSecurity::describeP2P(recent) : LiveVideoSecurity::describe(f.link);

    if (auto* protection = dialog->findChild<QLabel*>(QStringLiteral("detailProtection"))) {
        protection->setText(p.headline);
        // No badge label means no style. Otherwise the headline is bold, green when encrypted and
        // amber when not.
        const QString style = p.badgeLabel.isEmpty()
            ? QString()
            : QStringLiteral("font-weight: 600; color: %1;").arg(p.encrypted ? "#79d6ab" : "#e9b66a");
        // Setting a style sheet restyles the widget even when the text is the same, so this is
        // skipped on the ticks that change nothing.
        if (protection->styleSheet() != style)
            protection->setStyleSheet(style);
    }
    set("detailDetail", p.detail);

    // A remote stream's status follows from how recent its last frame is; f.state is not
    // consulted.
    if (f.remoteActive)
        set("detailStatus", recent ? QCoreApplication::translate("QObject", "Live") : tr("Waiting for P2P video"));
    else
        set("detailStatus", statusText(f.state));

    // The first matching case decides. With both remote addresses known, one equal to subUri gives
    // "Sub" and any other gives "Main"; with either empty there is nothing to choose between.
    QString choice;
    if (f.remoteActive) {
        const P2PLiveProfiles& pair = f.remoteProfiles;
        if (pair.mainUri.isEmpty() || pair.subUri.isEmpty())
            choice = tr("Single profile");
        else
            choice = f.address == pair.subUri ? tr("Sub") : tr("Main");
    } else if (f.explicitAddress) {
        choice = tr("Direct stream");
    } else if (f.profileName.isEmpty()) {
        choice = na;
    } else if (!f.streamUriKnown) {
        choice = tr("Unknown");
    } else if (f.hasAlternative) {
        choice = f.mainStream ? tr("Main") : tr("Sub");
    } else {
        choice = tr("Single profile");
    }
    set("detailChoice", choice);
    set("detailChannel", f.channelCaption.isEmpty() ? na : f.channelCaption);

    set("detailProfile", f.profileName.isEmpty() ? na : f.profileName);
    set("detailControl", p.transportText);
    set("detailTransport", p.mediaText);

    // A remote frame's time is on the steady clock and is converted through its age: steady now
    // 50000 and frame 48500 give wall now minus 1500 ms. qMax keeps a frame stamped after
    // steadyNow from landing in the future. A result below 1 means no frame.
    int64_t shown = f.lastFrameWallMs;
    if (f.remoteActive && player && lastFrame >= 1)
        shown = m_tile.wallNowMs() - qMax<int64_t>(0, steadyNow - lastFrame);
    set("detailLastFrame", shown >= 1 ? QLocale().toString(QDateTime::fromMSecsSinceEpoch(shown), QLocale::ShortFormat)
                                      : tr("None received"));
    set("detailIssue", LiveDiagnostics::issueText(f.issue));
}
