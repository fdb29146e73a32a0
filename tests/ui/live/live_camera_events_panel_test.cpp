// The camera events panel over a made-up history: filter, search, details and
// counts texts, state colours, and one redraw for a burst of change requests.
// With VX_SHOTS_DIR set, the panel and the event action dialogs are saved there.
#include "ui/live/live_camera_events_panel.h"

#include "app/device_data.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/live/add_event_action.h"
#include "ui/live/event_action_setting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace LiveCameraEvents;

namespace {

// Builds small event histories in memory, hands them to the events panel and reads the result back
// from its child widgets, found by object name. The panel reads the caller's history as it grows,
// so each history is declared before its panel and outlives it. Change requests are only queued;
// the table catches up once the event loop runs. The last test goes through the device store
// instead, with two rules in a device record that the action dialogs show.
Event event(Kind kind, int state, const QString& channel, const QString& topic, qint64 t, bool initial = false)
{
    Event e;
    e.kind = kind;
    e.state = state;
    e.cameraName = QStringLiteral("Lobby camera");
    e.channelName = channel;
    e.channelKey = channel.isEmpty() ? QString() : QStringLiteral("k-") + channel;
    e.topic = topic;
    e.time = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
    e.initial = initial;
    return e;
}

// Events are appended oldest first, 61 seconds apart, and the panel lists them newest first, so
// the first event here is table row 5 and the last is row 0. The row numbers in the test depend on
// this order; a new event shifts them, along with the counts.
History mixedHistory()
{
    History h;
    h.append(event(Motion, 1, QStringLiteral("Entrance"), QStringLiteral("RuleEngine/CellMotionDetector/Motion"), 1765700000));
    h.append(event(AlarmInput, 2, QString(), QStringLiteral("Device/Trigger/DigitalInput"), 1765700061));
    Event cpu = event(Cpu, 0, QStringLiteral("Lobby camera"), QStringLiteral("Device/HardwareFailure/CPU"), 1765700122);
    cpu.value = QStringLiteral("87.5%");
    h.append(cpu);
    h.append(event(Other, 0, QString(), QString(), 1765700183));
    h.append(event(Motion, 2, QStringLiteral("Entrance"), QStringLiteral("RuleEngine/CellMotionDetector/Motion"), 1765700244,
        true));
    h.append(event(Analytics, 3, QStringLiteral("Yard"), QStringLiteral("RuleEngine/LineDetector/Crossed"), 1765700305));
    return h;
}

QStringList column(QTableWidget* table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); r++)
        out << table->item(r, c)->text();
    return out;
}

// Does nothing unless VX_SHOTS_DIR is set, so ordinary runs write no files. The name carries its
// extension, from which QPixmap::save picks the image format.
void saveShot(QWidget& widget, const char* name)
{
    const QString dir = qEnvironmentVariable("VX_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // A widget that was never shown, like the panel here, may not have been laid out yet.
    // Activating the layout and then processing events gives the children their sizes before the
    // grab.
    if (widget.layout() != nullptr)
        widget.layout()->activate();
    QCoreApplication::processEvents();
    widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

TEST(LiveCameraEventsPanel, FiltersSearchesAndDescribesEvents)
{
    vxtest::WindowTestEnv env;
    const History history = mixedHistory();
    Panel panel(history, nullptr);
    panel.resize(900, 420);
    auto* table = panel.findChild<QTableWidget*>(QStringLiteral("cameraEventTable"));
    auto* category = panel.findChild<QComboBox*>(QStringLiteral("cameraEventCategory"));
    auto* search = panel.findChild<QLineEdit*>(QStringLiteral("cameraEventSearch"));
    // The status label has no name to search by here; it is taken as the last label among the
    // panel's children. A label added after it would make this test read the wrong text.
    QLabel* status = panel.findChildren<QLabel*>().last();
    ASSERT_EQ(table->rowCount(), 6);
    EXPECT_EQ(column(table, 2).first(), QStringLiteral("Analytics")) << "newest first";
    // States 3, 2, 0, 0, 2 and 1 from the newest event down. The "(initial)" suffix comes from the
    // initial flag: rows 1 and 4 both have state 2, but only row 1 has the flag set.
    EXPECT_EQ(column(table, 3), (QStringList {"Removed", "Inactive (initial)", "Reported", "Reported", "Inactive",
                                   "Active"}));
    EXPECT_EQ(table->item(3, 4)->text(), QStringLiteral("87.5% \u00B7 Device/HardwareFailure/CPU"));
    EXPECT_EQ(table->item(2, 4)->text(), QStringLiteral("Unspecified ONVIF topic"));
    EXPECT_EQ(table->item(3, 1)->text(), QStringLiteral("Lobby camera")) << "channel named as the camera: once";
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Lobby camera \u00B7 Yard"));
    EXPECT_TRUE(table->item(4, 1)->toolTip().contains(QStringLiteral("No channel was confirmed for this event.")));
    EXPECT_EQ(table->item(5, 3)->background().color(), QColor("#493421"));
    EXPECT_EQ(table->item(4, 3)->foreground().color(), QColor("#c1ebd6"));
    EXPECT_EQ(status->text(), QStringLiteral("Shown: 6 \u00B7 Session history: 6 (up to 500)"));
    saveShot(panel, "camera-events-panel.png");

    category->setCurrentIndex(1); // Motion
    EXPECT_EQ(column(table, 2), (QStringList {"Motion", "Motion"}));
    category->setCurrentIndex(0);
    // Matches the state text of rows 1 and 4. "Active" does not contain the word, so row 5 drops
    // out although it differs only by a prefix.
    search->setText(QStringLiteral("inactive"));
    EXPECT_EQ(column(table, 3), (QStringList {"Inactive (initial)", "Inactive"}));
    search->setText(QStringLiteral("lobby    camera   entrance"));
    EXPECT_EQ(table->rowCount(), 0) << "a middle dot lies between camera and channel";
    // Outer spaces and letter case are ignored: the text still finds CellMotionDetector in the
    // topics of the two motion events.
    search->setText(QStringLiteral("  CELLMOTION  "));
    EXPECT_EQ(table->rowCount(), 2);
    search->setText(QStringLiteral("nothing like this"));
    EXPECT_EQ(status->text(), QStringLiteral("No camera events match these filters."));

    const History empty;
    Panel none(empty, nullptr);
    EXPECT_EQ(none.findChildren<QLabel*>().last()->text(), QStringLiteral("No camera events received in this session."));
}

TEST(LiveCameraEventsPanel, BurstOfChangesCostsOneRedraw)
{
    vxtest::WindowTestEnv env;
    History history;
    Panel panel(history, nullptr);
    // The count is taken after construction, so a redraw made while the panel is being built does
    // not enter the comparison.
    const int start = panel.redrawCount();
    for (int i = 0; i < 20; i++) {
        history.append(event(Motion, 1, QString(), QStringLiteral("Motion"), 1000 + i));
        panel.scheduleUpdate();
    }
    // Twenty requests without a turn of the event loop leave the count unchanged. A redraw made
    // directly in scheduleUpdate would fail here.
    EXPECT_EQ(panel.redrawCount(), start);
    ASSERT_TRUE(vxtest::processUntil([&] { return panel.redrawCount() > start; }));
    EXPECT_EQ(panel.redrawCount(), start + 1);
    EXPECT_EQ(panel.findChild<QTableWidget*>()->rowCount(), 20);
}

// The rule table and Add event action in both modes (screenshots when asked).
TEST(LiveCameraEventsPanel, EventActionDialogsLook)
{
    vxtest::WindowTestEnv env;
    ONVIF_DEVICE_EX record = vxtest::simRecord(8080);
    record.state = 1;
    // Zero-initialised, so the first rule has action type 0. The same struct is then changed and
    // reused for the second rule, which keeps the device, port and data of the first.
    EventAction rule {};
    rule.used = 1;
    rule.eventType = 1;
    copyTextField(rule.device, QStringLiteral("127.0.0.1"));
    rule.port = 8080;
    copyTextField(rule.name, QStringLiteral("Gate"));
    copyTextField(rule.data, QStringLiteral("Preset_2"));
    record.event_actions[0] = rule;
    rule.actionType = 1;
    rule.eventType = 0;
    copyTextField(rule.name, QStringLiteral("/usr/local/bin/siren"));
    record.event_actions[1] = rule;
    ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    // The dialogs work on the pointer returned by the store, not on the local record it was filled
    // from.
    EventActionSetting setting(env.store.deviceModel, device, nullptr, Qt::Dialog);
    auto* table = setting.findChild<QTableWidget*>(QStringLiteral("tableActions"));
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Motion detect"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Call external program"));
    EXPECT_TRUE(setting.windowTitle().endsWith(QStringLiteral(" - 127.0.0.1")));
    setting.show();
    saveShot(setting, "event-action-setting.png");

    AddEventAction add(env.store.deviceModel, &device->onvif_device, nullptr, Qt::Dialog);
    auto* devices = add.findChild<QComboBox*>(QStringLiteral("cmbDevice"));
    EXPECT_EQ(devices->count(), 1);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("127.0.0.1:8080"));
    // isVisible is true only when the parents are shown too, so the dialog must be open before the
    // check on winFile below can pass.
    add.show();
    saveShot(add, "add-event-action-preset.png");
    add.findChild<QComboBox*>(QStringLiteral("cmbActionType"))->setCurrentIndex(1);
    EXPECT_TRUE(add.findChild<QWidget*>(QStringLiteral("winFile"))->isVisible());
    EXPECT_FALSE(add.findChild<QWidget*>(QStringLiteral("winDevice"))->isVisible());
    saveShot(add, "add-event-action-program.png");
    add.slotConfirm();
    // A QDialog result starts at 0, which is also Rejected; accepting the dialog would have made
    // it 1.
    EXPECT_EQ(add.result(), 0) << "no program chosen: Confirm does nothing";
}
