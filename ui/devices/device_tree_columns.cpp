// Visible columns of the device tree.
#include "ui/devices/device_tree_columns.h"

#include "app/p2p_registry_hook.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// The widest text the state column shows: "Login required" among the translated
// states, and a remote agent's session state, which stays in English and so can be
// the widest in another language ("Verify code error" is even in English).
int widestStateText(const QFontMetrics& metrics)
{
    int widest = metrics.horizontalAdvance(QCoreApplication::translate("OnvifClient", "Login required"));
    for (int state = 0;; state++) {
        const QString text = QString::fromLatin1(p2pSessionStateToText(state));
        if (text == QLatin1String("Unknown"))
            break;
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

} // namespace

void configureDeviceTreeColumns(QTreeView& tree)
{
    for (int column = 1; column <= 10; column++)
        tree.setColumnHidden(column, column != 9);
    QHeaderView* header = tree.header();
    header->setStretchLastSection(false);
    if (header->count() > 9) {
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setSectionResizeMode(9, QHeaderView::Fixed);
        header->resizeSection(9, widestStateText(tree.fontMetrics()) + 18);
    }
}
