// Tile members whose concern is not built yet: remote playback. Each one fails
// cleanly: it does nothing the caller could mistake for success and says so in the
// log; the toolbar's buttons of these features also tell the user, in a box.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/video_sub_widget.h"

#include "base/sys_log.h"
#include "media/player/video_player.h"


namespace {

void notAvailable(const char* what)
{
    log_ios_print(LL_INFO, "[VideoWidget] %s is not available.\r\n", what);
}

} // namespace

// A box that stays: a tool tip over a playing tile closes with the menu that
// led here, before it can be read.
void VideoWidget::showNotAvailableYet(const QString& message)
{
    log_ios_print(LL_INFO, "[VideoWidget] %s\r\n", message.toUtf8().constData());
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("Tips");
    request.text = message;
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

// ---- dialogs ----


// ---- remote playback ----

void VideoWidget::resolveP2PUrlAsync(const QString&)
{
    // No player is created for a remote stream until remote playback exists.
    notAvailable("P2P playback");
    surface()->setTips(tr("P2P playback is not available."));
}

void VideoWidget::releaseP2PLivePlayback()
{
    m_remotePlaybackActive = false;
}
