// The device tree: filter, location grouping with its expansion memory, and
// dragging rows onto a (fake) live wall; a grab over simulator devices.
#include "ui/devices/device_tree.h"

#include "app/camera_location_model.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"
#include "ui/devices/device_tree_columns.h"
#include "ui/wall/live_drop_target.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vxtest;

// A wall with one tile that records what is dropped on it.
class FakeWall : public QWidget, public LiveDropTarget {
    Q_OBJECT
    Q_INTERFACES(LiveDropTarget)

public:
    FakeWall()
    {
        // The tree of the fixture covers x from 100 to 519, so a wall at 600 does not overlap it
        // and a point is over one or the other.
        setGeometry(600, 100, 320, 240);
        tile = new QWidget(this);
        tile->setGeometry(10, 10, 150, 100);
        show();
    }
    // The hit test is done in global coordinates, because the drag starts in another window. The
    // gap around the tile, 10 pixels at the left and top, gives null.
    QWidget* liveDropTileAt(const QPoint& globalPoint) const override
    {
        const QRect rect(tile->mapToGlobal(QPoint(0, 0)), tile->size());
        return rect.contains(globalPoint) ? tile : nullptr;
    }
    // A drop beside the tile or with a dead index leaves no record, so the size of the list counts
    // the good drops.
    void dropLiveChannelAt(const QPoint& globalPoint, const QPersistentModelIndex& index) override
    {
        if (index.isValid() && liveDropTileAt(globalPoint) != nullptr)
            dropped.append(index);
    }
    QPoint tileCentre() const { return tile->mapToGlobal(tile->rect().center()); }

    QWidget* tile = nullptr;
    QList<QPersistentModelIndex> dropped;
};

namespace {

// Runs the tree over the device model of the base fixture. Drags are played by press, moveTo and
// release, which send mouse events straight to the viewport; the real pointer does not move.
class DeviceTreeTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        model->useCompactRows();
        tree = std::make_unique<DeviceTree>();
        tree->setModel(model);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setGeometry(100, 100, 420, 600);
        tree->show();
    }
    void TearDown() override
    {
        // The view goes before the base teardown, while the model it shows still exists.
        tree.reset();
        StoreTest::TearDown();
    }
    // Relies on the new record becoming the last top-level row, since that row is the one marked.
    ONVIF_DEVICE_EX* add(ONVIF_DEVICE_EX record)
    {
        ONVIF_DEVICE_EX* d = StoreTest::add(record);
        model->setData(model->index(model->rowCount() - 1, 9), QVariant(), Qt::EditRole); // check done
        return d;
    }
    // A maker's recorder with channels Gate and Yard, another maker's camera, and
    // a camera whose IPv6 address the store remembers.
    void addThree()
    {
        // The tests address these devices by row: the recorder is 0, with Gate and Yard as its
        // children 0 and 1, the other maker's camera is 1 and the IPv6 one is 2. Changing the
        // order here breaks them.
        nvr = add(makeDevice("10.0.0.1", 80, "urn:uuid:nvr", 1));
        set_text(nvr->onvif_device.DeviceInformation.Manufacturer, "Vextora");
        set_text(nvr->onvif_device.DeviceInformation.Model, "Recorder");
        giveSources(nvr, 2, {"Gate", "Yard"});
        model->syncVideoChannels(nvr);
        other = add(makeDevice("10.0.0.2", 80, "urn:uuid:other", 1));
        set_text(other->onvif_device.DeviceInformation.Manufacturer, "Kappa");
        // The model name contains "Gate" like the recorder's first channel, so one search text can
        // hit a device and a channel of another device.
        set_text(other->onvif_device.DeviceInformation.Model, "Gate cam");
        v6 = add(makeDevice("10.0.0.3", 80, "urn:uuid:v6", 1));
        onvif_XAddr address {};
        set_text(address.host, "2001:db8::3");
        address.port = 80;
        store->rememberLanAddress(v6, address);
    }
    // The row must be shown and its parents expanded; otherwise the view has no rectangle for it
    // and the point means nothing.
    QPoint rowCentre(const QModelIndex& index) const { return tree->visualRect(index).center(); }
    void send(QEvent::Type type, const QPoint& local, const QPoint& global, Qt::MouseButton button,
        Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    }
    // Keeps the point in viewport coordinates; pressGlobal() maps it again, so later moves can be
    // given relative to the press.
    void press(const QModelIndex& index)
    {
        pressAt = rowCentre(index);
        send(QEvent::MouseButtonPress, pressAt, tree->viewport()->mapToGlobal(pressAt), Qt::LeftButton, Qt::LeftButton);
    }
    void moveTo(const QPoint& global)
    {
        // A move event names no button of its own; the held left button is in the second argument,
        // and that is what makes it a drag.
        send(QEvent::MouseMove, tree->viewport()->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton);
    }
    void release(const QPoint& global)
    {
        // By the time of a release the button is no longer among the held ones, hence NoButton at
        // the end.
        send(QEvent::MouseButtonRelease, tree->viewport()->mapFromGlobal(global), global, Qt::LeftButton, Qt::NoButton);
    }
    QPoint pressGlobal() const { return tree->viewport()->mapToGlobal(pressAt); }

    std::unique_ptr<DeviceTree> tree;
    ONVIF_DEVICE_EX* nvr = nullptr;
    ONVIF_DEVICE_EX* other = nullptr;
    ONVIF_DEVICE_EX* v6 = nullptr;
    QPoint pressAt;
};

} // namespace

TEST_F(DeviceTreeTest, FlatFilter)
{
    addThree();
    const QModelIndex nvrRow = model->index(0, 0);
    // The count is of devices, not of rows: the blank text gives 3 although two channel rows are
    // shown as well. "gate" gives 2, the recorder through its channel and the other camera through
    // its model name.
    struct Case {
        const char* text;
        bool maker;
        bool ipv6;
        int count;
        bool nvrShown, gateShown, yardShown, otherShown, v6Shown;
    } cases[] = {
        {"   ", false, false, 3, true, true, true, true, true},
        {"gate", false, false, 2, true, true, false, true, false}, // a channel name keeps its device
        {"YARD", false, false, 1, true, false, true, false, false},
        {"gate", true, false, 1, true, true, false, false, false}, // another maker's device stays hidden
        {"", true, false, 1, true, true, true, false, false},
        {"", false, true, 1, false, false, false, false, true},
        {"", true, true, 0, false, false, false, false, false},
        {"2001:db8", false, false, 1, false, false, false, false, true},
    };
    // The cases run on one tree without a reset between them, so each must also undo what the one
    // before it hid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tree->filterCameras(c.text, c.maker, c.ipv6), c.count);
        EXPECT_EQ(!tree->isFilteredOut(nvrRow), c.nvrShown);
        EXPECT_EQ(!tree->isFilteredOut(model->index(0, 0, nvrRow)), c.gateShown);
        EXPECT_EQ(!tree->isFilteredOut(model->index(1, 0, nvrRow)), c.yardShown);
        EXPECT_EQ(!tree->isFilteredOut(model->index(1, 0)), c.otherShown);
        EXPECT_EQ(!tree->isFilteredOut(model->index(2, 0)), c.v6Shown);
    }
    tree->filterCameras("", false, false);
    // Collapsed first, so that an open recorder afterwards can come from the filter alone.
    tree->collapseAll();
    tree->filterCameras("yard", false, false);
    EXPECT_TRUE(tree->isExpanded(nvrRow)); // only a channel matched: the device opens
    // An invalid index counts as not filtered out.
    EXPECT_FALSE(tree->isFilteredOut(QModelIndex()));

    // A hidden current row loses the selection.
    tree->filterCameras("", false, false);
    // Row 1 is the "Gate cam", which "recorder" does not match, so the filter hides the current
    // row.
    tree->setCurrentIndex(model->index(1, 0));
    ASSERT_TRUE(tree->selectionModel()->isSelected(model->index(1, 0)));
    tree->filterCameras("recorder", false, false);
    EXPECT_FALSE(tree->currentIndex().isValid());
    EXPECT_FALSE(tree->selectionModel()->hasSelection());

    // Not a device model: nothing filtered.
    DeviceTree bare;
    EXPECT_EQ(bare.filterCameras("x", false, false), 0);
    // Without a device model grouping cannot be switched on, while switching it off succeeds
    // because it is off already.
    EXPECT_FALSE(bare.setLocationGrouping(true));
    EXPECT_TRUE(bare.setLocationGrouping(false));
}

TEST_F(DeviceTreeTest, GroupingRoundTripRemembersExpandedFolders)
{
    addThree();
    ASSERT_TRUE(model->setChannelLocation(LiveWorkspace::channelFor(nvr, "S1"), "Site / Hall"));
    ASSERT_TRUE(model->setChannelLocation(LiveWorkspace::channelFor(other, ""), "Yard side"));
    // Set before the switch: the current row has to be carried from the flat model to the grouped
    // one and, further down, back again.
    tree->setCurrentIndex(model->index(1, 0));
    ASSERT_TRUE(tree->setLocationGrouping(true));
    ASSERT_TRUE(tree->isLocationGrouping());
    // Asking for the mode that is already on succeeds too.
    EXPECT_TRUE(tree->setLocationGrouping(true));
    // This pointer is used again after grouping went off and on, so the tree must keep the same
    // grouping model.
    CameraLocationModel* grouping = tree->locationGroupingModel();
    // The current device row survives the switch.
    EXPECT_EQ(tree->currentDeviceIndex(), model->index(1, 0));

    // Looks through the top-level folders by name, so the test does not depend on their order.
    // "Hall" under "Site" would not be found.
    auto topRow = [&](const QString& name) {
        for (int r = 0; r < grouping->rowCount(); r++)
            if (grouping->index(r, 0).data().toString() == name)
                return grouping->index(r, 0);
        return QModelIndex();
    };
    const QModelIndex site = topRow("Site");
    ASSERT_TRUE(site.isValid());
    EXPECT_TRUE(tree->isLocationFolder(site));
    // A folder stands for no device, so it maps to an invalid index.
    EXPECT_FALSE(tree->deviceIndex(site).isValid());
    EXPECT_FALSE(tree->isExpanded(site));
    tree->expand(site);
    ASSERT_TRUE(tree->setLocationGrouping(false));
    EXPECT_EQ(tree->model(), model);
    EXPECT_EQ(tree->currentDeviceIndex(), model->index(1, 0));
    ASSERT_TRUE(tree->setLocationGrouping(true));
    // The index is made anew from the row number, because a plain index is not to be kept across a
    // change of the model.
    EXPECT_TRUE(tree->isExpanded(grouping->index(site.row(), 0)));

    // A folder opened while a search text is set is not remembered.
    EXPECT_EQ(tree->filterCameras("hall", false, false), 1); // the Gate channel row
    const QModelIndex yardSide = topRow("Yard side");
    ASSERT_TRUE(yardSide.isValid());
    // The folder is still in the model, where topRow finds it; the filter hides it in the view.
    EXPECT_TRUE(tree->isFilteredOut(yardSide));
    tree->filterCameras("", false, false);
    tree->filterCameras("yard", false, false);
    tree->expand(yardSide);
    tree->filterCameras("", false, false); // clearing the text restores the remembered expansion
    EXPECT_FALSE(tree->isExpanded(yardSide));
    EXPECT_TRUE(tree->isExpanded(grouping->index(site.row(), 0)));

    // A rebuild while a filter is set reports the new count.
    QSignalSpy counts(tree.get(), &DeviceTree::cameraFilterResultsChanged);
    // This direct call must not emit the signal itself: exactly one is expected below, the one
    // after the rebuild.
    tree->filterCameras("gate", false, false);
    // Moves the Yard channel to a folder whose name matches "gate", so it now counts beside the
    // Gate channel, hence at least 2.
    ASSERT_TRUE(model->setChannelLocation(LiveWorkspace::channelFor(nvr, "S2"), "Gatehouse"));
    // Ten turns at most, so a signal that does not come fails the next check instead of hanging
    // the test.
    for (int turn = 0; turn < 10 && counts.isEmpty(); turn++)
        QCoreApplication::processEvents(); // the deferred rebuild, then the deferred count
    ASSERT_EQ(counts.size(), 1);
    // Counting afresh must give the number that was reported.
    EXPECT_EQ(counts[0][0].toInt(), tree->filterLocationTree(false));
    EXPECT_GE(counts[0][0].toInt(), 2);
}

TEST_F(DeviceTreeTest, DraggingARowOntoTheWall)
{
    addThree();
    ONVIF_DEVICE_EX anonymous = makeDevice("", 0, "", 1); // neither identity nor address
    add(anonymous);
    // Held by a pointer so that the last part can destroy it in the middle of a drag.
    auto wall = std::make_unique<FakeWall>();
    tree->setLiveDropTarget(wall.get());
    // The channel rows need a place on the screen before they can be pressed.
    tree->expandAll();
    const QModelIndex yard = model->index(1, 0, model->index(0, 0));

    // Small moves start nothing and reach no view (no drag selection either).
    press(yard);
    const int start = QApplication::startDragDistance();
    // The two offsets add up to one less than the start distance: with 10 they are 5 and 4,
    // together 9.
    moveTo(pressGlobal() + QPoint(start / 2, start - start / 2 - 1));
    moveTo(tree->viewport()->mapToGlobal(rowCentre(model->index(2, 0)))); // far: now the drag starts
    EXPECT_TRUE(tree->isChannelDragging());
    // With extended selection, a move that reached the view would have selected the rows between
    // the two.
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    moveTo(wall->tileCentre());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragCopyCursor);
    release(wall->tileCentre());
    EXPECT_FALSE(tree->isChannelDragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(wall->dropped.size(), 1);
    // The row that was pressed is dropped, not the one under the pointer when the drag began.
    EXPECT_EQ(wall->dropped[0], QPersistentModelIndex(yard));

    // Press and a move below the start distance: no drag.
    press(model->index(1, 0));
    moveTo(pressGlobal() + QPoint(1, 0));
    EXPECT_FALSE(tree->isChannelDragging());
    release(pressGlobal());

    // Escape, hide and deactivation cancel and restore the cursor; the next release drops nothing.
    auto startDrag = [&] {
        press(model->index(1, 0));
        // Goes well past the start distance: with 10 it is 40 pixels.
        moveTo(pressGlobal() + QPoint(0, 3 * start + 10));
        ASSERT_TRUE(tree->isChannelDragging());
    };
    startDrag();
    QTest::keyClick(tree.get(), Qt::Key_Escape);
    EXPECT_FALSE(tree->isChannelDragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A grab left behind would send later mouse events to the tree's viewport.
    EXPECT_NE(QWidget::mouseGrabber(), tree->viewport());
    release(wall->tileCentre());
    // The size stays at 1, the drop of the first drag.
    EXPECT_EQ(wall->dropped.size(), 1);
    for (QEvent::Type type : {QEvent::Hide, QEvent::WindowDeactivate}) {
        startDrag();
        QEvent event(type);
        // The event alone is delivered; the viewport is not really hidden, so the next round can
        // press a row again.
        QApplication::sendEvent(tree->viewport(), &event);
        EXPECT_FALSE(tree->isChannelDragging()) << type;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        release(wall->tileCentre());
        EXPECT_EQ(wall->dropped.size(), 1);
    }

    // A LAN device without identity cannot be dragged.
    press(model->index(3, 0));
    moveTo(wall->tileCentre());
    EXPECT_FALSE(tree->isChannelDragging());
    release(wall->tileCentre());

    // A wall destroyed during the drag receives nothing and nothing breaks.
    startDrag();
    // The tree still has this wall as its drop target, so the next move and release must not reach
    // the destroyed object.
    wall.reset();
    moveTo(pressGlobal() + QPoint(40, 40));
    release(pressGlobal() + QPoint(40, 40));
    EXPECT_FALSE(tree->isChannelDragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DeviceTreeTest, CurrentDeviceIndexHiddenOrShown)
{
    addThree();
    tree->setCurrentDeviceIndex(model->index(2, 0));
    EXPECT_EQ(tree->currentIndex(), model->index(2, 0));
    tree->filterCameras("recorder", false, false);
    // The row is hidden by the filter now, so the request leaves the tree without a current row
    // instead of selecting something unseen.
    tree->setCurrentDeviceIndex(model->index(2, 0));
    EXPECT_FALSE(tree->currentIndex().isValid());
    EXPECT_TRUE(tree->isFilteredOut(model->index(2, 0)));
    EXPECT_FALSE(tree->isFilteredOut(QModelIndex()));
}

#include "device_tree_test.moc"
