// Hold-to-move buttons that signal before they paint.
#include "ui/kit/hold_button.h"

#include <QPointer>

HoldButton::HoldButton(QWidget* parent) : QPushButton(parent) {}

template <typename Handler>
void HoldButton::withPaintAfter(Handler handler)
{
    // With updates held, QAbstractButton's repaint() does nothing; turning them back
    // on schedules the paint (Qt calls update() when updates are enabled again).
    if (!updatesEnabled()) {
        handler();
        return;
    }
    const QPointer<HoldButton> self(this); // a receiver may close the panel
    setUpdatesEnabled(false);
    handler();
    if (self)
        setUpdatesEnabled(true);
}

void HoldButton::mousePressEvent(QMouseEvent* event)
{
    withPaintAfter([&] { QPushButton::mousePressEvent(event); });
}

void HoldButton::mouseReleaseEvent(QMouseEvent* event)
{
    withPaintAfter([&] { QPushButton::mouseReleaseEvent(event); });
}
