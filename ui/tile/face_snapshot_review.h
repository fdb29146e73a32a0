// The review of a face-masked snapshot before it is saved: the number of faces
// masked, a warning that the detector can miss faces, and the picture itself.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

class FaceSnapshotReview : public QDialog {
    Q_OBJECT

public:
    // The review picture fits this box, its aspect ratio kept.
    static constexpr int kPreviewWidth = 720;
    static constexpr int kPreviewHeight = 440;

    FaceSnapshotReview(const QImage& image, int maskedFaces, QWidget* parent = nullptr);

    int maskedFaces() const { return m_maskedFaces; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* pictureLabel() const { return m_picture; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Writes image as PNG at path through a QSaveFile: either the whole file is
    // there afterwards or nothing changed. False when opening, encoding or committing failed.
    static bool savePng(const QImage& image, const QString& path);

private:
    int m_maskedFaces = 0;
    QLabel* m_summary = nullptr;
    QLabel* m_picture = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};
