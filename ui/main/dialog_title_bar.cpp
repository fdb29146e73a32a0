// The dialog base: swallows Escape and opens wide enough for its title.
#include "ui/main/dialog_title_bar.h"

#include "ui/main/title_fit.h"

#include <QKeyEvent>

DialogTitleBar::DialogTitleBar(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    keepTitleWhole(*this);
}

void DialogTitleBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
