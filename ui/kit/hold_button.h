// HoldButton: a push button whose pressed() and released() come before the button
// paints its new look. A plain QPushButton repaints itself synchronously on a mouse
// press and release and only then emits the signal; for a hold-to-move control the
// camera command is what matters, so here the look is painted from the event loop
// right after, while the command is already on its way.
#pragma once

#include <QPushButton>

class HoldButton : public QPushButton {
    Q_OBJECT

public:
    explicit HoldButton(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Runs the base handler with this button's painting held, then asks for the
    // paint it skipped.
    template <typename Handler>
    void withPaintAfter(Handler handler);
};
