// The Chinese interface looked up as the running window does: the translation the
// build puts beside the executable is loaded, and every text of the translation file
// is asked for through the path the code really takes (a class's own tr(), or the
// fixed context of code without a meta-object), so a class whose tr() answers under
// its base class's name fails here. Local Playback and the tile's video protection
// texts are then shown in Chinese.
#include "analytics/analytics_text.h"
#include "analytics/native_byte_tracker.h"
#include "app/app_settings.h"
#include "app/camera_location_model.h"
#include "app/device_model.h"
#include "app/live_transport.h"
#include "app/p2p_registry_hook.h"
#include "app/p2p_session_texts.h"
#include "p2p/session/p2p_session_state.h"
#include "archive/local_clip_export_text.h"
#include "tests/app/app_test_env.h"
#include "tests/archive/archive_fixture.h"
#include "tests/common/test_util.h"
#include "ui/archive/local_archive_playback.h"
#include "ui/archive/local_archive_preview.h"
#include "ui/archive/local_archive_ruler.h"
#include "ui/archive/local_archive_timeline.h"
#include "ui/live/local_recordings_dialog.h"
#include "ui/config/add_user.h"
#include "ui/config/analytics_setting.h"
#include "ui/kit/device_call.h"
#include "ui/config/device_info.h"
#include "ui/config/image_setting.h"
#include "ui/config/network_setting.h"
#include "ui/config/preset_manager.h"
#include "ui/config/relay_output_setting.h"
#include "ui/config/system_log.h"
#include "ui/config/time_setting.h"
#include "ui/config/user_manager.h"
#include "ui/devices/add_device.h"
#include "ui/devices/device_list_controller.h"
#include "ui/tile/camera_command_queue.h"
#include "ui/tile/counting_options_dialog.h"
#include "ui/devices/lan_addresses_dialog.h"
#include "ui/devices/remote_access_controller.h"
#include "ui/live/add_event_action.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/event_action_setting.h"
#include "ui/live/event_viewer.h"
#include "ui/live/live_event_center.h"
#include "ui/live/live_group_editor.h"
#include "ui/live/live_media_usage.h"
#include "ui/live/live_open_queue.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/live_workspace_panel.h"
#include "ui/live/md_popup_window.h"
#include "ui/live/source_check.h"
#include "ui/main/about.h"
#include "ui/kit/color_combo_box.h"
#include "ui/main/onvifclient.h"
#include "ui/devices/setloginuser.h"
#include "ui/main/status_bar.h"
#include "ui/main/system_setting.h"
#include "ui/wall/video_poll_setting.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/profiles/add_osd.h"
#include "ui/profiles/audio_encoding_setting.h"
#include "ui/profiles/channel_manager.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/profiles/osd_setting.h"
#include "ui/recordings/add_receiver.h"
#include "ui/recordings/add_recording.h"
#include "ui/recordings/add_recording_job.h"
#include "ui/recordings/add_track.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/remote/p2p_connect.h"
#include "ui/remote/remote_access_settings.h"
#include "ui/recordings/recording_control.h"
#include "ui/recordings/recording_replay.h"
#include "ui/tile/face_snapshot_review.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/media_info.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/tile_recording.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/custom_layout_widget.h"

#include "ui_LocalArchivePlayback.h"
#include "ui_LocalArchiveTimeline.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// One text of the translation file. readTs() fills it field by field while it passes the elements
// of a message. zh() finds an entry by context and source alone, while the first test hands
// comment and numerus on to the lookup as well, because a translator tells messages apart by them.
struct TsMessage {
    QString context;
    // Held as UTF-8 bytes because tr() and translate() take their source as const char*, so the
    // same bytes serve as lookup key and as the value zh() compares.
    QByteArray source;
    QByteArray comment;
    bool numerus = false;
    bool finished = false;
    QString translation; // the first (only Chinese) numerus form for plural texts
};

// The translation file as written in the tree, read apart from the translator so an
// expectation never comes from the path under test.
QList<TsMessage> readTs()
{
    // A file that cannot be opened gives an empty list and no failure here. The first test asserts
    // that the list is not empty, and elsewhere zh() then returns empty strings.
    QList<TsMessage> messages;
    QFile file(QStringLiteral(VX_SOURCE_DIR "/translations/onvifclient_zh.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    // Lives outside the loop because the name element comes once per context, ahead of its
    // messages. Each message copies the value that was read last.
    QString context;
    TsMessage m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting from a fresh value keeps the comment of one message from reaching the next,
            // which may have none.
            m = TsMessage();
            m.context = context;
            m.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            m.source = xml.readElementText().toUtf8();
        } else if (name == QLatin1String("comment")) {
            m.comment = xml.readElementText().toUtf8();
        } else if (name == QLatin1String("translation")) {
            // A finished translation carries no type attribute. An entry marked unfinished, for
            // example, has one and stays false here, which the first test reports.
            m.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            // A plural message keeps its text in numerusform children, and readElementText()
            // raises an error when it meets a child element. Such a message is therefore left open
            // here and completed in the numerusform branch. Either way the entry is appended at
            // its translation, so source and comment have to come earlier in the message.
            if (!m.numerus) {
                m.translation = xml.readElementText();
                messages.append(m);
            }
        } else if (name == QLatin1String("numerusform") && m.numerus) {
            m.translation = xml.readElementText();
            // Appends one entry per plural form. Chinese has a single form, so a plural message
            // also gives exactly one entry.
            messages.append(m);
        }
    }
    // atEnd() is true after a parse error too, so a damaged file would otherwise just end the loop
    // with a shorter list and leave the remaining texts untested.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

const QList<TsMessage>& tsMessages()
{
    // Parsed on the first call and kept for the rest of the process, since zh() walks this list on
    // each call. An empty result from a failed read is kept as well.
    static const QList<TsMessage> messages = readTs();
    return messages;
}

// The Chinese text the file holds for source in context (empty when there is none).
QString zh(const char* context, const char* source)
{
    // The first entry with this context and source wins. The comment is not compared, so two
    // messages that differ only in their comment both give the text of the earlier one. An unknown
    // source gives an empty string, which is why several tests check that the wanted text is not
    // empty before relying on a comparison.
    for (const TsMessage& m : tsMessages()) {
        if (m.context == QLatin1String(context) && m.source == source)
            return m.translation;
    }
    return QString();
}

// The translation the window loads, from the folder the build puts it in.
class ChineseTranslator {
public:
    ChineseTranslator()
    {
        // Taken from the folder of the client executable, not of the test's own, so a translation
        // that did not arrive beside the client makes the load fail.
        const QString qm = QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() + QStringLiteral("/onvifclient_zh.qm");
        loaded = translator.load(qm);
        // A fatal assertion cannot be used in a constructor, so the failure is recorded here and
        // each test stops itself with ASSERT_TRUE on loaded.
        EXPECT_TRUE(loaded) << qm.toStdString();
        if (loaded)
            QCoreApplication::installTranslator(&translator);
    }
    // The translator is installed for the whole application. Taking it out here gives later tests
    // in the same process their English texts back, and it happens before the translator member is
    // destroyed.
    ~ChineseTranslator() { QCoreApplication::removeTranslator(&translator); }

    QTranslator translator;
    bool loaded = false;
};

// Pairs the context name expected in the translation file with the meta-object that decides the
// name at run time. The first test compares the two before it uses either.
struct ClassContext {
    const char* context;
    const QMetaObject* metaObject; // the one the class's tr() reads its name from
};
// #C takes the name from the same token as the meta-object, so the two cannot be mistyped apart.
// C::staticMetaObject also compiles when it is only inherited from a base class, so a match is not
// given and has to be checked at run time.
#define VX_CLASS_CONTEXT(C) ClassContext{#C, &C::staticMetaObject}

// Contexts whose texts a class asks for through its own tr() (and its form through
// the same name).
const ClassContext kClassContexts[] = {
    VX_CLASS_CONTEXT(About),
    VX_CLASS_CONTEXT(AddDevice),
    VX_CLASS_CONTEXT(AddEventAction),
    VX_CLASS_CONTEXT(AddOSD),
    VX_CLASS_CONTEXT(AddOSD2),
    VX_CLASS_CONTEXT(AddReceiver),
    VX_CLASS_CONTEXT(AddRecording),
    VX_CLASS_CONTEXT(AddRecordingJob),
    VX_CLASS_CONTEXT(AddTrack),
    VX_CLASS_CONTEXT(AddUser),
    VX_CLASS_CONTEXT(AnalyticsSetting),
    VX_CLASS_CONTEXT(AudioEncodingSetting),
    VX_CLASS_CONTEXT(AudioEncodingSetting2),
    VX_CLASS_CONTEXT(CameraCommandQueue),
    VX_CLASS_CONTEXT(CameraEventIntake),
    VX_CLASS_CONTEXT(ChannelManager),
    VX_CLASS_CONTEXT(ChannelManager2),
    VX_CLASS_CONTEXT(CountingOptionsDialog),
    VX_CLASS_CONTEXT(CustomLayoutWidget),
    VX_CLASS_CONTEXT(DeviceCall),
    VX_CLASS_CONTEXT(DeviceInfo),
    VX_CLASS_CONTEXT(DeviceListController),
    VX_CLASS_CONTEXT(DeviceModel),
    VX_CLASS_CONTEXT(EncodingSetting),
    VX_CLASS_CONTEXT(EncodingSetting2),
    VX_CLASS_CONTEXT(EventActionSetting),
    VX_CLASS_CONTEXT(EventViewer),
    VX_CLASS_CONTEXT(FaceSnapshotReview),
    VX_CLASS_CONTEXT(FloatWidget),
    VX_CLASS_CONTEXT(ImageSetting),
    VX_CLASS_CONTEXT(LanAddressesDialog),
    VX_CLASS_CONTEXT(LiveEventCenter),
    VX_CLASS_CONTEXT(LiveGroupEditor),
    VX_CLASS_CONTEXT(LiveMediaUsage),
    VX_CLASS_CONTEXT(LiveOpenQueue),
    VX_CLASS_CONTEXT(LiveOpener),
    VX_CLASS_CONTEXT(LiveRecordingControls),
    VX_CLASS_CONTEXT(LiveWorkspacePanel),
    VX_CLASS_CONTEXT(LocalArchivePlayback),
    VX_CLASS_CONTEXT(LocalArchivePreview),
    VX_CLASS_CONTEXT(LocalArchiveRuler),
    VX_CLASS_CONTEXT(LocalArchiveTimeline),
    VX_CLASS_CONTEXT(LocalRecordingsDialog),
    VX_CLASS_CONTEXT(MDPopupWindow),
    VX_CLASS_CONTEXT(MediaInfo),
    VX_CLASS_CONTEXT(NetworkSetting),
    VX_CLASS_CONTEXT(OSDSetting),
    VX_CLASS_CONTEXT(OSDSetting2),
    VX_CLASS_CONTEXT(OnvifClient),
    VX_CLASS_CONTEXT(P2PConnect),
    VX_CLASS_CONTEXT(PresetManager),
    VX_CLASS_CONTEXT(RemoteAccessController),
    VX_CLASS_CONTEXT(RemoteAccessSettings),
    VX_CLASS_CONTEXT(QColorComboBox),
    VX_CLASS_CONTEXT(ReceiverManager),
    VX_CLASS_CONTEXT(RecordingBadge),
    VX_CLASS_CONTEXT(RecordingControl),
    VX_CLASS_CONTEXT(RecordingReplay),
    VX_CLASS_CONTEXT(RelayOutputSetting),
    VX_CLASS_CONTEXT(SetLoginUser),
    VX_CLASS_CONTEXT(SourceCheck),
    VX_CLASS_CONTEXT(StatusBar),
    VX_CLASS_CONTEXT(SystemLog),
    VX_CLASS_CONTEXT(SystemSetting),
    VX_CLASS_CONTEXT(TileAnalytics),
    VX_CLASS_CONTEXT(TileAudio),
    VX_CLASS_CONTEXT(TileMediaDialogs),
    VX_CLASS_CONTEXT(TileRecording),
    VX_CLASS_CONTEXT(TileRemotePlayback),
    VX_CLASS_CONTEXT(TimeSetting),
    VX_CLASS_CONTEXT(UserManager),
    VX_CLASS_CONTEXT(VideoPollSetting),
    VX_CLASS_CONTEXT(VideoSubWidget),
    VX_CLASS_CONTEXT(VideoWidget),
    VX_CLASS_CONTEXT(WallLayoutControls),
};

// Contexts named outright by code without a meta-object of that name
// (QCoreApplication::translate or a declared tr() of a namespace's texts).
const char* const kFixedContexts[] = {
    "CameraLocationModel",
    "CountingModelChoice",
    "DeviceActions",
    "DeviceListFile",
    "DialogCloseButton",
    "EventAction",
    "LiveCameraEvents",
    "LiveDiagnostics",
    "LayoutFileLogin",
    "LiveVideoSecurity",
    "LocalClipExport",
    "ModelPackageChoice",
    "MotionEventReceiver",
    "OnvifValueLabel",
    "P2PSessionText",
    "QCoreApplication",
    "QObject",
    "RecorderEditor",
    "VextoraAnalytics",
    "main",
};

// Sends each message of the file down one of three ways: through the meta-object of a listed
// class, through translate() with a fixed context, or into the set of unknown contexts. The checks
// inside the loop are not fatal, so one run reports all texts that fail.
TEST(ChineseInterface, EveryTextComesBackThroughItsRuntimeContext)
{
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(tsMessages().isEmpty());
    ChineseTranslator chinese;
    ASSERT_TRUE(chinese.loaded);

    QMap<QString, const QMetaObject*> classes;
    for (const ClassContext& c : kClassContexts) {
        // A class without Q_OBJECT hands its base class's meta-object to tr().
        EXPECT_STREQ(c.metaObject->className(), c.context)
            << c.context << "::tr() looks its texts up under " << c.metaObject->className();
        // Keyed by the listed name, not by className(). When the two differ, the messages of that
        // context are still asked for through the class and show up as failed lookups too.
        classes.insert(QLatin1String(c.context), c.metaObject);
    }
    QSet<QString> fixed;
    for (const char* c : kFixedContexts)
        fixed.insert(QLatin1String(c));

    QSet<QString> unknown;
    for (const TsMessage& m : tsMessages()) {
        // Catches a text that was added to the file but not yet translated, even where the lookup
        // itself would work.
        EXPECT_TRUE(m.finished) << m.context.toStdString() << ": " << m.source.constData();
        EXPECT_FALSE(m.translation.isEmpty()) << m.context.toStdString() << ": " << m.source.constData();
        // -1 is the default count of tr() and means that the text has no plural. For a plural text
        // any real count would do, since Chinese has one form; 3 is the number put into the
        // expectation below.
        const int n = m.numerus ? 3 : -1;
        // A message without a comment is asked for with nullptr, as a plain tr("...") call does.
        const char* comment = m.comment.isEmpty() ? nullptr : m.comment.constData();
        QString got;
        if (const QMetaObject* mo = classes.value(m.context))
            got = mo->tr(m.source.constData(), comment, n);
        else if (fixed.contains(m.context))
            got = QCoreApplication::translate(m.context.toUtf8().constData(), m.source.constData(), comment, n);
        else {
            // Collected in a set so that a context with many messages is reported once, after the
            // loop.
            unknown.insert(m.context);
            continue;
        }
        // tr() puts the count in place of %n, while the file holds the raw form. A stored "%n x"
        // is therefore expected as "3 x".
        QString want = m.translation;
        if (m.numerus)
            want.replace(QLatin1String("%n"), QLatin1String("3"));
        // A lookup that finds nothing returns the source text, so a broken path shows here as
        // English against Chinese.
        EXPECT_EQ(got, want) << m.context.toStdString() << ": " << m.source.constData();
    }
    // A new context needs a line above saying how the code reaches it.
    for (const QString& context : unknown)
        ADD_FAILURE() << "no run-time path is known for the context " << context.toStdString();
}

// The model loader's failures reach the tile's overlay as English sentences made on a
// worker; the tile shows them through the analytics lookup, which finds them in Chinese.
TEST(ChineseInterface, ModelLoaderMessagesAsTheTileShowsThem)
{
    ChineseTranslator chinese;
    ASSERT_TRUE(chinese.loaded);
    vxtest::TempDir dir;
    const std::string param = dir.file("net.param");
    const std::string weights = dir.file("net.bin");
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the loader opens the file. The same holds for the weights below.
    std::ofstream(param, std::ios::binary) << "7767517\n";
    std::ofstream(weights, std::ios::binary) << std::string(16, '\0');
    const VextoraAnalytics::YoloXOptions options;
    struct Case {
        const char* name;
        std::string param;
        uint32_t fps;
    };
    // The first and last cases use the same files and differ only in the rate, 0 against 10. The
    // middle case differs from the last only in its param path, which was never written.
    const Case cases[] = {
        {"a rate the tracker refuses", param, 0},
        {"files that are not there", dir.file("none.param"), 10},
        {"a graph with no layers", param, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(VextoraAnalytics::loadNativeYoloX(c.param, weights, "images", "output", options, {}, c.fps, error));
        // Stops the test, because an empty message would leave nothing to look up in the checks
        // that follow.
        ASSERT_FALSE(error.empty());
        const QString shown = VextoraAnalytics::analyticsMessageText(error);
        // The error itself is the lookup key, so it has to equal a source text of the file byte
        // for byte. A message with a path or number worked into it would not be found. Without
        // this check, a missing entry would only appear as a comparison with an empty string.
        EXPECT_FALSE(zh("VextoraAnalytics", error.c_str()).isEmpty()) << error;
        EXPECT_EQ(shown, zh("VextoraAnalytics", error.c_str())) << error;
        EXPECT_NE(shown, QString::fromStdString(error));
    }
}

// Members are built in the order they are declared: the environment first, because the recording
// folder comes out of it, then the time zone, then the translation. The record path is saved in
// the constructor body, before a test can create its window.
class ChineseLocalPlayback : public ::testing::Test {
protected:
    vxtest::AppTestEnv env;
    vxtest::LocalZone zone {"Europe/Berlin"};
    QString rec = env.folder("rec");
    // The last Sunday of October, when Berlin returns from summer to standard time and the day has
    // 25 hours. The test records at 09:00, after the repeated hour, so that local time stands for
    // exactly one instant.
    QDate date {2026, 10, 25};
    ChineseTranslator chinese; // installed before any window, as at start-up

    ChineseLocalPlayback() { saveRecordPath(rec); }
    ~ChineseLocalPlayback() override
    {
        // Runs before the members are destroyed, so background tasks end while the folder, zone
        // and translation still exist. The deferred deletes come second, since a task may post one
        // as it finishes, and they need an explicit call because no event loop is running to carry
        // them out.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(ChineseLocalPlayback, ButtonsListAndExportTextsAreChinese)
{
    ASSERT_TRUE(chinese.loaded);
    vxtest::SegmentSpec spec;
    spec.folder = rec;
    spec.camera = vxtest::cameraKey('a');
    spec.name = QStringLiteral("Entrance");
    // Local time is converted to UTC here: 09:00 in Berlin on this date is 08:00 UTC.
    spec.startUtcMs = QDateTime(date, QTime(9, 0)).toMSecsSinceEpoch();
    // The screenshot part below selects from 200 to 1800 ms after the start, so a much shorter
    // recording would no longer cover that range.
    spec.frames = 50;
    const LocalRecordingCatalog::Segment s = vxtest::writeSegment(spec);

    LocalArchiveTimeline w(nullptr, {});
    // The window is on the stack and is closed at the end of the test. Deleting itself on close
    // would destroy it twice.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.ui->dateEdit->setDate(date);
    w.scan();
    // Read straight after scan() returns, before the event loop has run, so the text shown during
    // the scan is still there. The wait below then runs the event loop until the scan flag drops.
    EXPECT_EQ(w.ui->statusLabel->text(), zh("LocalArchiveTimeline", "Reading local recordings…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.scanning; }, 30000));
    EXPECT_EQ(w.windowTitle(), zh("LocalArchiveTimeline", "Local Playback"));
    // Fatal because item(0, 2) is a null pointer when the table has no row.
    ASSERT_EQ(w.ui->recordingsTable->rowCount(), 1);
    EXPECT_EQ(w.ui->recordingsTable->item(0, 2)->text(), zh("LocalArchiveTimeline", "No audio"));
    EXPECT_EQ(w.ui->exportButton->text(), zh("LocalArchiveTimeline", "Export clip…"));

    EXPECT_EQ(w.playback->ui->playButton->text(), zh("LocalArchivePlayback", "▶  Play"));
    EXPECT_EQ(w.playback->preview->playButton->text(), zh("LocalArchivePreview", "▶  Play recording"));
    // missText() only formats the time it is given, so the start of an existing recording serves
    // as well as a gap would.
    const QString miss = w.ruler->missText(s.startUtcMs);
    const QString missWant = zh("LocalArchiveRuler", "No recording at %1. Click a purple section or a recording in the list.");
    EXPECT_EQ(miss, missWant.arg(QDateTime::fromMSecsSinceEpoch(s.startUtcMs).toString("HH:mm:ss")));

    // Each outcome of an export as the window reports it.
    const struct {
        int status;
        const char* text;
    } outcomes[] = {
        {LocalClipExport::Cancelled, "Export cancelled. No clip was saved."},
        {LocalClipExport::InvalidRange, "Select a recorded range without gaps."},
        {LocalClipExport::SourceUnreadable,
            "A source recording is unreadable or no longer available. Refresh and try again."},
        {LocalClipExport::FormatChanges, "The stream format changes in this interval. Export the parts separately."},
        {LocalClipExport::NoKeyframe,
            "No usable keyframe near the cut. Adjust the range or export each segment separately."},
        {LocalClipExport::TargetUnavailable,
            "Cannot save the clip. Choose a writable folder and an unused file name."},
        {LocalClipExport::WriteFailed,
            "Could not write the clip. Check free space and try exporting one segment."},
    };
    // finishExport() is called directly with made-up results, so each outcome is reached without
    // running an export or provoking a real disk or stream error.
    for (const auto& o : outcomes) {
        LocalClipExport::Result result;
        result.status = o.status;
        w.finishExport(result);
        const QString want = zh("LocalClipExport", o.text);
        // Without this, a source text missing from the file would turn the next line into a
        // comparison with an empty string.
        EXPECT_FALSE(want.isEmpty()) << o.text;
        EXPECT_EQ(w.ui->statusLabel->text(), want) << o.text;
    }
    for (const bool audio : {false, true}) {
        LocalClipExport::Result saved;
        saved.status = LocalClipExport::Saved;
        saved.actualStartUtcMs = s.startUtcMs;
        saved.audio = audio;
        w.finishExport(saved);
        // The two-argument form of arg() fills %1 and %2 in one pass, so nothing in the inserted
        // date can be taken for a place marker. The audio remark is a message of its own and is
        // looked up separately.
        const QString want = zh("LocalClipExport", "Clip saved. Actual start: %1 · %2.")
                                 .arg(QDateTime::fromMSecsSinceEpoch(s.startUtcMs).toString("yyyy-MM-dd HH:mm:ss.zzz"),
                                     zh("LocalClipExport", audio ? "audio included" : "no recorded audio in the clip"));
        EXPECT_EQ(w.ui->statusLabel->text(), want);
    }

    // With VX_SHOTS_DIR set: the window in the console's style sheet, the recording
    // selected and playing, the outcome of a cancelled export on its status line.
    const QString shots = qEnvironmentVariable("VX_SHOTS_DIR");
    // The pictures are made on request only. A normal run skips the style sheet, the playback and
    // the file output.
    if (!shots.isEmpty()) {
        QFile css(QStringLiteral(VX_SOURCE_DIR "/resources/VextoraClient.css"));
        if (css.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
        w.show();
        w.setRange(s.startUtcMs + 200, s.startUtcMs + 1800);
        w.playback->seekWall(s.startUtcMs + 200, true, true);
        // The picture arrives only while events are being handled, so the grab has to wait until
        // the preview holds an image.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.playback->preview->image.isNull(); }, 30000));
        LocalClipExport::Result cancelled;
        cancelled.status = LocalClipExport::Cancelled;
        w.finishExport(cancelled);
        // Handling one event can post others, such as a layout change followed by a repaint, so
        // several rounds are run before the window is grabbed.
        for (int i = 0; i < 5; i++)
            QApplication::processEvents();
        // save() does not create folders, so the target folder is made first.
        QDir().mkpath(shots);
        EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/archive-timeline-zh.png")));
        // The style sheet belongs to the application, not to this window, and would otherwise
        // change the look and sizes of widgets in later tests.
        qApp->setStyleSheet(QString());
    }
    w.close();
}

// The tile's video protection texts (badge, Stream details) as the tile takes them.
TEST(ChineseInterface, VideoProtectionTexts)
{
    ChineseTranslator chinese;
    ASSERT_TRUE(chinese.loaded);
    const struct {
        RtspVideoLink link;
        const char* transport;
        // A null headline means that the case does not check it; transport and detail are compared
        // in all cases.
        const char* headline;
        const char* detail;
    } cases[] = {
        {{0, 0, 0}, "Not confirmed", "Not confirmed",
            "Video protection cannot be confirmed until the stream connection is established."},
        {{1, 0, 0}, "RTSP", "Video not encrypted", "This video connection does not provide confirmed encryption."},
        {{6, 1, 0}, "RTSP over HTTPS", nullptr, "The video is encrypted in transit."},
    };
    for (const auto& c : cases) {
        const LiveVideoSecurity::Presentation p = LiveVideoSecurity::describe(c.link);
        EXPECT_EQ(p.transportText, zh("LiveVideoSecurity", c.transport)) << c.transport;
        if (c.headline != nullptr) {
            EXPECT_EQ(p.headline, zh("LiveVideoSecurity", c.headline)) << c.transport;
        }
        EXPECT_EQ(p.detail, zh("LiveVideoSecurity", c.detail)) << c.transport;
    }
    const LiveVideoSecurity::Presentation p2p = LiveVideoSecurity::describeP2P(false);
    EXPECT_EQ(p2p.headline, zh("LiveVideoSecurity", "Waiting for P2P video"));
    // The comparison above would also hold if the file carried the English text as its
    // translation, so the Chinese is required to differ.
    EXPECT_NE(p2p.headline, QStringLiteral("Waiting for P2P video"));
}

// The remote session's states and reasons as Vextora Connect and the device tree show
// them, and the login dialog's methods, in Chinese; the log keeps the English source.
TEST(ChineseInterface, RemoteStatesAndLoginMethods)
{
    ChineseTranslator chinese;
    ASSERT_TRUE(chinese.loaded);
    // The position in this list is the state's number: 0 is "Idle", 4 is "Connected" and 6 is
    // "Verify code error". A new or moved state has to change the list and the loop bound
    // together.
    const char* const states[] = {
        "Idle", "No offer", "Connecting", "Waiting channel", "Connected", "Failed", "Verify code error",
    };
    for (int state = 0; state < 7; ++state) {
        SCOPED_TRACE(states[state]);
        const QString want = zh("P2PSessionText", states[state]);
        EXPECT_FALSE(want.isEmpty());
        EXPECT_NE(want, QLatin1String(states[state]));
        // The view has an empty reason, so the cell shows the state's name alone. With a reason,
        // as in the checks after the loop, it shows both.
        EXPECT_EQ(P2PConnect::statusCell(P2PSessionView{true, state, 0, 0, {}}, true, false).text, want);
        EXPECT_EQ(p2pSessionStateLabel(state), want);
        // The one function of the three that has to stay English while the translation is
        // installed, since its text goes to the log.
        EXPECT_STREQ(p2pSessionStateToText(state), states[state]);
    }
    const QString reason = zh("P2PSessionText", kP2PReasonSignalUnreachable);
    EXPECT_FALSE(reason.isEmpty());
    const P2PConnect::Cell idle = P2PConnect::statusCell(P2PSessionView{true, 0, 0, 0, kP2PReasonSignalUnreachable}, true, false);
    // The cell is put together from two contexts: the state and the reason come from
    // P2PSessionText, the pattern that joins them from P2PConnect. The pattern is itself a
    // message, so both of its markers have to survive translation.
    EXPECT_EQ(idle.text, zh("P2PConnect", "%1 \u2014 %2").arg(zh("P2PSessionText", "Idle"), reason));
    EXPECT_EQ(idle.toolTip, reason);
    // A session that keeps losing its control link names why even while it is connected.
    const QString lost = zh("P2PSessionText", kP2PReasonDeviceListTooLarge);
    EXPECT_NE(lost, QLatin1String(kP2PReasonDeviceListTooLarge));
    const P2PConnect::Cell cycling = P2PConnect::statusCell(
        P2PSessionView{true, P2PSessionConnected, 0, 0, kP2PReasonDeviceListTooLarge}, true, false);
    EXPECT_EQ(cycling.toolTip, lost);
    EXPECT_EQ(cycling.text, zh("P2PConnect", "%1 \u2014 %2").arg(zh("P2PSessionText", "Connected"), lost));
    EXPECT_EQ(P2PConnect::statusCell(P2PSessionView{}, false, false).text, zh("P2PConnect", "Disabled"));

    SetLoginUser login(QStringLiteral("admin"), QString(), QStringLiteral("Lobby"), 1, nullptr, Qt::WindowFlags());
    // Found by object name, so renaming the box in the form makes the pointer null and stops the
    // test at the next line.
    auto* methods = login.findChild<QComboBox*>(QStringLiteral("cmbAuthMethod"));
    ASSERT_NE(methods, nullptr);
    ASSERT_EQ(methods->count(), 2);
    EXPECT_EQ(methods->itemText(1), zh("SetLoginUser", "WS-Username Token"));
    EXPECT_NE(methods->itemText(1), QStringLiteral("WS-Username Token"));
    // Compared with the file only. Unlike the entry above, nothing here asks the translation to
    // differ from the English name.
    EXPECT_EQ(methods->itemText(0), zh("SetLoginUser", "HTTP Digest"));
}

// The face-masked snapshot's review in English and in Chinese: the texts, the picture
// fitted into 720 x 440 and centred, Save and Cancel. With VX_SHOTS_DIR set the
// dialog is grabbed in both languages.
TEST(ChineseInterface, FaceSnapshotReviewInBothLanguages)
{
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(qRgb(90, 140, 200));
    // A black block 240 pixels wide and 260 high, as a masked face would look in the grabbed
    // pictures. None of the checks reads its pixels.
    for (int y = 300; y < 560; ++y)
        for (int x = 500; x < 740; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    const QString shots = qEnvironmentVariable("VX_SHOTS_DIR");
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        // Declared ahead of the dialog, so the dialog is destroyed first and the translator is
        // removed after it. In the English round the pointer stays empty and no translator is
        // installed.
        std::unique_ptr<ChineseTranslator> translator;
        if (chinese) {
            translator = std::make_unique<ChineseTranslator>();
            ASSERT_TRUE(translator->loaded);
        }
        // In English the source text is itself the expectation; in Chinese it is the key into the
        // translation file.
        const auto text = [&](const char* source) {
            return chinese ? zh("FaceSnapshotReview", source) : QString::fromUtf8(source);
        };
        // The 2 is the number of masked faces, which the summary has to show in place of %1.
        FaceSnapshotReview review(picture, 2);
        EXPECT_EQ(review.objectName(), "faceSnapshotReview");
        EXPECT_EQ(review.windowTitle(), text("Review face-masked snapshot"));
        EXPECT_EQ(review.summaryLabel()->text(),
                  text("Masked faces: %1. The detector can miss faces. Review the image before sharing. Only this "
                       "snapshot is changed.")
                      .arg(2));
        EXPECT_TRUE(review.summaryLabel()->wordWrap());
        EXPECT_EQ(review.saveButton()->text(), text("Save"));
        EXPECT_EQ(review.cancelButton()->text(), text("Cancel"));
        if (chinese) {
            EXPECT_NE(review.windowTitle(), "Review face-masked snapshot");
        }
        review.show();
        // Sizes and positions are settled only once the show and layout events have been handled,
        // so the geometry checks have to come after this.
        QApplication::processEvents();
        // The width limits the scale: 720 / 1280 is 0.5625, while 440 / 720 would allow about
        // 0.61. At 0.5625 the height of 720 becomes 405, and the proportions are kept.
        EXPECT_EQ(review.pictureLabel()->pixmap().size(), QSize(720, 405));
        const QRect frame = review.pictureLabel()->geometry();
        // QRect::center() rounds to whole pixels, so a centred label can be off by one when one
        // width is odd and the other even.
        EXPECT_LE(std::abs(frame.center().x() - review.rect().center().x()), 1);
        // The summary sits above the picture, the buttons below it.
        EXPECT_LT(review.summaryLabel()->geometry().bottom(), frame.top());
        // mapTo() gives the position within the dialog even if the button sits in a nested
        // container, where geometry() would be relative to that container.
        EXPECT_GT(review.saveButton()->mapTo(&review, QPoint(0, 0)).y(), frame.bottom());
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            EXPECT_TRUE(review.grab().save(shots + (chinese ? "/face-review-zh.png" : "/face-review-en.png")));
        }
        review.close();
    }
}

} // namespace
