// The text a device-tree row paints in a narrow column: the channel name stays
// whole and the location after it is cut at its end.
#include "ui/devices/device_row_delegate.h"

#include "app/device_model.h"
#include "app/live_workspace.h"
#include "tests/app/app_test_env.h"
#include "tests/app/store_sim_util.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/device_tree_columns.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace vxtest;

TEST(DeviceRowDelegate, NarrowRowKeepsTheChannelNameAndCutsTheLocation)
{
    AppTestEnv env;
    CameraSim recorder;
    ASSERT_TRUE(recorder.start("none", "admin", "admin", {"--channels", "2"}));
    DeviceData store;
    g_pDevData = &store;
    DeviceModel* model = store.deviceModel;
    model->useCompactRows();
    ONVIF_DEVICE_EX* device = addSimDevice(store, recorder);
    ASSERT_NE(device, nullptr);
    const QString location = QStringLiteral("Warehouse east, Building A");
    const QModelIndex deviceRow = model->index(0, 0);
    ASSERT_EQ(model->rowCount(deviceRow), 2);
    for (int r = 0; r < 2; ++r)
        ASSERT_TRUE(model->setChannelLocation(
            LiveWorkspace::channelFor(device, model->videoSourceToken(model->index(r, 0, deviceRow))), location));

    DeviceTree tree;
    tree.setModel(model);
    configureDeviceTreeColumns(tree);
    tree.setTextElideMode(Qt::ElideMiddle); // as the window sets it
    tree.resize(600, 300);
    tree.show();
    tree.expandAll();
    QApplication::processEvents();
    auto* delegate = qobject_cast<DeviceRowDelegate*>(tree.itemDelegateForColumn(0));
    ASSERT_NE(delegate, nullptr);

    const QString ellipsis(QChar(0x2026));
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const QModelIndex row = model->index(r, 0, deviceRow);
        const QString name = model->deviceRowName(row);
        const QString full = row.data().toString();
        ASSERT_TRUE(full.startsWith(name) && full.endsWith(location)) << full.toStdString();
        const QString head = full.chopped(location.size()); // the name and the separator
        bool locationCut = false;
        // From wide to narrow, a few pixels at a time.
        const QRect cell = tree.visualRect(row);
        ASSERT_TRUE(cell.isValid());
        for (int width = 600; width >= 40; width -= 3) {
            QStyleOptionViewItem option;
            option.initFrom(&tree);
            option.widget = &tree;
            option.font = tree.font();
            option.fontMetrics = QFontMetrics(tree.font());
            option.textElideMode = tree.textElideMode();
            option.decorationSize = tree.iconSize();
            option.rect = QRect(cell.left(), cell.top(), width, cell.height());
            const QString shown = delegate->shownText(option, row);
            SCOPED_TRACE(width);
            if (shown == full)
                continue;
            if (shown.startsWith(head)) {
                // The name whole, the location cut at its end.
                EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
                EXPECT_TRUE(location.startsWith(shown.mid(head.size()).chopped(1))) << shown.toStdString();
                locationCut = true;
            } else if (shown != name) {
                // Too narrow for the name itself: it is cut at its end, never in the middle.
                ASSERT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
                EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
            }
        }
        EXPECT_TRUE(locationCut) << "no width showed the name with part of the location";
    }
    tree.hide();
    g_pDevData = nullptr;
}
