// Rows of the device model.
#include "app/device_model.h"

#include "app/live_workspace.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using vxtest::makeDevice;

// Covers the LAN check mark, the shape of the tree and the calls the model refuses, on four rows
// in a fixed order: offline, online, login failed, remote.
TEST(DeviceModel, RowsLanCheckAndRefusals)
{
    vxtest::AppTestEnv env;
    vxtest::QtWarningsFail warnings;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    ONVIF_DEVICE_EX offline = makeDevice("10.0.0.1", 80);
    ONVIF_DEVICE_EX online = makeDevice("10.0.0.2", 80, "", 1);
    ONVIF_DEVICE_EX loginFailed = makeDevice("10.0.0.3", 80);
    // The state is still offline, but a device that asks for a login is not left waiting for a
    // check.
    loginFailed.login_required = 1;
    // Also offline, so it is the is_p2p flag that keeps this row from waiting.
    ONVIF_DEVICE_EX remote = makeDevice("p2p://x", 0);
    remote.is_p2p = 1;
    for (ONVIF_DEVICE_EX* device : {&offline, &online, &loginFailed, &remote})
        ASSERT_TRUE(model.insertRows(model.rowCount(), device));
    // The child is put on the item directly, so no sources or sync are needed to get a channel
    // row.
    ASSERT_TRUE(model.getItem(model.index(0, 0))->insertChildren(0, &offline, QStringLiteral("src1")));

    EXPECT_TRUE(model.lanCheckPending(model.index(0, 0))) << "an offline LAN device waits for its check";
    EXPECT_FALSE(model.lanCheckPending(model.index(1, 0)));
    EXPECT_FALSE(model.lanCheckPending(model.index(2, 0)));
    EXPECT_FALSE(model.lanCheckPending(model.index(3, 0)));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The mark belongs to the whole row: it is set through column 3, and the notice still runs
    // from column 0 to 9.
    model.setLanCheckPending(model.index(0, 3), false);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(0, 9));
    model.setLanCheckPending(model.index(0, 0), false);
    model.setLanCheckPending(model.index(3, 0), true);
    EXPECT_EQ(changed.size(), 1) << "no change, and remote rows, notify nothing";

    const QModelIndex channel = model.index(0, 0, model.index(0, 0));
    EXPECT_EQ(model.videoSourceToken(channel), QStringLiteral("src1"));
    EXPECT_EQ(model.getOrgData(channel), &offline);
    EXPECT_EQ(model.parent(channel), model.index(0, 0));
    EXPECT_FALSE(model.lanCheckPending(channel));
    // Children hang under column 0 alone, so an index in column 1 has neither child indexes nor a
    // row count.
    EXPECT_FALSE(model.index(0, 0, model.index(0, 1)).isValid());
    EXPECT_EQ(model.rowCount(model.index(0, 1)), 0);
    EXPECT_EQ(model.columnCount(), 11);
    EXPECT_EQ(model.flags(model.index(1, 4)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_EQ(model.getOrgData(QModelIndex()), nullptr);

    // Rows are added with a device, so the plain count form is refused.
    EXPECT_FALSE(model.insertRows(0, 1));
    EXPECT_FALSE(model.insertColumns(0, 1));
    EXPECT_FALSE(model.removeColumns(0, 1));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("x")));

    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    // Row 3 exists but row 4 does not. The range is refused as a whole, not cut down to the part
    // that fits.
    EXPECT_FALSE(model.removeRows(3, 2));
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_TRUE(removing.isEmpty()) << "rows that do not exist give no notice";
    // Takes out the online and the login-failed row, so the remote device moves up from row 3 to
    // row 1.
    EXPECT_TRUE(model.removeRows(1, 2));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.getOrgData(model.index(1, 0)), &remote);
}

TEST(DeviceModel, ReadsTheAliasAndLocationMaps)
{
    vxtest::AppTestEnv env;
    const QString key = LiveWorkspace::Channel {QStringLiteral("urn:uuid:a"), QString(), 0, QStringLiteral("s")}.key();
    // Both maps are stored before the model is made, so what it returns must come from the store.
    ASSERT_TRUE(LiveWorkspace::write(QStringLiteral("names"), {{key, QStringLiteral("Door")}}));
    ASSERT_TRUE(LiveWorkspace::write(QStringLiteral("locations"), {{key, QStringLiteral("Hall")}}));
    DeviceModel model;
    EXPECT_EQ(model.aliasMap().value(key).toString(), QStringLiteral("Door"));
    EXPECT_EQ(model.locationMap().value(key).toString(), QStringLiteral("Hall"));
}

TEST(TreeItem, ChildrenBounds)
{
    TreeItem root(nullptr, nullptr);
    // Position 1 lies past the end of an empty list, while position 0 appends.
    EXPECT_FALSE(root.insertChildren(1, nullptr, QString()));
    EXPECT_TRUE(root.insertChildren(0, nullptr, QString()));
    EXPECT_EQ(root.child(0)->childNumber(), 0);
    // An item without a parent gives 0, the same number as a first child, so childNumber does not
    // tell the two apart.
    EXPECT_EQ(root.childNumber(), 0);
    EXPECT_EQ(root.child(1), nullptr);
    // There is one child, so removing two is refused and leaves it in place for the valid removal
    // below.
    EXPECT_FALSE(root.removeChildren(0, 2));
    EXPECT_FALSE(root.setData(0, QVariant()));
    EXPECT_TRUE(root.removeChildren(0, 1));
    EXPECT_EQ(root.childCount(), 0);
}

} // namespace
