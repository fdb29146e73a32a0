// The dialog base: Escape handling, a width for the whole title and where a
// window opens.
#include "ui/kit/dialog_title_bar.h"

#include "ui/kit/title_fit.h"
#include "ui/kit/window_placement.h"

#include <QKeyEvent>
#include <QShowEvent>

DialogTitleBar::DialogTitleBar(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    keepTitleWhole(*this);
}

void DialogTitleBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (closesOnEscape_ && event->modifiers() == Qt::NoModifier)
            close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogTitleBar::showEvent(QShowEvent* event)
{
    // A window the operator restores keeps the place they gave it.
    if (!event->spontaneous() && !placesItself_)
        WindowPlacement::fitOnShow(this);
    QDialog::showEvent(event);
}
