// Visible columns of the device tree.
#include "ui/devices/device_tree_columns.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

void configureDeviceTreeColumns(QTreeView& tree)
{
    for (int column = 1; column <= 10; column++)
        tree.setColumnHidden(column, column != 9);
    QHeaderView* header = tree.header();
    header->setStretchLastSection(false);
    if (header->count() > 9) {
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setSectionResizeMode(9, QHeaderView::Fixed);
        // "Login required" is the widest state text.
        const QString widest = QCoreApplication::translate("OnvifClient", "Login required");
        header->resizeSection(9, tree.fontMetrics().horizontalAdvance(widest) + 18);
    }
}
