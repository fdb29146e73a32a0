// The tile's motion notification button: the operator's click goes to the window,
// which arms the channel; the window then tells every tile of the channel.
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"

void VideoWidget::requestMotionAlert()
{
    if (canRequestMotionAlert())
        emit motionAlertRequested(this);
}

void VideoWidget::setMotionAlertEnabled(bool on)
{
    if (on && canRequestMotionAlert())
        m_motionAlertKey = tileChannel().key();
    else
        m_motionAlertKey.clear();
    if (m_floatWidget)
        m_floatWidget->setMotionAlertControl(motionAlertEnabled());
}

// Armed only for the channel it was armed for: a tile reused for another channel
// reads unarmed until the window re-arms it.
bool VideoWidget::motionAlertEnabled() const
{
    return !m_motionAlertKey.isEmpty() && m_motionAlertKey == tileChannel().key();
}
