// The settings dialog offscreen over a private settings file: the lists and their
// legacy entries, clamped and converted values, the transport and SRTP rules,
// folder checks and buttons through the prompt seam, the log button, and the audio
// device list from a fake audio backend.
#include "ui/main/system_setting.h"

#include "ui/kit/prompt.h"
#include "ui_SystemSetting.h"

#include "app/app_settings.h"
#include "app/app_state.h"
#include "media/audio/audio_backend.h"
#include "media/audio/audio_backend_fake.h"
#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A private settings store, valid folders, and the prompts the dialog asked for.
struct SettingsEnv {
    // Declared first, so it exists before the constructor asks it for folders and is destroyed
    // after the other members.
    vxtest::AppTestEnv app;
    QList<PromptRequest> prompts;
    QList<FileRequest> files;
    QString fileAnswer;
    QList<QUrl> opened;
    // What the URL handler reports back; false plays a desktop that cannot open the address.
    bool openAnswer = true;
    SysConfig config;
    // The handlers capture this, so they write into this very object: each request is recorded
    // first and then answered. An empty fileAnswer plays a cancelled chooser.
    SettingsEnv()
    {
        Prompt::setHandler([this](const PromptRequest& r) {
            prompts << r;
            return QMessageBox::Ok;
        });
        Prompt::setFileHandler([this](const FileRequest& r) {
            files << r;
            return fileAnswer;
        });
        Prompt::setUrlHandler([this](const QUrl& url) {
            opened << url;
            return openAnswer;
        });
        // Both folders must exist, because confirming with an empty or missing one is refused and
        // saves nothing.
        config.snapshotPath = app.folder("shots");
        config.recordPath = app.folder("records");
    }
    // Runs before the members are destroyed, so no handler is left pointing at dead lists. The
    // handlers are shared by the whole process: when an inner environment ends, none is installed,
    // not even those of an outer one.
    ~SettingsEnv()
    {
        Prompt::setHandler(nullptr);
        Prompt::setFileHandler(nullptr);
        Prompt::setUrlHandler(nullptr);
    }
    // Builds the dialog from config as it stands at the call, so a test changes config first. The
    // caller owns the dialog and should let it go before the environment.
    std::unique_ptr<SystemSetting> dialog()
    {
        return std::make_unique<SystemSetting>(config, nullptr, Qt::WindowCloseButtonHint);
    }
};

// Returns the entries in display order, so one comparison covers their texts, their number and
// their order.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST(SystemSetting, FormAndTabs)
{
    SettingsEnv env;
    auto d = env.dialog();
    EXPECT_EQ(d->windowTitle(), "System settings");
    EXPECT_EQ(d->objectName(), "SystemSetting");
    EXPECT_EQ(d->minimumSize(), QSize(720, 580));
    QTabWidget* tabs = d->form()->settingsTabs;
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, QStringList({"General", "Events", "Network", "Storage", "Workspace", "Diagnostics"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(items(d->form()->cmbHWDecoding), QStringList({"Automatic", "Video Tool Box", "OPENCL", "Disable"}));
    EXPECT_EQ(items(d->form()->cmbLanguage), QStringList({"System", "English", QString::fromUtf8("简体中文")}));
    EXPECT_EQ(d->transportGroup()->objectName(), "liveTransportModes");
    EXPECT_EQ(d->limitRecordTime()->objectName(), "limitRecordTime");
    // Looked up by object name, as the log test does too; renaming the button breaks both.
    EXPECT_NE(d->findChild<QPushButton*>("btnOpenDiagnosticLog"), nullptr);
    // isHidden tells whether the widget itself was hidden. The dialog is not shown here, so
    // isVisible would be false for every child.
    EXPECT_TRUE(d->form()->chkRtspOverHttp->isHidden());
    EXPECT_EQ(d->form()->label_renew->text(), "Requested subscription lifetime");
}

TEST(SystemSetting, LogLevels)
{
    // A stored 0 or 1 gets an extra legacy entry in front, which is selected; for other values the
    // list has just the four regular levels. So a stored 3 selects WARNING at index 1, and a
    // stored 9 matches nothing and gives -1.
    const struct {
        int stored;
        QStringList items;
        int current; // index
    } rows[] = {
        {0, {"TRACE (legacy)", "INFO", "WARNING", "ERROR", "FATAL"}, 0},
        {1, {"DEBUG (legacy)", "INFO", "WARNING", "ERROR", "FATAL"}, 0},
        {3, {"INFO", "WARNING", "ERROR", "FATAL"}, 1},
        {9, {"INFO", "WARNING", "ERROR", "FATAL"}, -1},
    };
    for (const auto& r : rows) {
        // A new environment for each row, so the level set for one row is gone before the next.
        SettingsEnv env;
        env.config.logLevel = r.stored;
        auto d = env.dialog();
        EXPECT_EQ(items(d->form()->cmbLogLevel), r.items) << r.stored;
        EXPECT_EQ(d->form()->cmbLogLevel->currentIndex(), r.current) << r.stored;
    }
}

TEST(SystemSetting, ValuesShownAndSaved)
{
    // Each row works in three steps: stored changes the config before the dialog is built, shown
    // looks at the widgets before the confirm click, and saved checks the edited config and the
    // stored settings after it. Durations are in seconds: 3661 is 3600 + 60 + 1 and shows as
    // 1:01:01, while 200000 is cut to 23:59:59, which is 86399.
    const struct {
        const char* name;
        std::function<void(SysConfig&)> stored;
        std::function<void(SystemSetting&)> shown; // checks what the dialog shows
        std::function<void(const SysConfig&)> saved;
    } rows[] = {
        {"no-match boxes store 0",
            [](SysConfig& c) {
                c.videoRenderMode = 7;
                c.sysLang = 9;
                c.logLevel = 8;
            },
            [](SystemSetting& d) {
                // Index -1 is a combo box with nothing selected. The hardware decoding box behaves
                // differently: its row further down stays at index 0 when the stored value has no
                // match.
                EXPECT_EQ(d.form()->cmbVideoRenderMode->currentIndex(), -1);
                EXPECT_EQ(d.form()->cmbLanguage->currentIndex(), -1);
                EXPECT_EQ(d.form()->cmbLogLevel->currentIndex(), -1);
            },
            [](const SysConfig& c) {
                // Confirming an empty selection stores 0, so the unknown number the dialog was
                // opened with is not kept.
                EXPECT_EQ(c.videoRenderMode, 0);
                EXPECT_EQ(c.sysLang, 0);
                EXPECT_EQ(c.logLevel, 0);
                EXPECT_EQ(getVideoRenderMode(), 0);
                EXPECT_EQ(getSysLang(), 0);
                EXPECT_EQ(getLogLevel(), 0);
            }},
        {"clamped spins",
            [](SysConfig& c) {
                c.probeInterval = 5;
                c.renewInterval = 9000;
                c.rtspOverHttpPort = 0;
            },
            [](SystemSetting& d) {
                // Each value is pulled to the nearest limit: 5 up to 15, 9000 down to 6000, and
                // port 0 up to 1.
                EXPECT_EQ(d.form()->spinProbeInterval->value(), 15);
                EXPECT_EQ(d.form()->spinRenewInterval->value(), 6000);
                EXPECT_EQ(d.form()->spinHttpPort->value(), 1);
            },
            [](const SysConfig& c) {
                // The clamped value is what gets stored, so confirming without any edit can still
                // change a setting that was out of range.
                EXPECT_EQ(c.probeInterval, 15);
                EXPECT_EQ(getProbeInterval(), 15);
                EXPECT_EQ(getRenewInterval(), 6000);
                EXPECT_EQ(getRtspOverHttpPort(), 1);
            }},
        {"duration 0",
            [](SysConfig& c) { c.recordTime = 0; },
            [](SystemSetting& d) {
                // 0 means no limit. The field still shows 30 seconds but is disabled, and the
                // unchecked box makes the save write 0 instead of those 30 seconds.
                EXPECT_EQ(d.form()->timeRecordTime->time(), QTime(0, 0, 30));
                EXPECT_FALSE(d.limitRecordTime()->isChecked());
                EXPECT_FALSE(d.form()->timeRecordTime->isEnabled());
            },
            [](const SysConfig& c) { EXPECT_EQ(getRecordTime(), 0) << c.recordTime; }},
        {"duration 10",
            [](SysConfig& c) { c.recordTime = 10; },
            [](SystemSetting& d) {
                // 10 seconds is a real limit, so the box is checked, but it is raised to the 30
                // second minimum and saved that way.
                EXPECT_EQ(d.form()->timeRecordTime->time(), QTime(0, 0, 30));
                EXPECT_TRUE(d.limitRecordTime()->isChecked());
                EXPECT_TRUE(d.form()->timeRecordTime->isEnabled());
            },
            [](const SysConfig& c) {
                EXPECT_EQ(c.recordTime, 30);
                EXPECT_EQ(getRecordTime(), 30);
            }},
        {"duration 3661",
            [](SysConfig& c) { c.recordTime = 3661; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->timeRecordTime->time(), QTime(1, 1, 1)); },
            [](const SysConfig&) { EXPECT_EQ(getRecordTime(), 3661); }},
        {"duration above the maximum",
            [](SysConfig& c) { c.recordTime = 200000; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->timeRecordTime->time(), QTime(23, 59, 59)); },
            [](const SysConfig&) { EXPECT_EQ(getRecordTime(), 86399); }},
        {"size 0",
            [](SysConfig& c) { c.recordSize = 0; },
            [](SystemSetting& d) {
                // 0 stays 0 and is not converted: it stands for the default size and is shown as
                // words instead of a number.
                EXPECT_EQ(d.form()->spinRecordSize->value(), 0);
                EXPECT_EQ(d.form()->spinRecordSize->text(), "Default (1 GiB)");
            },
            [](const SysConfig&) { EXPECT_EQ(getRecordSize(), 0); }},
        {"size 1 KiB",
            [](SysConfig& c) { c.recordSize = 1; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->spinRecordSize->text(), "1 MiB"); },
            [](const SysConfig&) { EXPECT_EQ(getRecordSize(), 1024); }},
        {"size 1500 KiB",
            [](SysConfig& c) { c.recordSize = 1500; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->spinRecordSize->value(), 2); },
            [](const SysConfig& c) {
                // Sizes are stored in KiB and edited in whole MiB, rounded up: 1500 / 1024 is
                // about 1.5, so 2 MiB is shown and 2 * 1024 = 2048 is saved. In the same way 1 KiB
                // becomes 1024. The next row would round up to 1025 MiB but stops at 1024, which
                // is 1048576 KiB.
                EXPECT_EQ(c.recordSize, 2048);
                EXPECT_EQ(getRecordSize(), 2048);
            }},
        {"size above 1 GiB",
            [](SysConfig& c) { c.recordSize = 1048577; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->spinRecordSize->value(), 1024); },
            [](const SysConfig&) { EXPECT_EQ(getRecordSize(), 1048576); }},
        {"hardware decoding without a match keeps Automatic",
            [](SysConfig& c) { c.hwDecoding = 3; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->cmbHWDecoding->currentIndex(), 0); },
            [](const SysConfig&) { EXPECT_EQ(getHWDecoding(), 0); }},
        {"hardware decoding OPENCL",
            [](SysConfig& c) { c.hwDecoding = 4; },
            [](SystemSetting& d) { EXPECT_EQ(d.form()->cmbHWDecoding->currentText(), "OPENCL"); },
            [](const SysConfig&) { EXPECT_EQ(getHWDecoding(), 4); }},
        {"flags",
            [](SysConfig& c) {
                c.media2 = false;
                c.subscribeEvent = true;
                c.rtpOverUdp = true;
                c.enableLog = false;
            },
            [](SystemSetting& d) {
                EXPECT_FALSE(d.form()->chkMedia2->isChecked());
                EXPECT_FALSE(d.form()->cmbLogLevel->isEnabled());
                // This row also edits the dialog: ticking the box must enable the level list at
                // once, and it is the reason the saved log flag below is 1 although the config
                // began with false.
                d.form()->chkEnableLog->setChecked(true);
                EXPECT_TRUE(d.form()->cmbLogLevel->isEnabled());
            },
            [](const SysConfig& c) {
                EXPECT_FALSE(c.media2);
                EXPECT_EQ(getMedia2Flag(), 0);
                EXPECT_EQ(getSubscribeEventFlag(), 1);
                EXPECT_EQ(getRtpOverUdp(), 1);
                EXPECT_EQ(getEnableLogFlag(), 1);
            }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SettingsEnv env;
        r.stored(env.config);
        auto d = env.dialog();
        r.shown(*d);
        // click() works on a button that is not on screen, so these rows never show the dialog.
        d->form()->btnConfirm->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // No prompt means that no check refused the values; a refusal would have left the old
        // settings in place and made the checks below misleading.
        EXPECT_TRUE(env.prompts.isEmpty());
        r.saved(d->editedConfig());
        EXPECT_EQ(getSnapshotPath(), env.config.snapshotPath);
        EXPECT_EQ(getRecordPath(), env.config.recordPath);
    }
}

TEST(SystemSetting, TransportAndSrtp)
{
    SettingsEnv env;
    // The transport mode and the SRTP rule are not set through config. The dialog takes them from
    // the stored settings, so they are saved before it is built.
    saveRequireVextoraSrtp(0);
    saveLiveTransportMode(LiveTransportRtsp);
    auto d = env.dialog();
    QButtonGroup* group = d->transportGroup();
    QCheckBox* srtp = d->srtpBox();
    ASSERT_NE(srtp, nullptr);
    // The button ids are the stored mode numbers, not positions on the form; LiveTransportRtsp is
    // 1.
    EXPECT_EQ(group->checkedId(), 1);
    EXPECT_EQ(group->button(0)->text(), "Automatic (prefer secure transport)");
    EXPECT_EQ(group->button(4)->text(), "RTSP over HTTP");
    EXPECT_EQ(group->button(3)->text(), "RTSP over HTTPS only");
    d->show();
    // The HTTP port only with "RTSP over HTTP".
    const struct {
        int id;
        bool port;
    } modes[] = {{4, true}, {3, false}, {2, false}, {4, true}, {0, false}};
    // Id 4 comes twice, so the port field is seen to return after it was hidden. Its label has to
    // appear and disappear along with it.
    for (const auto& m : modes) {
        group->button(m.id)->click();
        EXPECT_EQ(!d->form()->spinHttpPort->isHidden(), m.port) << m.id;
        EXPECT_EQ(d->form()->spinHttpPort->isEnabled(), m.port) << m.id;
        EXPECT_EQ(!d->form()->label_7->isHidden(), m.port) << m.id;
    }
    // SRTP on while "RTSP" is chosen: automatic, and RTSP and HTTP locked out.
    group->button(1)->click();
    // Ticking the box moves the choice from 1 to 0, because plain RTSP is no longer allowed.
    srtp->setChecked(true);
    EXPECT_EQ(group->checkedId(), 0);
    EXPECT_FALSE(group->button(1)->isEnabled());
    EXPECT_FALSE(group->button(4)->isEnabled());
    // Id 2 stays available under SRTP. Choosing it makes the next check meaningful: unticking the
    // box frees ids 1 and 4 again but does not go back to the earlier choice of 1.
    group->button(2)->click();
    srtp->setChecked(false);
    EXPECT_EQ(group->checkedId(), 2) << "unchecking keeps the selection";
    EXPECT_TRUE(group->button(1)->isEnabled());
    EXPECT_TRUE(group->button(4)->isEnabled());

    // rtspOverHttp is 1 only for "RTSP over HTTP".
    const struct {
        int id;
        int overHttp;
    } saves[] = {{3, 0}, {4, 1}, {1, 0}};
    for (const auto& s : saves) {
        SettingsEnv again;
        // SRTP has to be off here: while it is required, the tunnel mode is read back as automatic
        // and id 4 could not be seen in the saved setting.
        saveRequireVextoraSrtp(0);
        auto dialog = again.dialog();
        dialog->transportGroup()->button(s.id)->setChecked(true);
        dialog->form()->btnConfirm->click();
        EXPECT_EQ(getRtspOverHttp(), s.overHttp) << s.id;
        // Compares the enum directly with the button id, so the two numberings have to stay the
        // same.
        EXPECT_EQ(int(getLiveTransportMode()), s.id);
        EXPECT_FALSE(getRequireVextoraSrtp());
    }
    SettingsEnv last;
    auto dialog = last.dialog();
    // Set on the box this time, so the stored rule can only come from the confirm click.
    dialog->srtpBox()->setChecked(true);
    dialog->form()->btnConfirm->click();
    EXPECT_TRUE(getRequireVextoraSrtp());
}

TEST(SystemSetting, InitialSrtpLocksTheInsecureModes)
{
    // Here nobody toggles the box. The lock on RTSP and RTSP over HTTP has to come from the stored
    // rule while the dialog is being built, which the toggle test does not cover.
    SettingsEnv env;
    saveRequireVextoraSrtp(1);
    saveLiveTransportMode(LiveTransportHttpTunnel); // read back as automatic while SRTP is required
    auto d = env.dialog();
    EXPECT_TRUE(d->srtpBox()->isChecked());
    EXPECT_EQ(d->transportGroup()->checkedId(), 0);
    EXPECT_FALSE(d->transportGroup()->button(1)->isEnabled());
    EXPECT_FALSE(d->transportGroup()->button(4)->isEnabled());
}

TEST(SystemSetting, InvalidFoldersSaveNothing)
{
    // Each row spoils just one folder and leaves the other valid, so the prompt and the focus can
    // be tied to one field.
    const struct {
        const char* name;
        bool snapshotEmpty;
        bool recordMissing;
        const char* title;
        const char* text;
    } rows[] = {
        {"empty snapshot field", true, false, "Invalid snapshot folder", "Select an existing folder for snapshots."},
        {"missing recording folder", false, true, "Invalid recording folder",
            "Select an existing folder for video recordings."},
    };
    for (const auto& r : rows) {
        SettingsEnv env;
        saveProbeInterval(30);
        // QSettings may hold writes back, so they are flushed before the file is read; otherwise a
        // late write of the 30 would look like a change made by the dialog.
        QSettings().sync();
        QFile before(env.app.settingsFile());
        const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        before.close();
        auto d = env.dialog();
        d->show();
        d->activateWindow();
        if (r.snapshotEmpty)
            d->form()->editSnapshotPath->clear();
        if (r.recordMissing)
            d->form()->editRecordPath->setText(env.app.root() + "/gone");
        // A change that differs from the stored 30. It would show up in the file if the dialog
        // saved anything before checking the folders.
        d->form()->spinProbeInterval->setValue(99);
        d->form()->btnConfirm->click();
        ASSERT_EQ(env.prompts.size(), 1) << r.name;
        EXPECT_EQ(env.prompts[0].icon, QMessageBox::Warning);
        EXPECT_EQ(env.prompts[0].title, QString::fromUtf8(r.title));
        EXPECT_EQ(env.prompts[0].text, QString::fromUtf8(r.text));
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        QLineEdit* offending = r.snapshotEmpty ? d->form()->editSnapshotPath : d->form()->editRecordPath;
        // For a window, focusWidget names the child that holds or would get the focus, so this
        // works even if the offscreen window never becomes active.
        EXPECT_EQ(d->focusWidget(), offending) << r.name;
        // Flushes again, so that a write still waiting in memory would reach the file before it is
        // compared.
        QSettings().sync();
        QFile after(env.app.settingsFile());
        const QByteArray now = after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray();
        EXPECT_EQ(now, bytes) << "the settings file is unchanged";
        // Checks the value through the getter as well as the bytes on disk.
        EXPECT_EQ(getProbeInterval(), 30);
    }
}

TEST(SystemSetting, FolderButtons)
{
    SettingsEnv env;
    // Read before the dialog exists; the last check compares against it after a new folder was
    // chosen and the dialog cancelled.
    const QString recordPathBefore = getRecordPath();
    auto d = env.dialog();
    // Open: an existing folder opens as a local file address.
    d->form()->btnOpenSnapshotPath->click();
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(env.opened.size(), 1);
    EXPECT_EQ(env.opened[0], QUrl::fromLocalFile(env.config.snapshotPath));
    // Open: a desktop that cannot open it.
    env.openAnswer = false;
    d->form()->btnOpenRecordPath->click();
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].title, "Recording folder unavailable");
    EXPECT_EQ(env.prompts[0].text, "Could not open the configured recording folder.");
    // Open: a missing folder, and an empty field that does nothing.
    d->form()->editSnapshotPath->setText(env.app.root() + "/gone");
    d->form()->btnOpenSnapshotPath->click();
    ASSERT_EQ(env.prompts.size(), 2);
    EXPECT_EQ(env.prompts[1].title, "Snapshot folder unavailable");
    EXPECT_EQ(env.prompts[1].text, "The configured snapshot folder does not exist.");
    d->form()->editSnapshotPath->clear();
    d->form()->btnOpenSnapshotPath->click();
    EXPECT_EQ(env.prompts.size(), 2);
    // The two addresses are the snapshot folder and the recording folder the desktop refused,
    // since the handler records before it answers. The missing folder and the empty field never
    // got as far as opening anything.
    EXPECT_EQ(env.opened.size(), 2);

    // Browse: a folder chooser starting at the field; a cancel keeps the text.
    d->form()->editRecordPath->setText(env.config.recordPath);
    // An existing folder other than the one in the field, so the start directory and the chosen
    // result cannot be confused.
    env.fileAnswer = env.app.folder("elsewhere");
    d->form()->btnBrowseRecordPath->click();
    ASSERT_EQ(env.files.size(), 1);
    EXPECT_EQ(env.files[0].kind, FileRequest::Folder);
    EXPECT_EQ(env.files[0].caption, "Select record save path");
    EXPECT_EQ(env.files[0].directory, env.config.recordPath);
    EXPECT_EQ(d->form()->editRecordPath->text(), env.fileAnswer);
    // An empty answer is a cancel. The snapshot field was cleared above and has to stay empty.
    env.fileAnswer.clear();
    d->form()->btnBrowseSnapshotPath->click();
    EXPECT_EQ(env.files.last().caption, "Select snapshot save path");
    EXPECT_TRUE(d->form()->editSnapshotPath->text().isEmpty());
    // Nothing was saved: cancel keeps the old folder.
    d->form()->btnCancel->click();
    EXPECT_EQ(getRecordPath(), recordPathBefore) << "a chosen folder is kept only on save";
}

TEST(SystemSetting, LayoutExportAndImport)
{
    SettingsEnv env;
    auto d = env.dialog();
    QSignalSpy saved(d.get(), &SystemSettingDialog::saveLayout);
    QSignalSpy loaded(d.get(), &SystemSettingDialog::loadLayout);
    // The path need not exist: the dialog only passes it on through its signals, and nothing is
    // connected here that would read or write a file.
    env.fileAnswer = "/tmp/x/layout.xml";
    d->form()->btnSaveLayout->click();
    d->form()->btnLoadLayout->click();
    ASSERT_EQ(env.files.size(), 2);
    EXPECT_EQ(env.files[0].kind, FileRequest::Save);
    EXPECT_EQ(env.files[0].caption, "Save layout");
    EXPECT_EQ(env.files[0].filter, "xml file (*.xml)");
    EXPECT_EQ(env.files[1].kind, FileRequest::Open);
    EXPECT_EQ(env.files[1].caption, "Load layout");
    ASSERT_EQ(saved.count(), 1);
    // The signal's first argument is the chosen path, unchanged.
    EXPECT_EQ(saved[0][0].toString(), env.fileAnswer);
    ASSERT_EQ(loaded.count(), 1);
    env.fileAnswer.clear();
    d->form()->btnSaveLayout->click();
    EXPECT_EQ(saved.count(), 1) << "a cancelled chooser emits nothing";
    // Plays the receiver of the signals reporting back. A result of 0 and a result of 1 both lead
    // to a prompt titled after the action, and the message is shown as it was given.
    d->slotSaveLayoutResult(0, "Save layout file failed!");
    d->slotLoadLayoutResult(1, "done");
    // Exactly these two: neither the exports nor the cancelled chooser prompted by themselves.
    ASSERT_EQ(env.prompts.size(), 2);
    EXPECT_EQ(env.prompts[0].title, "Save layout");
    EXPECT_EQ(env.prompts[0].text, "Save layout file failed!");
    EXPECT_EQ(env.prompts[1].title, "Load layout");
}

TEST(SystemSetting, OpenLog)
{
    SettingsEnv env;
    // The log path is global to the process, so it is kept here and put back at the end for the
    // tests that follow.
    const std::string saved = AppState::LogFilePath;
    auto d = env.dialog();
    auto* open = d->findChild<QPushButton*>("btnOpenDiagnosticLog");
    ASSERT_NE(open, nullptr);
    // The path is set without its ending, and the button adds .log. It is changed after the dialog
    // was built, so it has to be read at each click.
    AppState::LogFilePath = (env.app.root() + "/nolog").toStdString();
    open->click();
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].title, "No diagnostic log");
    AppState::LogFilePath = (env.app.root() + "/vx").toStdString();
    QFile log(env.app.root() + "/vx.log");
    // An empty file is enough, as the button only needs the log to exist.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    open->click();
    ASSERT_EQ(env.opened.size(), 1);
    EXPECT_EQ(env.opened[0], QUrl::fromLocalFile(env.app.root() + "/vx.log"));
    // The file is still there, so this reaches the desktop and fails there, with a different title
    // from the one for a missing log.
    env.openAnswer = false;
    open->click();
    ASSERT_EQ(env.prompts.size(), 2);
    EXPECT_EQ(env.prompts[1].title, "Diagnostic log unavailable");
    AppState::LogFilePath = saved;
}

// The default entry's value is always empty, so the default device is never stored
// as a device named "Default device"; a stored legacy label reads as the default.
TEST(SystemSetting, AudioDevices)
{
    // Lives on this function's stack while the installed backend is a global pointer, which is why
    // it is uninstalled before the end.
    FakeAudioBackend mics;
    AudioDeviceInfo a;
    a.name = "Desk Mic";
    // Both devices have input channels, as the setting is about microphones.
    a.input_channels = 1;
    AudioDeviceInfo b;
    b.name = "USB Mikrofon \xC3\xBC"; // UTF-8
    b.input_channels = 2;
    mics.setDevices({a, b});
    audio_backend_install(&mics);
    // The stored name decides the list: a known or empty name adds nothing, while a device that is
    // gone is appended as a fourth entry, index 3. The saved name is then \"Old Mic\" without the
    // \"(unavailable)\" of its label, so the setting survives until the device is plugged in
    // again.
    const struct {
        const char* name;
        QString stored;
        QStringList items;
        int current;
        QString saved;
    } rows[] = {
        {"empty", "", {"Default device", "Desk Mic", QString::fromUtf8("USB Mikrofon ü")}, 0, ""},
        {"legacy label", "Default device", {"Default device", "Desk Mic", QString::fromUtf8("USB Mikrofon ü")}, 0, ""},
        {"present", QString::fromUtf8("USB Mikrofon ü"), {"Default device", "Desk Mic", QString::fromUtf8("USB Mikrofon ü")},
            2, QString::fromUtf8("USB Mikrofon ü")},
        {"gone", "Old Mic",
            {"Default device", "Desk Mic", QString::fromUtf8("USB Mikrofon ü"), "Old Mic (unavailable)"}, 3,
            "Old Mic"},
    };
    for (const auto& r : rows) {
        SettingsEnv env;
        env.config.audioDevice = r.stored;
        auto d = env.dialog();
        EXPECT_EQ(items(d->form()->cmbAudioDevice), r.items) << r.name;
        EXPECT_EQ(d->form()->cmbAudioDevice->currentIndex(), r.current) << r.name;
        // The label is for display only; the empty value behind it is what gets saved.
        EXPECT_TRUE(d->form()->cmbAudioDevice->itemData(0).toString().isEmpty()) << r.name;
        d->form()->btnConfirm->click();
        EXPECT_EQ(getAudioDevice(), r.saved) << r.name;
        // Choosing "Default device" after a device was configured stores an empty name.
        auto again = std::make_unique<SystemSetting>(env.config, nullptr, Qt::WindowFlags());
        // For the first two rows this is already the choice. For the other two it has to clear the
        // device name saved just before.
        again->form()->cmbAudioDevice->setCurrentIndex(0);
        again->form()->btnConfirm->click();
        // A null and an empty QString compare equal, so either form passes.
        EXPECT_EQ(getAudioDevice(), QString()) << r.name;
    }
    // Removes the pointer to the local backend before it goes out of scope.
    audio_backend_install(nullptr);
}

} // namespace

namespace {

// Finds a child at any depth by type and object name, so a renamed widget or one of another class
// fails here with its name. EXPECT is used because ASSERT can only stand in a function that
// returns void.
template <typename T>
T* named(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

// Remote access on the Network tab: the servers saved as settings, the TURN
// password in the vault only (an empty field keeps it), and a bad value refused
// with nothing saved. The loopback-only switch of tests and tools is not offered
// and survives the dialog.
TEST(SystemSetting, RemoteAccessGroup)
{
    SettingsEnv env;
    saveP2PLoopbackOnly(true);
    {
        auto d = env.dialog();
        // Searched from the tab page and not from the dialog, which also proves that the group
        // sits on the Network tab.
        auto* group = named<QGroupBox>(*d->form()->tabNetwork, "remoteAccessGroup");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), "Remote access");
        // The spaces around the address are there to be trimmed, as the saved value below shows.
        named<QLineEdit>(*d, "editP2PSignalServer")->setText(" ws://127.0.0.1:8080/ ");
        // Holds a blank entry between two commas and a trailing space. The blank one is dropped
        // and the rest trimmed, which leaves two servers.
        named<QLineEdit>(*d, "editP2PStunServers")->setText("127.0.0.1:3478, , stun.example.org:19302 ");
        named<QLineEdit>(*d, "editP2PTurnServer")->setText("127.0.0.1:3479");
        named<QLineEdit>(*d, "editP2PTurnUser")->setText("turnuser");
        auto* password = named<QLineEdit>(*d, "editP2PTurnPassword");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText("TurnSecret9");
        for (const QCheckBox* box : group->findChildren<QCheckBox*>())
            EXPECT_FALSE(box->text().contains("Loopback", Qt::CaseInsensitive)) << box->text().toStdString();
        EXPECT_EQ(group->findChild<QCheckBox*>("chkP2PLoopbackOnly"), nullptr);
        // A picture of the tab to look at, in the test's working folder.
        d->form()->settingsTabs->setCurrentWidget(d->form()->tabNetwork);
        d->show();
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(QDir::current().filePath("system-settings-remote-access.png"), "PNG"));
        d->form()->btnConfirm->click();
        EXPECT_TRUE(env.prompts.isEmpty());
    }
    EXPECT_EQ(getP2PSignalServer(), "ws://127.0.0.1:8080/");
    EXPECT_EQ(getP2PStunServers(), QStringList({"127.0.0.1:3478", "stun.example.org:19302"}));
    EXPECT_EQ(getP2PTurnServer(), "127.0.0.1:3479");
    EXPECT_EQ(getP2PTurnUser(), "turnuser");
    // Still true from the start of the test, so confirming did not reset a setting the dialog does
    // not show.
    EXPECT_TRUE(getP2PLoopbackOnly());
    EXPECT_FALSE(getP2PPreferIpv4());
    // The password is looked up in the test's own secret store under the key the application uses.
    EXPECT_EQ(env.app.secrets->entries.value(p2pTurnPasswordKey()), "TurnSecret9");
    QFile file(env.app.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes, so the password would be found under any key name.
    EXPECT_FALSE(file.readAll().contains("TurnSecret9"));

    // Opened again: the password is not shown, and an empty field keeps it.
    {
        auto d = env.dialog();
        auto* password = named<QLineEdit>(*d, "editP2PTurnPassword");
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->placeholderText(), "unchanged");
        EXPECT_EQ(named<QLineEdit>(*d, "editP2PSignalServer")->text(), "ws://127.0.0.1:8080/");
        // Confirms with the password field left empty, which has to mean unchanged and not delete.
        d->form()->btnConfirm->click();
    }
    EXPECT_EQ(env.app.secrets->entries.value(p2pTurnPasswordKey()), "TurnSecret9");

    // Bad values: refused, and nothing of the dialog is saved.
    const struct {
        const char* field;
        const char* value;
        const char* says;
    } bad[] = {
        {"editP2PSignalServer", "http://127.0.0.1/", "The signalling server must be a ws:// or wss:// address."},
        {"editP2PStunServers", "no-port-here", "\"no-port-here\" is not a STUN server (host:port)."},
        {"editP2PTurnServer", "127.0.0.1:99999", "\"127.0.0.1:99999\" is not a TURN server (host:port)."},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.field);
        // The environment is shared by the rows, so earlier prompts are dropped to let the count
        // and the first element belong to this row.
        env.prompts.clear();
        auto d = env.dialog();
        // A valid change elsewhere in the dialog, to show that one bad address holds back the
        // whole save and not just its own field.
        d->form()->chkMedia2->setChecked(!d->form()->chkMedia2->isChecked());
        // Reads the stored flag, which ticking the box has not touched because only confirming
        // saves.
        const bool media2Before = getMedia2Flag();
        named<QLineEdit>(*d, b.field)->setText(b.value);
        d->form()->btnConfirm->click();
        ASSERT_EQ(env.prompts.size(), 1);
        EXPECT_EQ(env.prompts[0].title, "Remote access");
        EXPECT_EQ(env.prompts[0].text, b.says);
        EXPECT_EQ(getMedia2Flag(), media2Before);
        // Still the values saved by the first dialog of this test.
        EXPECT_EQ(getP2PSignalServer(), "ws://127.0.0.1:8080/");
        EXPECT_EQ(getP2PTurnServer(), "127.0.0.1:3479");
    }

    // No vault: a typed password cannot be kept, and says so.
    env.prompts.clear();
    // From here on the secret store refuses to work, as on a system without a usable vault.
    env.app.secrets->fail = true;
    auto d = env.dialog();
    named<QLineEdit>(*d, "editP2PTurnPassword")->setText("Other1");
    // An ordinary setting changed along with the password. It must keep its old value below, so
    // the password has to be dealt with before the user name is saved.
    named<QLineEdit>(*d, "editP2PTurnUser")->setText("someoneelse");
    d->form()->btnConfirm->click();
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].text, "The secret store is unavailable: the TURN password was not saved.");
    EXPECT_EQ(getP2PTurnUser(), "turnuser");
}
