// The dialog base: swallows Escape.
#include "ui/main/dialog_title_bar.h"

#include <QKeyEvent>

DialogTitleBar::DialogTitleBar(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void DialogTitleBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
