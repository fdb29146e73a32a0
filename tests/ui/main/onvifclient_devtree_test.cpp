// The camera panel: tree set-up and columns, the hint line, the check that a
// camera is selected, and the filter row's layout, sheet and check mark.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "tests/app/device_test_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/camera_filter_row.h"
#include "ui/devices/device_tree.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Stores one record per host, on port 80 and in list order, so row 0 of the device model is the
// first host. The ASSERT leaves only this helper: after a failed add the calling test still runs
// on with fewer devices.
void addDevices(DeviceData& store, const std::vector<const char*>& hosts)
{
    for (const char* host : hosts) {
        ONVIF_DEVICE_EX device = vxtest::makeDevice(host, 80);
        ASSERT_NE(store.addDevice(&device), nullptr) << host;
    }
}

TEST(OnvifClientDevTree, SetUpAndColumns)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // example addresses: never contacted
    addDevices(env.store, {"192.0.2.1"});
    OnvifClient window;
    DeviceTree* tree = window.deviceTree();
    EXPECT_EQ(tree->model(), env.store.deviceModel);
    EXPECT_EQ(tree->indentation(), 16);
    EXPECT_TRUE(tree->rootIsDecorated());
    EXPECT_FALSE(tree->expandsOnDoubleClick());
    EXPECT_TRUE(tree->uniformRowHeights());
    EXPECT_EQ(tree->iconSize(), QSize(16, 16));
    EXPECT_EQ(tree->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    // Column 9 is the one extra column left visible: 8 must be hidden, 9 must not. Column 0 is
    // outside the loop and is checked by its resize mode below.
    for (int column = 1; column <= 10; column++)
        EXPECT_EQ(tree->isColumnHidden(column), column != 9) << column;
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
    // Column 0 takes the width left over, while column 9 keeps a set one. That width is measured
    // in the tree's own font plus 18 pixels, so the expectation holds for whatever font the
    // machine uses.
    EXPECT_EQ(tree->header()->sectionResizeMode(9), QHeaderView::Fixed);
    // In English a remote agent's "Verify code error" is the widest state text.
    EXPECT_EQ(tree->header()->sectionSize(9), tree->fontMetrics().horizontalAdvance(QStringLiteral("Verify code error")) + 18);
}

TEST(OnvifClientDevTree, HintLine)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // example addresses: never contacted
    addDevices(env.store, {"192.0.2.1", "192.0.2.2"});
    OnvifClient window;
    QCheckBox maker(QStringLiteral("Vextora"));
    QCheckBox ipv6(QStringLiteral("IPv6"));
    QTabBar tabs;
    tabs.addTab(QStringLiteral("Cameras"));
    tabs.addTab(QStringLiteral("Views"));
    // From here the window reads the filter state from these local controls, so checking a box or
    // switching the tab below changes which hint it picks.
    window.setCameraFilterControls(&maker, &ipv6, &tabs);
    // Both widgets are found by object name, so renaming either in the window breaks this test.
    auto* hint = window.findChild<QLabel*>(QStringLiteral("labelDeviceHint"));
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("editDeviceFilter"));

    const QString drag = QStringLiteral(
        "Drag a camera or channel onto a live tile. For a multi-channel device, choose a channel after dropping.");
    // The rows fix the order of precedence. With a count of 0, IPv6 wins over the maker and the
    // search, then the maker, then the search alone. Blank searches count as empty: three spaces
    // with the maker checked give the "Uncheck Vextora" text, not the search one. With a count of
    // 2 the filters no longer matter, and only grouping changes the text.
    const struct {
        int count;
        bool ipv6;
        bool maker;
        const char* search;
        bool grouping;
        QString expected;
    } cases[] = {
        {0, true, true, "cam", false,
            QStringLiteral("No IPv6 cameras match the current filters. Click Discover or uncheck IPv6.")},
        {0, true, false, "", false,
            QStringLiteral("No IPv6 cameras match the current filters. Click Discover or uncheck IPv6.")},
        {0, false, true, "cam", false, QStringLiteral("No Vextora devices match your search.")},
        {0, false, true, "   ", false,
            QStringLiteral("No Vextora devices found. Uncheck Vextora to show all devices.")},
        {0, false, false, " cam ", false,
            QStringLiteral("No cameras match your search. Clear the filter to show all devices.")},
        {0, false, false, "  ", false, drag},
        {2, true, true, "cam", false, drag},
        {2, false, false, "", true,
            QStringLiteral("Expand a location to show its cameras. Edit locations from the camera or channel menu.")},
    };
    for (const auto& c : cases) {
        ipv6.setChecked(c.ipv6);
        maker.setChecked(c.maker);
        window.deviceTree()->setLocationGrouping(c.grouping);
        // Keeps setText from starting a real filter pass, which would count the two stored
        // cameras. The hint then comes from the direct call below, with the row's own count.
        const QSignalBlocker blocker(search);
        search->setText(QString::fromLatin1(c.search));
        window.deviceList()->updateCameraFilterHint(c.count);
        EXPECT_EQ(hint->text(), c.expected) << c.count << c.ipv6 << c.maker << c.search << c.grouping;
    }
    // The last row left grouping on, which would replace the drag hint expected further down.
    window.deviceTree()->setLocationGrouping(false);

    // A real filter pass: a search with no match, then none.
    ipv6.setChecked(false);
    maker.setChecked(false);
    // The blocker ended with the loop body, so this edit runs the filter itself. Neither stored
    // camera matches, and clearing the text brings both back.
    search->setText(QStringLiteral("no-such-camera"));
    EXPECT_EQ(hint->text(), QStringLiteral("No cameras match your search. Clear the filter to show all devices."));
    search->setText(QString());
    EXPECT_EQ(hint->text(), drag);

    // On the Views tab the search filters the views list and leaves the tree alone.
    tabs.setCurrentIndex(1);
    // The search was emptied above, so this is a real change; QLineEdit emits no textChanged when
    // the same text is set again.
    search->setText(QStringLiteral("no-such-camera"));
    EXPECT_EQ(hint->text(), QStringLiteral("No items match your search."));
    // On the Cameras tab this count and search would give the "Clear the filter" text; here the
    // views text has to survive the call.
    window.deviceList()->updateCameraFilterHint(0);
    EXPECT_EQ(hint->text(), QStringLiteral("No items match your search."));
    EXPECT_FALSE(window.deviceTree()->isRowHidden(0, QModelIndex()));
}

TEST(OnvifClientDevTree, EnsureDeviceSelected)
{
    // A single camera is enough without a selection, while two need one. With none, or with two
    // and no selection, the check fails and prompts.
    const struct {
        std::vector<const char*> hosts;
        bool selectFirst;
        bool expected;
    } cases[] = {
        {{}, false, false},
        {{"192.0.2.1"}, false, true},
        {{"192.0.2.1", "192.0.2.2"}, false, false},
        {{"192.0.2.1", "192.0.2.2"}, true, true},
    };
    // Each case builds its own store and window, so prompts or a selection from one case can't
    // reach the next.
    for (const auto& c : cases) {
        vxtest::WindowTestEnv env;
        OnvifClient::options().deviceReads = false;
        addDevices(env.store, c.hosts);
        OnvifClient window;
        if (c.selectFirst)
            window.deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
        EXPECT_EQ(window.deviceList()->ensureDeviceSelected(QStringLiteral("Reboot")), c.expected) << c.hosts.size();
        if (c.expected) {
            EXPECT_TRUE(env.prompts.isEmpty());
            // Holds for the single camera too, although the test selected nothing there.
            EXPECT_TRUE(window.deviceTree()->currentDeviceIndex().isValid());
        } else {
            // Must be fatal, because the next lines index the first prompt.
            ASSERT_EQ(env.prompts.size(), 1);
            EXPECT_EQ(env.prompts[0].title, QStringLiteral("Select a camera"));
            EXPECT_EQ(env.prompts[0].text, QStringLiteral("Select a camera before opening Reboot."));
        }
    }
}

TEST(CameraFilterRow, LayoutSheetAndCheckMark)
{
    QWidget container;
    auto* containerLayout = new QVBoxLayout(&container);
    containerLayout->setContentsMargins(10, 0, 12, 0);
    auto* row = new QWidget(&container);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(row);
    auto* group = new MacCameraFilterRow::CheckBox(QStringLiteral("Group by location"), row);
    auto* maker = new MacCameraFilterRow::CheckBox(QStringLiteral("Vextora"), row);
    auto* ipv6 = new MacCameraFilterRow::CheckBox(QStringLiteral("IPv6"), row);
    MacCameraFilterRow::configure(*rowLayout, container, {group, maker, ipv6});

    EXPECT_EQ(rowLayout->spacing(), 8);
    EXPECT_EQ(row->styleSheet(), QString::fromLatin1(MacCameraFilterRow::kRowStyleSheet));
    EXPECT_EQ(rowLayout->indexOf(group), 0);
    EXPECT_EQ(rowLayout->indexOf(maker), 1);
    EXPECT_EQ(rowLayout->indexOf(ipv6), 2);
    // The item after the three boxes is a spacer, which takes up spare width to their right.
    EXPECT_NE(rowLayout->itemAt(3)->spacerItem(), nullptr);
    for (QCheckBox* box : {group, maker, ipv6}) {
        EXPECT_EQ(box->minimumWidth(), box->fontMetrics().horizontalAdvance(box->text()) + 32);
        EXPECT_EQ(box->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_TRUE(box->testAttribute(Qt::WA_LayoutUsesWidgetRect));
    }
    // 22 is the container's left and right margins, 10 + 12. A row at least 300 wide thus needs a
    // container of at least 324.
    EXPECT_GE(container.minimumWidth(), 22 + rowLayout->minimumSize().width() + 2);

    // The mark's middle point: white when enabled, #8594A9 when disabled, none unchecked.
    const struct {
        bool checked;
        bool enabled;
        QColor mark; // invalid: no mark
    } cases[] = {
        {true, true, QColor(Qt::white)},
        {true, false, QColor(0x85, 0x94, 0xA9)},
        {false, true, QColor()},
    };
    for (const auto& c : cases) {
        maker->setChecked(c.checked);
        maker->setEnabled(c.enabled);
        // The larger value wins in each dimension: a hint of 350x20 becomes 400x40.
        container.resize(container.minimumSizeHint().expandedTo(QSize(400, 40)));
        container.show();
        const QImage image = maker->grab().toImage();
        QStyleOptionButton option;
        option.initFrom(maker);
        const QRect indicator = maker->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, maker);
        // Trims two pixels from each side so that the indicator's border isn't counted as part of
        // the mark.
        const QRect inner = indicator.adjusted(2, 2, -2, -2);
        // Counts pixels within 24 of the colour in every channel, which leaves room for smoothed
        // edges. For #8594A9, red is 133, so 109 to 157 passes.
        const auto near = [&](const QColor& colour) {
            int hits = 0;
            for (int y = inner.top(); y <= inner.bottom(); y++)
                for (int x = inner.left(); x <= inner.right(); x++) {
                    const QColor p = image.pixelColor(x, y);
                    hits += std::abs(p.red() - colour.red()) <= 24 && std::abs(p.green() - colour.green()) <= 24 &&
                            std::abs(p.blue() - colour.blue()) <= 24;
                }
            return hits;
        };
        if (c.mark.isValid()) {
            EXPECT_GE(near(c.mark), 3) << c.checked << c.enabled;
        } else {
            // Neither mark colour may appear, so the unchecked box's own fill has to differ from
            // both as well.
            EXPECT_EQ(near(QColor(Qt::white)), 0);
            EXPECT_EQ(near(QColor(0x85, 0x94, 0xA9)), 0);
        }
    }
}

} // namespace
