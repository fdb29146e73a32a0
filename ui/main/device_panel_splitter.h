// The splitter between the device panel and the video area. The panel is resized
// only by dragging its grip button and hidden or shown by clicking it; the width a
// drag leaves is remembered across starts.
#pragma once

#include <QSplitter>

class QPushButton;

class DevicePanelSplitter : public QSplitter {
    Q_OBJECT

public:
    // The widest the panel gets, and the room kept for the video area beside the grip.
    static constexpr int kMaximumPanelWidth = 680;
    static constexpr int kReservedVideoWidth = 360;

    // Takes panel and content over as its two children; grip (in content) is watched.
    DevicePanelSplitter(QWidget* panel, QWidget* content, QPushButton* grip, QWidget* parent);

    // The panel width a request ends up as in the splitter's current size.
    int boundedWidth(int requested) const;
    // Gives the panel the bounded width and the content the rest; nothing while the
    // panel is hidden. The remembered width stays as it is.
    void applyWidth(int requested);
    int savedWidth() const { return savedWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void togglePanel();
    void updateGrip();
    void finishDrag();

    QWidget* panel_;
    QWidget* content_;
    QPushButton* grip_;
    int savedWidth_ = 0;
    int dragStartWidth_ = 0;
    int dragWidth_ = 0;
    qreal pressX_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
};
