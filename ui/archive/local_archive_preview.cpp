/*
 * Shows video frames in a widget, or a prompt and a button while there is no picture. An offered
 * frame waits in pendingFrame until the single-shot timer converts it into image, and paintEvent
 * draws that image. Whether image is null decides both the painting and the visibility of the
 * prompt widgets, so code that changes image calls updatePromptVisibility() and update()
 * afterwards.
 */
#include "ui/archive/local_archive_preview.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

LocalArchivePreview::LocalArchivePreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(280, 170);
    playButton = new QPushButton(tr("▶  Play recording"), this);
    playButton->setObjectName(QStringLiteral("archivePreviewPlay"));
    playButton->setAutoDefault(false);
    playButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #674497; color: white; border: 1px solid #ae8dde; border-radius: 6px; "
        "padding: 8px 16px; font-weight: bold; }QPushButton:hover, QPushButton:focus { background: #8059b3; }"));
    promptLabel = new QLabel(this);
    promptLabel->setAlignment(Qt::AlignCenter);
    promptLabel->setWordWrap(true);
    promptLabel->setTextFormat(Qt::PlainText);
    promptLabel->setStyleSheet(QStringLiteral("color: #dfd3eb; background: transparent;"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(playButton, 0, Qt::AlignHCenter);
    layout->addWidget(promptLabel);
    layout->addStretch();
    frameTimer.setSingleShot(true);
    frameTimer.setInterval(33);
    connect(&frameTimer, &QTimer::timeout, this, [this] { showPendingFrame(); });
}

LocalArchivePreview::~LocalArchivePreview() = default;

void LocalArchivePreview::setPrompt(const QString& text, bool showButton, bool retry)
{
    playButton->setText(retry ? tr("↻  Retry playback") : tr("▶  Play recording"));
    promptText_ = text;
    showButton_ = showButton;
    promptLabel->setText(text);
    updatePromptVisibility();
}

void LocalArchivePreview::updatePromptVisibility()
{
    playButton->setVisible(showButton_ && image.isNull());
    promptLabel->setVisible(!promptText_.isEmpty() && image.isNull());
}

void LocalArchivePreview::offerFrame(const QVideoFrame& frame)
{
    pendingFrame = frame;
    // A running timer is not restarted: frames arriving faster than 33 ms would otherwise keep
    // postponing the conversion. They just replace the waiting frame.
    if (!frameTimer.isActive())
        frameTimer.start();
}

void LocalArchivePreview::showPendingFrame()
{
    const QImage converted = picture_.convert(pendingFrame);
    pendingFrame = QVideoFrame();
    // A frame that cannot be converted leaves the previous picture on screen.
    if (converted.isNull())
        return;
    image = converted;
    updatePromptVisibility();
    update();
}

void LocalArchivePreview::clear()
{
    // Without the stop, a frame offered just before clear() would bring a picture back over the
    // prompt.
    frameTimer.stop();
    pendingFrame = QVideoFrame();
    image = QImage();
    updatePromptVisibility();
    update();
}

void LocalArchivePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor("#17151d"));
    if (image.isNull())
        return;
    // Keeps the aspect ratio: a 1920 x 1080 frame in a 280 x 170 widget is drawn at 280 x 157.
    const QSize scaled = image.size().scaled(size(), Qt::KeepAspectRatio);
    const int left = (width() - 1) / 2 - scaled.width() / 2;
    const int top = (height() - 1) / 2 - scaled.height() / 2;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(left, top), scaled), image);
}
