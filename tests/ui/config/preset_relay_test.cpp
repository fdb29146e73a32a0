// The preset and relay output dialogs on the camera simulator: the preset list,
// add (the name asked for, Cancel adding nothing), remove and go to with their refusal boxes,
// and "Preset manager" telling the camera's tile to reload; the relay list, the
// editor a relay fills, Set, Activate and Deactivate as the camera records them,
// refusals in boxes and a delay above 1000 s written back unchanged.
#include "ui/config/preset_manager.h"
#include "ui/config/relay_output_setting.h"

#include "app/device_caption.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Opens the preset manager and the relay output dialog directly on a simulated camera, presses
// their buttons by object name and checks three sides: the widgets, the request bodies and the
// state the simulator reports. Each fixture's open() waits for the dialog's first read and press()
// waits for the call a button starts, so the checks see settled results. Camera replies are set up
// through JSON control messages, which have to be in place before the call they affect. Questions,
// text prompts and message boxes are answered and recorded by the shared environment, so no step
// waits for a user.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A camera with two presets and a device whose current profile is Profile_1. The dialog takes the
// profile for its requests from curProfile, so that has to be set before open().
class PresetManagerSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({"--presets", "Entrance,Parking"}));
        ONVIF_PROFILE* profile = onvif_add_profile(&sim.device->onvif_device.profiles);
        ASSERT_NE(profile, nullptr);
        strcpy(profile->token, "Profile_1");
        sim.device->onvif_device.curProfile = profile;
    }
    // The dialog is never executed modally; the constructor starts the read and qWaitFor runs the
    // event loop until it is done. EXPECT is used because ASSERT cannot return from a function
    // with a result.
    std::unique_ptr<PresetManager> open()
    {
        auto dialog = std::make_unique<PresetManager>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 30000));
        return dialog;
    }
    // Found by object name, so renaming the widget in the form makes this return null.
    QListWidget* list(PresetManager& dialog) { return dialog.findChild<QListWidget*>(QStringLiteral("listPreset")); }
    // Covers the whole round trip: the click starts the call, and the wait processes events until
    // the reply has been handled. A button that starts nothing returns at once.
    void press(PresetManager& dialog, const char* button)
    {
        dialog.findChild<QPushButton*>(QLatin1String(button))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, 30000));
    }
    QStringList names(PresetManager& dialog)
    {
        QStringList out;
        for (int row = 0; row < list(dialog)->count(); row++)
            out << list(dialog)->item(row)->text();
        return out;
    }

    vxtest::ConfigSimEnv sim;
};

// The rows fit a search that starts at the number of presets plus one and moves up while that name
// is taken. With Preset 2 and Preset 3 the start is 3, which is taken, so 4 is offered. With
// Preset 3, Gate and Preset 4 the start is 4, also taken, so 5 is offered.
TEST(PresetManagerName, OffersTheNextFreeNumber)
{
    const struct {
        QStringList taken;
        const char* offered;
    } cases[] = {
        {{}, "Preset 1"},
        {{"Entrance", "Parking"}, "Preset 3"},
        {{"Preset 2", "Preset 3"}, "Preset 4"},
        {{"Preset 3", "Gate", "Preset 4"}, "Preset 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetManager::defaultPresetName(c.taken), QString::fromLatin1(c.offered)) << c.taken.join(',').toStdString();
}

TEST_F(PresetManagerSim, ListsAddsRemovesAndGoesTo)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Preset manager - ") + deviceCaption(sim.device));
    EXPECT_EQ(names(*dialog), QStringList({"Entrance", "Parking"}));
    EXPECT_FALSE(dialog->changed);

    // Go to moves the camera and leaves changed alone.
    list(*dialog)->setCurrentRow(0);
    press(*dialog, "btnGotoPreset");
    // Profile_1 is the token SetUp gave the current profile.
    EXPECT_TRUE(has(sim.lastBody("GotoPreset"), "<tptz:ProfileToken>Profile_1</tptz:ProfileToken>"));
    EXPECT_FALSE(dialog->changed);

    // Add: the name asked for, the camera's new token.
    sim.env.textAnswers = {QStringLiteral("  Loading bay  ")};
    press(*dialog, "btnSetPreset");
    ASSERT_EQ(sim.env.texts.size(), 1);
    // Two presets are listed, so the number offered is 3.
    EXPECT_EQ(sim.env.texts[0].text, QStringLiteral("Preset 3"));
    EXPECT_FALSE(sim.env.texts[0].label.isEmpty());
    EXPECT_TRUE(dialog->changed);
    ASSERT_EQ(list(*dialog)->count(), 3);
    EXPECT_EQ(list(*dialog)->item(2)->text(), QStringLiteral("Loading bay"));
    const std::string body = sim.lastBody("SetPreset");
    // The answer was typed with two spaces on either side; they are trimmed before the name is
    // sent.
    EXPECT_TRUE(has(body, "<tptz:PresetName>Loading bay</tptz:PresetName>")) << body;
    // In ONVIF a SetPreset that carries a token overwrites that preset. Leaving it out makes the
    // camera create a new one.
    EXPECT_FALSE(has(body, "PresetToken")) << body;
    // The row keeps the camera's token in UserRole. Finding the same token beside the name in the
    // simulator's state shows that later requests from this row will address the right preset.
    const QString token = list(*dialog)->item(2)->data(Qt::UserRole).toString();
    EXPECT_TRUE(has(sim.sim.state(), "{\"name\": \"Loading bay\", \"token\": \"" + token.toStdString() + "\"}"));

    // Remove exactly the selected one, asked first.
    sim.env.answerQuestionsYes();
    // Row 1 is Parking, the middle of three, so removing a neighbour by mistake would show in the
    // names.
    list(*dialog)->setCurrentRow(1);
    press(*dialog, "btnRemovePreset");
    EXPECT_EQ(names(*dialog), QStringList({"Entrance", "Loading bay"}));
    const std::string state = sim.sim.state();
    EXPECT_FALSE(has(state, "\"Parking\"")) << state;
    EXPECT_TRUE(has(state, "\"Entrance\"")) << state;
    // Go to and add asked nothing, so the single question is the remove's.
    EXPECT_EQ(sim.env.questions.size(), 1);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// Add asks for the name first: Enter takes the name offered, a name too long for
// the request is cut whole characters at a time; Cancel or an empty name sends nothing.
TEST_F(PresetManagerSim, AddAsksForTheName)
{
    // The character takes three bytes in UTF-8. The expected 33 characters are 99 bytes, and a
    // 34th would make 102, so the cut falls between characters and never inside one.
    const QString longName = QString(60, QChar(0x95e8)); // 180 bytes of UTF-8
    const struct {
        const char* name;
        bool answered;                 // false: Enter on the name offered
        std::optional<QString> answer; // nullopt: Cancel
        QString added;                 // the new row; empty: none
        int boxes;                     // message boxes shown
    } cases[] = {
        {"name offered", false, std::nullopt, QStringLiteral("Preset 3"), 0},
        {"cancel", true, std::nullopt, QString(), 0},
        {"empty", true, QStringLiteral("   "), QString(), 1},
        {"too long", true, longName, QString(33, QChar(0x95e8)), 0},
    };
    // The cases run in order on one camera. The first leaves a third preset behind, so the name
    // offered is Preset 3 in the first case and Preset 4 in the other three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so changed starts out false again.
        auto dialog = open();
        const QStringList before = names(*dialog);
        // Requests add up over the cases, so the checks below compare with this count.
        const int sets = sim.count("SetPreset");
        sim.env.texts.clear();
        sim.env.prompts.clear();
        sim.env.textAnswers.clear();
        // With nothing queued the environment accepts the name offered. A queued nullopt is a
        // Cancel, which differs from a queued blank answer: the blank one brings up a message box.
        if (c.answered)
            sim.env.textAnswers.append(c.answer);
        press(*dialog, "btnSetPreset");
        ASSERT_EQ(sim.env.texts.size(), 1);
        EXPECT_EQ(sim.env.texts[0].text, QStringLiteral("Preset %1").arg(before.size() + 1));
        EXPECT_EQ(sim.env.prompts.size(), c.boxes);
        if (c.added.isEmpty()) {
            EXPECT_EQ(sim.count("SetPreset"), sets);
            EXPECT_EQ(names(*dialog), before);
            EXPECT_FALSE(dialog->changed);
            continue;
        }
        EXPECT_EQ(sim.count("SetPreset"), sets + 1);
        EXPECT_EQ(names(*dialog), before + QStringList(c.added));
        // The camera keeps the name sent (its state is JSON with non-ASCII escaped).
        std::string json;
        for (const QChar ch : c.added)
            json += ch.unicode() < 0x80 ? std::string(1, char(ch.unicode()))
                                        : QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toStdString();
        // The closing quote and comma are part of the match, so a name that was cut too late would
        // not pass.
        EXPECT_TRUE(has(sim.sim.state(), "{\"name\": \"" + json + "\", ")) << sim.sim.state();
        EXPECT_TRUE(dialog->changed);
    }
}

TEST_F(PresetManagerSim, RefusalsShowTheirBoxes)
{
    auto dialog = open();
    list(*dialog)->setCurrentRow(0);
    const QString token = list(*dialog)->item(0)->data(Qt::UserRole).toString();
    // A refusal pairs an operation with the token it names. Go to and remove name the preset, but
    // adding has no preset token yet, so that one is refused by the profile's token.
    ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"GotoPreset\", \"" + token.toStdString() + "\"], [\"RemovePreset\", \"" +
        token.toStdString() + "\"], [\"SetPreset\", \"Profile_1\"]]}"));
    // Without a yes the remove would stop at its question and the refusal would never be reached.
    sim.env.answerQuestionsYes();
    const struct {
        const char* button;
        const char* title;
        const char* text;
    } cases[] = {
        {"btnGotoPreset", "Preset error", "Could not move to the preset. Reason: "},
        {"btnRemovePreset", "Tips", "Remove preset failed! reason : "},
        {"btnSetPreset", "Tips", "Set preset failed! reason : "},
    };
    for (const auto& c : cases) {
        sim.env.prompts.clear();
        press(*dialog, c.button);
        ASSERT_EQ(sim.env.prompts.size(), 1) << c.button;
        EXPECT_EQ(sim.env.prompts[0].title, QString::fromUtf8(c.title));
        EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QString::fromUtf8(c.text))) << c.button;
        // The box must be longer than its fixed opening, so an empty reason fails.
        EXPECT_GT(sim.env.prompts[0].text.size(), int(strlen(c.text))) << c.button;
    }
    // A refused call leaves the rows as they were and does not mark the presets as changed, so a
    // caller has no reason to reload.
    EXPECT_EQ(names(*dialog), QStringList({"Entrance", "Parking"}));
    EXPECT_FALSE(dialog->changed);
}

TEST_F(PresetManagerSim, WithoutACurrentProfileTheListIsEmptyAndTheButtonsInert)
{
    // Cleared before open(), because the read starts as the dialog is built.
    sim.device->onvif_device.curProfile = nullptr;
    auto dialog = open();
    EXPECT_EQ(list(*dialog)->count(), 0);
    press(*dialog, "btnSetPreset");
    // Counts cannot be negative, so a sum of zero means that neither request was sent.
    EXPECT_EQ(sim.count("GetPresets") + sim.count("SetPreset"), 0);
    EXPECT_FALSE(dialog->changed);
}

// Two relays that differ in mode, idle state and delay, so an editor filled from the wrong one is
// noticed. Door's delay of 1500 s lies above the spin box's usual maximum of 1000.
class RelayOutputSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(sim.sim.control(
            "{\"relays\": [{\"token\": \"Relay_1\", \"mode\": \"Bistable\", \"delay\": \"PT5S\", \"idle\": \"open\", "
            "\"state\": \"inactive\"}, {\"token\": \"Door\", \"mode\": \"Monostable\", \"delay\": \"PT1500S\", "
            "\"idle\": \"closed\", \"state\": \"inactive\"}]}"));
    }
    std::unique_ptr<RelayOutputSetting> open()
    {
        auto dialog = std::make_unique<RelayOutputSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 30000));
        return dialog;
    }
    // Both the widget type and the object name have to match; otherwise the result is null.
    template <typename T> T* get(RelayOutputSetting& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }
    void press(RelayOutputSetting& dialog, const char* button)
    {
        get<QPushButton>(dialog, button)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, 30000));
    }

    vxtest::ConfigSimEnv sim;
};

TEST_F(RelayOutputSim, TheEditorShowsTheSelectedRelay)
{
    auto dialog = open();
    auto* relays = get<QListWidget>(*dialog, "listRelays");
    ASSERT_EQ(relays->count(), 2);
    // Reading the list selects nothing, so the editor starts out empty and Set is disabled until a
    // relay is chosen.
    EXPECT_EQ(relays->currentItem(), nullptr);
    EXPECT_TRUE(get<QLabel>(*dialog, "labRelayToken")->text().isEmpty());
    EXPECT_FALSE(get<QPushButton>(*dialog, "btnSet")->isEnabled());

    // There is no wait after the selection: the editor has to be filled at once from what was
    // already read.
    relays->setCurrentRow(0);
    EXPECT_EQ(get<QLabel>(*dialog, "labRelayToken")->text(), QStringLiteral("Relay_1"));
    EXPECT_EQ(get<QComboBox>(*dialog, "cmbRelayMode")->currentText(), QStringLiteral("bistable"));
    EXPECT_EQ(get<QComboBox>(*dialog, "cmbIdleState")->currentText(), QStringLiteral("open"));
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinDelayTime")->value(), 5);
    // Checked on the 5 s relay first, before the longer delay of the next row widens the range.
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinDelayTime")->maximum(), 1000);
    EXPECT_TRUE(get<QPushButton>(*dialog, "btnActivate")->isEnabled());

    // A delay above 1000 s: the range grows to it.
    relays->setCurrentRow(1);
    EXPECT_EQ(get<QComboBox>(*dialog, "cmbRelayMode")->currentText(), QStringLiteral("monostable"));
    EXPECT_EQ(get<QComboBox>(*dialog, "cmbIdleState")->currentText(), QStringLiteral("closed"));
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinDelayTime")->value(), 1500);
}

TEST_F(RelayOutputSim, SetActivateAndDeactivateReachTheCamera)
{
    auto dialog = open();
    auto* relays = get<QListWidget>(*dialog, "listRelays");
    relays->setCurrentRow(1);
    // Set unchanged: the 1500 s delay goes back as it came.
    press(*dialog, "btnSet");
    // Were the value held to the usual maximum, an untouched Set would shorten the delay from 1500
    // s to 1000 s.
    EXPECT_TRUE(has(sim.lastBody("SetRelayOutputSettings"), "<tt:DelayTime>PT1500S</tt:DelayTime>"));
    std::string state = sim.sim.state();
    EXPECT_TRUE(has(state, "\"delay\": \"PT1500S\"")) << state;
    // Changed: the list is read again and keeps the selection.
    get<QComboBox>(*dialog, "cmbRelayMode")->setCurrentIndex(0);
    // The first entries are Bistable and open, as the state check below expects. Door started as
    // Monostable and closed, so both values really change.
    get<QComboBox>(*dialog, "cmbIdleState")->setCurrentIndex(0);
    get<QSpinBox>(*dialog, "spinDelayTime")->setValue(7);
    press(*dialog, "btnSet");
    state = sim.sim.state();
    // The text depends on the simulator writing its keys in this order: delay, idle, mode. Relay_1
    // still has PT5S, so a match on PT7S can come only from Door.
    EXPECT_TRUE(has(state, "\"delay\": \"PT7S\", \"idle\": \"open\", \"mode\": \"Bistable\"")) << state;
    ASSERT_NE(relays->currentItem(), nullptr);
    EXPECT_EQ(relays->currentRow(), 1);
    // Set has read the list again, so this value comes from the camera and not just from the
    // earlier edit.
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinDelayTime")->value(), 7);

    press(*dialog, "btnActivate");
    // The switch count goes from 1 here to 2 after Deactivate, so each press reached the relay
    // once. The token in the same match ties the count to Door.
    EXPECT_TRUE(has(sim.sim.state(), "\"state\": \"active\", \"switches\": 1, \"token\": \"Door\""));
    press(*dialog, "btnDeactivate");
    EXPECT_TRUE(has(sim.sim.state(), "\"state\": \"inactive\", \"switches\": 2, \"token\": \"Door\""));
    EXPECT_TRUE(has(sim.lastBody("SetRelayOutputState"), ">inactive<"));
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(RelayOutputSim, RefusalsShowTheirBoxesAndKeepTheEditor)
{
    auto dialog = open();
    get<QListWidget>(*dialog, "listRelays")->setCurrentRow(0);
    ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"SetRelayOutputSettings\", \"Relay_1\"], "
                                "[\"SetRelayOutputState\", \"Relay_1\"]]}"));
    // An edit the camera will refuse. It must still be in the box after all three failures.
    get<QSpinBox>(*dialog, "spinDelayTime")->setValue(9);
    const struct {
        const char* button;
        const char* text;
    } cases[] = {
        {"btnSet", "Set relay output failed! reason : "},
        {"btnActivate", "Switch relay output failed! reason : "},
        {"btnDeactivate", "Switch relay output failed! reason : "},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that exactly one box belongs to the button just pressed.
        sim.env.prompts.clear();
        press(*dialog, c.button);
        ASSERT_EQ(sim.env.prompts.size(), 1) << c.button;
        EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Tips"));
        EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QString::fromUtf8(c.text))) << c.button;
    }
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinDelayTime")->value(), 9);
    // The editor shows 9 while the camera keeps 5. Door's delay is PT1500S, so this match can come
    // only from Relay_1.
    EXPECT_TRUE(has(sim.sim.state(), "\"delay\": \"PT5S\""));
}

} // namespace
