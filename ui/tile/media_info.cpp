// The stream information window of a tile.
#include "ui/tile/media_info.h"

#include "ui_MediaInfo.h"

#include <QPushButton>

// Fills a stream information dialog from values passed in through setters and offers a button for
// reconnecting the stream. The constructor builds the form first, because the extra button is
// placed into a layout that setupUi creates. The setters write straight to the form's fields and
// keep no copy of the values, and a refresh click only emits refreshRequested, leaving the
// reconnecting to whoever is connected.
MediaInfo::MediaInfo(QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(std::make_unique<Ui_MediaInfo>())
{
    ui->setupUi(this);
    m_refresh = new QPushButton(tr("Refresh stream"), this);
    m_refresh->setObjectName(QStringLiteral("btnRefreshStream"));
    // Stays hidden when the dialog is shown, until setRefreshAvailable makes it visible.
    m_refresh->hide();
    // Between the spacer and "Close".
    ui->horizontalLayout_3->insertWidget(ui->horizontalLayout_3->count() - 1, m_refresh);
    connect(ui->btnClose, &QPushButton::clicked, this, &MediaInfo::slotClose);
    connect(m_refresh, &QPushButton::clicked, this, &MediaInfo::refreshRequested);
}

// Defaulted here because the header only forward-declares Ui_MediaInfo, and unique_ptr needs the
// complete type to delete it.
MediaInfo::~MediaInfo() = default;

void MediaInfo::slotClose()
{
    close();
}

void MediaInfo::setUrl(const QString& url)
{
    ui->editUrl->setText(url);
}

void MediaInfo::setVideoInfo(int codec, int width, int height, double frameRate)
{
    // The code is the index into this table, so a new name needs the bound in the next statement
    // raised too. Code 4 gives "H265"; 5 or -1 falls to the unknown text.
    static const char* const names[] = {"N/A", "H264", "MP4", "MJPEG", "H265"};
    ui->editVideoCodec->setText(codec >= 0 && codec <= 4 ? QString::fromLatin1(names[codec]) : tr("Unknow"));
    ui->editResolution->setText(
        width >= 1 && height >= 1 ? QStringLiteral("%1 x %2").arg(width).arg(height) : QString());
    // Four significant digits without trailing zeros: 29.97003 shows as "29.97" and 25.0 as "25".
    ui->editFrameRate->setText(frameRate > 0 ? QString::number(frameRate, 'g', 4) : QString());
}

void MediaInfo::setAudioInfo(int codec, int sampleRate, int channels)
{
    static const char* const names[] = {"N/A", "G711A", "G711U", "G726", "AAC", "G722", "OPUS"};
    ui->editAudioCodec->setText(codec >= 0 && codec <= 6 ? QString::fromLatin1(names[codec]) : tr("Unknow"));
    ui->editSampleRate->setText(sampleRate >= 1 ? QStringLiteral("%1 Hz").arg(sampleRate) : QString());
    if (channels == 1)
        ui->editChannel->setText(tr("Mono"));
    else if (channels == 2)
        ui->editChannel->setText(tr("Stereo"));
    else if (channels <= 0)
        ui->editChannel->clear();
    else
        ui->editChannel->setText(QString::number(channels));
}

void MediaInfo::setRefreshAvailable(bool available, bool recording)
{
    m_refresh->setVisible(available);
    m_refresh->setEnabled(!recording);
    m_refresh->setToolTip(recording ? tr("Stop recording before refreshing this stream.")
                                    : tr("Reconnect this stream and read its current video and audio information."));
}
