// Keeps a window at least as large as its layout needs. The form's minimum is a
// floor only: below the layout's own minimum (its texts in the sheet's fonts and
// the language in use) bars clip and buttons collide, so each time the layout is
// asked to recompute, the window's minimum is raised to it (never below the floor).
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

class LayoutMinimumSize : public QObject {
    Q_OBJECT

public:
    // Watches window, which becomes the parent; the floor is its current minimum.
    explicit LayoutMinimumSize(QWidget* window);

    // Applies the floor expanded to the layout's minimum now.
    void apply();
    QSize floor() const { return floor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QSize floor_;
};
