// Tile members whose concern is not built yet: counting analytics. Each one fails
// cleanly: it does nothing the caller could mistake for success and says so in the
// log; the toolbar's buttons of these features also tell the user, in a box.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/video_sub_widget.h"

#include "base/sys_log.h"
#include "media/player/video_player.h"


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


// ---- counting analytics ----

void VideoWidget::stopCountingPreviewAt(unsigned long long)
{
    m_countingTimer.stop();
}

void VideoWidget::stopCountingPreview()
{
    m_countingTimer.stop();
}

void VideoWidget::updateCountingPreview()
{
    m_countingTimer.stop();
}

void VideoWidget::startCountingPreview(bool)
{
    log_ios_print(LL_INFO, "[VideoWidget] Counting is not available yet.\r\n");
}

void VideoWidget::startAiAfterCountingArea()
{
    if (!m_startAfterPick)
        return;
    m_startAfterPick = false;
    log_ios_print(LL_INFO, "[VideoWidget] Counting is not available yet.\r\n");
}
