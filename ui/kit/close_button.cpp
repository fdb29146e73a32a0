// The Close button row of dialogs without one (see close_button.h).
#include "ui/kit/close_button.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>

QPushButton* addCloseButton(QDialog& dialog)
{
    QLayout* layout = dialog.layout();
    if (layout == nullptr)
        return nullptr;
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new QPushButton(QCoreApplication::translate("DialogCloseButton", "Close"), &dialog);
    button->setObjectName(QStringLiteral("btnClose"));
    // Return in a list or a field must not end the dialog.
    button->setAutoDefault(false);
    row->addWidget(button);
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        box->addLayout(row);
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->addLayout(row, grid->rowCount(), 0, 1, -1);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        form->addRow(row);
    } else {
        delete row;
        delete button;
        return nullptr;
    }
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    return button;
}
