// The face-masked snapshot's review dialog and its PNG writer.
#include "ui/tile/face_snapshot_review.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

// Shows a scaled preview of a masked snapshot with its face count and a warning, and offers Save
// or Cancel. The buttons only set the dialog's result, and nothing here writes a file when Save is
// pressed. Writing is a separate static call, savePng, which takes its own image and needs no
// dialog.
FaceSnapshotReview::FaceSnapshotReview(const QImage& image, int maskedFaces, QWidget* parent) : QDialog(parent), m_maskedFaces(maskedFaces)
{
    setObjectName(QStringLiteral("faceSnapshotReview"));
    setWindowTitle(tr("Review face-masked snapshot"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    m_summary = new QLabel(tr("Masked faces: %1. The detector can miss faces. Review the image before sharing. "
                              "Only this snapshot is changed.")
                               .arg(maskedFaces),
                           this);
    m_summary->setObjectName(QStringLiteral("faceSnapshotSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("faceSnapshotPicture"));
    // A null image leaves the label empty. Otherwise the tighter side decides the scale: 1920x1080
    // becomes 720x405. Only the preview is scaled; the image passed in is unchanged.
    if (!image.isNull())
        m_picture->setPixmap(QPixmap::fromImage(
            image.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_save = buttons->button(QDialogButtonBox::Save);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_save->setText(tr("Save"));
    m_cancel->setText(tr("Cancel"));
    m_save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool FaceSnapshotReview::savePng(const QImage& image, const QString& path)
{
    if (image.isNull() || path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The encoder writes to a temporary file, so cancelling after a failure leaves a file already
    // at path untouched.
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    // Only the commit puts the new file in place of the old one, so its result is the final
    // answer.
    return file.commit();
}
