// The shared device actions as a table in DeviceAction order.
#include "ui/devices/device_actions.h"

#include "ui/devices/device_context_menu.h"

#include <QAction>
#include <QCoreApplication>

#include <iterator>

namespace {

// Turns a constant table of texts, tooltips and checkable flags into live QAction objects. A row
// is tied to its DeviceAction by position alone: the table is walked from top to bottom, so the
// returned list can be indexed with the enum value. The strings are kept as plain literals and
// translated once, while the actions are made, so a translator has to be installed before the call
// for its texts to appear. The caller gets actions with no signal connected.
struct DeviceActionRow {
    const char* text;
    const char* toolTip;
    bool checkable;
};

// A new action needs its row at the same position as its enumerator. Example: EventSubscribe has
// the value 6, and the seventh row is the checkable "Event subscribe". QT_TRANSLATE_NOOP only
// marks a literal for the translation tools and leaves it unchanged.
const DeviceActionRow kDeviceActionRows[] = {
    {QT_TRANSLATE_NOOP("DeviceActions", "Time settings"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Network settings"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Image settings"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Capture snapshot"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Video encoding settings"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Audio encoding settings"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Event subscribe"), nullptr, true},
    {QT_TRANSLATE_NOOP("DeviceActions", "Event poll"), nullptr, true},
    {QT_TRANSLATE_NOOP("DeviceActions", "Event viewer"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Event action settings ..."), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Recording replay"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Recording control"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Reboot"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Soft reset"), QT_TRANSLATE_NOOP("DeviceActions", "All parameters are set to their factory default values, except basic network setting"), false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Hard reset"), QT_TRANSLATE_NOOP("DeviceActions", "All parameters are set to their factory default values"), false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Firmware upgrade"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Preset manager"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "User manager"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "OSD Setting"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Device information"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Add device"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Delete device"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Modify device"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Clear devices"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Export device list..."), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Import device list..."), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Set login user"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "System backup"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "System restore"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Analytics setting"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Relay output settings"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Channel manager"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "System log"), nullptr, false},
    {QT_TRANSLATE_NOOP("DeviceActions", "Receiver manager"), nullptr, false},
};
// Compares the number of rows only: a missing or extra row stops the build, but two swapped rows
// still compile and give each action the other's text.
static_assert(std::size(kDeviceActionRows) == size_t(DeviceAction::Count));

} // namespace

QList<QAction*> makeDeviceActions(QObject* parent)
{
    QList<QAction*> actions;
    for (const DeviceActionRow& row : kDeviceActionRows) {
        // The context string has to equal the one in the table's markers, or the lookup finds
        // nothing and returns the English text.
        auto* action = new QAction(QCoreApplication::translate("DeviceActions", row.text), parent);
        // The object name is the untranslated text, so it stays the same in every language.
        // Rewording a row's text also changes the name.
        action->setObjectName(QLatin1String(row.text));
        // Without a tooltip of its own, a QAction reports one derived from its text.
        if (row.toolTip != nullptr)
            action->setToolTip(QCoreApplication::translate("DeviceActions", row.toolTip));
        action->setCheckable(row.checkable);
        actions.append(action);
    }
    return actions;
}
