// Location folders over the device model: paths and keys, folder order, rows of a
// device split across locations, data, and when the tree is rebuilt.
#include "app/camera_location_model.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Checks that a flat device model is regrouped by location into folders, device rows and channel
// rows. The fixture puts a CameraLocationModel on top of the store's device model. A typical test
// stores devices, sets locations on the device model with locate, runs the event loop through
// settle so that the deferred rebuild happens, and compares the tree with the expected text from
// outline. Compared before settle, the tree would still be the old one. The rules for paths and
// keys are tested without a store.
class LocationModelTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        model->useCompactRows();
        grouping = std::make_unique<CameraLocationModel>(model);
        // Without this the tree stays as it is: an inactive model does not rebuild for location
        // changes or new devices, as the end of the rebuild test shows.
        grouping->setActive(true);
    }
    void TearDown() override
    {
        grouping.reset();
        StoreTest::TearDown();
    }
    // An empty source names the device itself, whose location also serves channels that have none
    // of their own. A failed assertion returns from this helper alone; the calling test goes on
    // with the failure recorded.
    void locate(const ONVIF_DEVICE_EX* d, const QString& source, const QString& where)
    {
        ASSERT_TRUE(model->setChannelLocation(LiveWorkspace::channelFor(d, source), where));
    }
    // The shown tree as indented lines of column 0.
    QStringList outline(const QModelIndex& parent = QModelIndex(), const QString& indent = QString())
    {
        QStringList out;
        // Depth first: a row comes before its children, and one level adds two spaces, so a
        // channel under a device in a top folder is indented by four.
        for (int r = 0; r < grouping->rowCount(parent); r++) {
            const QModelIndex row = grouping->index(r, 0, parent);
            out << indent + row.data().toString();
            out << outline(row, indent + "  ");
        }
        return out;
    }
    // Rebuilds wait for the event loop, so a burst of changes can end in a single one.
    static void settle() { QCoreApplication::processEvents(); }

    QtWarningsFail warnings;
    std::unique_ptr<CameraLocationModel> grouping;
};

} // namespace

TEST(LocationPath, PathsAndKeys)
{
    struct Case {
        QString text;
        QStringList levels;
        QString key;
    } cases[] = {
        {"Site / Hall 2", {"Site", "Hall 2"}, "location:site/hall 2"},
        {"site/hall 2", {"site", "hall 2"}, "location:site/hall 2"},
        {" //  / ", {}, "unassigned"},
        {"", {}, "unassigned"},
        {"a//b/ c /", {"a", "b", "c"}, "location:a/b/c"},
        {"1/2/3/4/5/6/7/8/9/10", {"1", "2", "3", "4", "5", "6", "7", "8 / 9 / 10"}, "location:1/2/3/4/5/6/7/8 / 9 / 10"},
    };
    // Text is split at slashes, parts are trimmed and empty ones dropped, so "a//b/ c /" gives a,
    // b and c. A path has at most eight levels: of ten parts, seven stand alone and the last three
    // join as "8 / 9 / 10". The key is built from the levels in lower case, which lets two
    // spellings share a folder. No levels give the bare key unassigned, without the location
    // prefix.
    for (const Case& c : cases) {
        EXPECT_EQ(CameraLocationModel::locationPath(c.text), c.levels) << c.text.toStdString();
        EXPECT_EQ(CameraLocationModel::locationKey(c.levels), c.key) << c.text.toStdString();
    }
}

TEST_F(LocationModelTest, FoldersSortNaturallyWithNoLocationLastAndRemoteDevicesAfter)
{
    auto tester = testModel(grouping.get());
    ONVIF_DEVICE_EX* f10 = add(makeDevice("10.0.0.1", 80, "urn:uuid:1", 1));
    ONVIF_DEVICE_EX* f2 = add(makeDevice("10.0.0.2", 80, "urn:uuid:2", 1));
    ONVIF_DEVICE_EX* f1 = add(makeDevice("10.0.0.3", 80, "urn:uuid:3", 1));
    add(makeDevice("10.0.0.4", 80, "urn:uuid:4", 1));
    add(makeRemote("r1", "Shop"));
    ONVIF_DEVICE_EX* slashes = add(makeDevice("10.0.0.6", 80, "urn:uuid:6", 1));
    locate(f10, "", "Floor 10");
    locate(f2, "", "floor 2");
    locate(f1, "", "Floor 1");
    locate(slashes, "", " / / ");
    settle();
    // Numbers compare by value and case is ignored; plain text order would put Floor 10 before
    // floor 2. The remote device gets no folder and follows the last one at the top level.
    EXPECT_EQ(outline(), QStringList({"Floor 1", "  10.0.0.3:80", "floor 2", "  10.0.0.2:80", "Floor 10",
                             "  10.0.0.1:80", "No location", "  10.0.0.4:80", "  10.0.0.6:80", "Shop (P2P)"}));
    const QModelIndex noLocation = grouping->index(3, 0);
    EXPECT_TRUE(grouping->node(noLocation)->isUnassigned);
    EXPECT_EQ(grouping->node(noLocation)->key, "unassigned");
    EXPECT_EQ(grouping->node(grouping->index(0, 0))->key, "location:floor 1");
    // A device row's key starts with its folder's key, so one device shown in two folders has two
    // distinct keys.
    EXPECT_EQ(grouping->node(grouping->index(0, 0, grouping->index(0, 0)))->key,
        "location:floor 1|camera:" + LiveWorkspace::channelFor(f1, "").key());
    EXPECT_TRUE(grouping->node(grouping->index(4, 0))->key.isEmpty()); // the remote device has no row key
}

TEST_F(LocationModelTest, LevelsCaseAndDevicesSplitAcrossLocations)
{
    auto tester = testModel(grouping.get());
    ONVIF_DEVICE_EX* nvr = add(makeDevice("10.0.0.1", 80, "urn:uuid:nvr", 1));
    giveSources(nvr, 3, {"Gate", "Yard", "Dock"});
    model->syncVideoChannels(nvr);
    locate(nvr, "S1", "Site / Hall 2");
    locate(nvr, "S2", "site/hall 2");
    locate(nvr, "", "1/2/3/4/5/6/7/8/9/10"); // S3 falls back to its device's location
    settle();
    // The device appears twice, in each place with just the channels located there. S1 and S2
    // differ in case alone and share a folder. The deep path makes eight folders, so its device
    // row is indented by sixteen spaces and Dock by eighteen.
    EXPECT_EQ(outline(), QStringList({"1", "  2", "    3", "      4", "        5", "          6", "            7",
                             "              8 / 9 / 10", "                10.0.0.1:80",
                             "                  Dock", "Site",
                             "  Hall 2", "    10.0.0.1:80", "      Gate", "      Yard"}));
    // displayIndex finds the row made first (the device under Site / Hall 2 was added
    // before the one under the deep folder).
    const QModelIndex shown = grouping->displayIndex(model->index(0, 0));
    EXPECT_EQ(grouping->parent(shown).data().toString(), "Hall 2");
    EXPECT_FALSE(grouping->displayIndex(QModelIndex()).isValid());

    // Folder data.
    const QModelIndex site = grouping->index(1, 0);
    EXPECT_EQ(site.data(Qt::ToolTipRole).toString(), "<qt>Site</qt>");
    EXPECT_EQ(grouping->index(0, 0, site).data(Qt::ToolTipRole).toString(), "<qt>Site / Hall 2</qt>");
    EXPECT_EQ(site.data(Qt::SizeHintRole).toSize(), QSize(140, 26));
    const QIcon folder = site.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(folder.isNull());
    // Every paint gets the same icon, so the pixmap cache holds one scaled copy.
    const QModelIndex hall = grouping->index(0, 0, site);
    EXPECT_EQ(hall.data(Qt::DecorationRole).value<QIcon>().cacheKey(), folder.cacheKey());
    EXPECT_EQ(site.data(Qt::DecorationRole).value<QIcon>().pixmap(QSize(20, 20)).cacheKey(),
        folder.pixmap(QSize(20, 20)).cacheKey());
    EXPECT_FALSE(grouping->index(1, 9).data().isValid());
    EXPECT_EQ(grouping->searchableText(grouping->index(0, 0, site)), "Site / Hall 2");

    // Rows: column 0 names, column 9 the device model's, nothing else.
    const QModelIndex gate = grouping->index(0, 0, grouping->index(0, 0, grouping->index(0, 0, site)));
    // A channel's search text carries its folder path, so a search for a place can find the
    // cameras in it.
    EXPECT_EQ(grouping->searchableText(gate), QString::fromUtf8("Gate \u00b7 Site / Hall 2"));
    EXPECT_FALSE(gate.siblingAtColumn(9).data().isValid()); // channel rows have no state of their own
    EXPECT_EQ(grouping->parent(gate).siblingAtColumn(9).data().toString(), "Reachable");
    EXPECT_FALSE(grouping->parent(gate).siblingAtColumn(1).data().isValid());
    EXPECT_FALSE(gate.siblingAtColumn(1).data().isValid());
    EXPECT_FALSE(gate.data(Qt::EditRole).isValid());
    EXPECT_EQ(grouping->flags(gate), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(grouping->headerData(9, Qt::Horizontal).toString(), "State");
}

TEST_F(LocationModelTest, DataChangesUpdateInPlaceAndLocationChangesRebuild)
{
    auto tester = testModel(grouping.get());
    ONVIF_DEVICE_EX* nvr = add(makeDevice("10.0.0.1", 80, "urn:uuid:nvr", 1));
    giveSources(nvr, 2, {"Gate", "Yard"});
    model->syncVideoChannels(nvr);
    locate(nvr, "S1", "Hall");
    settle();
    QSignalSpy reset(grouping.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(grouping.get(), &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(model->setChannelAlias(LiveWorkspace::channelFor(nvr, "S1"), "North gate"));
    settle();
    EXPECT_EQ(reset.size(), 0);
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed.last()[0].toModelIndex().data().toString(), "North gate");

    locate(nvr, "S2", "Hall"); // the location changes: one deferred rebuild
    // This state change arrives while the rebuild is pending and adds no second one: no reset
    // before the loop runs, exactly one after.
    model->setData(model->index(0, 9), 1, Qt::EditRole);
    EXPECT_EQ(reset.size(), 0);
    settle();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(outline(), QStringList({"Hall", "  10.0.0.1:80", "    North gate", "    Yard"}));

    // Channels grow and shrink, devices come and go: the tree follows.
    giveSources(nvr, 3, {"Gate", "Yard", "Dock"});
    model->syncVideoChannels(nvr);
    add(makeDevice("10.0.0.2", 80, "urn:uuid:two", 1));
    settle();
    EXPECT_EQ(outline(), QStringList({"Hall", "  10.0.0.1:80", "    North gate", "    Yard", "No location",
                             "  10.0.0.1:80", "    Dock", "  10.0.0.2:80"}));
    // With one source left the device has no channel rows and is placed by its own location. None
    // is set, so it moves from Hall to No location.
    giveSources(nvr, 1);
    model->syncVideoChannels(nvr);
    settle();
    ASSERT_TRUE(model->removeRows(1, 1));
    settle();
    EXPECT_EQ(outline(), QStringList({"No location", "  10.0.0.1:80"}));

    // Inactive: no rebuild until switched on again.
    grouping->setActive(false);
    reset.clear();
    locate(nvr, "", "Elsewhere");
    add(makeDevice("10.0.0.3", 80, "urn:uuid:three", 1));
    settle();
    EXPECT_EQ(reset.size(), 0);
    grouping->setActive(true);
    // Called directly, rebuild works at once, so the outline can be read without settle.
    grouping->rebuild();
    EXPECT_EQ(outline().first(), "Elsewhere");
}

TEST_F(LocationModelTest, WithoutItsDeviceModelTheTreeIsEmpty)
{
    add(makeDevice("10.0.0.1", 80, "urn:uuid:1", 1));
    grouping->rebuild();
    EXPECT_EQ(grouping->rowCount(), 1);
    const QModelIndex row = grouping->index(0, 0);
    // A persistent index follows its row through model changes, so it can show that the row itself
    // is gone and not just that the count is zero.
    const QPersistentModelIndex kept(row);
    store.reset(); // takes the device model with it
    g_pDevData = nullptr;
    // Neither rebuild nor the event loop has run since the store went: losing the device model
    // empties the tree by itself.
    EXPECT_EQ(grouping->rowCount(), 0);
    EXPECT_EQ(grouping->columnCount(), 0);
    EXPECT_FALSE(grouping->headerData(9, Qt::Horizontal).isValid());
    EXPECT_FALSE(kept.isValid());
}
