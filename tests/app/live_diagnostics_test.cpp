// Camera keys, the incident history, playback help and what blocks a LAN channel.
#include "app/lan_playback_block.h"
#include "app/live_diagnostics.h"

#include "tests/app/device_test_util.h"
#include "tests/app/sim_device.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

using LiveDiagnostics::History;
using LiveDiagnostics::Incident;

namespace {

// Checks camera keys against a separately computed SHA-256, drives an incident history from stored
// settings and from observed states, and compares help texts and LAN playback blocks with fixed
// answers. The key() and stored() helpers supply the history tests with valid input. Within a
// history test one History object carries over from call to call, so the order of the calls is
// part of the expectation. The last test first reads a device record from the camera simulator and
// then alters copies of it.
QString opensslSha256(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Gives a well-formed key of 64 lower-case hex digits. load() and observe() turn away other text,
// so a plain name such as "1" would not do.
QString key(int n)
{
    return LiveDiagnostics::cameraKey(QString::number(n));
}

// Builds one entry in the form load() reads. It has no entry for the main flag, which is why a
// loaded incident is expected to have main false.
QVariantMap stored(const QString& camera, int issue, int outcome, qint64 started, qint64 ended)
{
    return QVariantMap {
        {QStringLiteral("camera"), camera},
        {QStringLiteral("issue"), issue},
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("started"), started},
        {QStringLiteral("ended"), ended},
    };
}

TEST(LiveDiagnostics, CameraKeyIsSha256OfUtf8)
{
    // Empty input gives an empty key and not the digest of zero bytes, which would be 64 digits
    // long, so this case can't go through the loop below.
    EXPECT_EQ(LiveDiagnostics::cameraKey(QString()), QString());
    // The texts vary in case, punctuation, script and length. The Kamera text is 10 UTF-16 units
    // but 15 UTF-8 bytes, so hashing another encoding would give another digest.
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("[\"urn:uuid:1\",\"VideoSource_1\"]"),
        QString::fromUtf8("Kamera \xC3\xA4\xE6\x91\x84\xE5\x83\x8F"),
        QString(1000, QLatin1Char('x')),
    };
    for (const QString& text : texts) {
        const QString digest = LiveDiagnostics::cameraKey(text);
        EXPECT_EQ(digest, opensslSha256(text.toUtf8())) << text.toStdString();
        EXPECT_EQ(digest.size(), 64);
    }
    EXPECT_NE(LiveDiagnostics::cameraKey(QStringLiteral("a")), LiveDiagnostics::cameraKey(QStringLiteral("A")));
}

TEST(LiveDiagnostics, LoadKeepsWellFormedIncidents)
{
    QVariantList list;
    list.append(stored(key(1), 2, 0, 1000, 0));                  // ongoing becomes "previous session ended"
    list.append(stored(key(2), 1, 1, 2000, 1500));               // ended before start becomes 0
    list.append(stored(key(3).toUpper(), 1, 1, 1000, 2000));     // upper-case digits: dropped
    list.append(stored(key(4), 9, 1, 1000, 2000));               // unknown issue: dropped
    list.append(stored(key(5), 1, 4, 1000, 2000));               // unknown outcome: dropped
    list.append(stored(key(6), 1, 1, 0, 2000));                  // no start: dropped
    list.append(stored(key(7).left(63), 1, 1, 1000, 2000));      // short key: dropped
    list.append(QStringLiteral("not a map"));
    list.append(stored(key(8), 8, 2, 3000, 4000));
    History history;
    history.load(list);
    // Of the nine entries the first, second and last survive. Ids count kept entries, so the last
    // one gets id 3 although it stood ninth.
    ASSERT_EQ(history.incidents.size(), 3);
    EXPECT_EQ(history.incidents[0].id, 1u);
    EXPECT_EQ(history.incidents[0].outcome, int(Incident::PreviousSessionEnded));
    EXPECT_EQ(history.incidents[1].ended, 0);
    EXPECT_EQ(history.incidents[2].camera, key(8));
    EXPECT_EQ(history.incidents[2].id, 3u);
    EXPECT_FALSE(history.incidents[2].main);
    EXPECT_TRUE(history.openByTile.isEmpty());

    QVariantList many;
    for (int i = 0; i < 250; ++i)
        many.append(stored(key(i), 1, 1, 1000 + i, 0));
    // A second load() replaces the incidents and starts the ids again at 1, so lastId is 200 and
    // not 203. The first 200 entries stay in list order: entry 0 has the earliest start and is
    // still in front, so nothing is sorted by time.
    history.load(many);
    ASSERT_EQ(history.incidents.size(), 200);
    EXPECT_EQ(history.incidents.front().camera, key(0));
    EXPECT_EQ(history.lastId, 200u);
    // What is stored reads back the same (ids aside).
    History again;
    again.load(history.toSettings());
    EXPECT_EQ(again.toSettings(), history.toSettings());
}

TEST(LiveDiagnostics, ObserveOpensChangesAndClosesIncidents)
{
    using namespace LiveDiagnostics;
    History history;
    const QString cam = key(1);
    struct Step {
        State state;
        Issue issue;
        qint64 now;
        bool changed;
        int count;       // incidents afterwards
        int issueAfter;  // issue of the newest incident
        int outcome;     // outcome of the newest incident
    };
    // The rows run in order on one history and one tile. Row 4 opens an incident at 200; row 6
    // changes its issue from 1 to 2 in place, so the count stays 1; row 7 brings another issue
    // while waiting for video and changes nothing. StateLive closes the open incident as
    // VideoRestored, StateNone and StatePaused close it as MonitoringStopped. In row 2
    // StateConnecting opens nothing even with an issue set.
    const Step steps[] = {
        {StateLive, IssueNone, 100, false, 0, 0, 0},
        {StateConnecting, IssueConnectFailed, 100, false, 0, 0, 0},
        {StateNoVideo, IssueNone, 100, false, 0, 0, 0},
        {StateNoVideo, IssueNoRecentVideo, 200, true, 1, 1, 0},
        {StateNoVideo, IssueNoRecentVideo, 250, false, 1, 1, 0},
        {StateReconnecting, IssueConnectFailed, 300, true, 1, 2, 0},
        {StateWaitingForVideo, IssueStreamStopped, 350, false, 1, 2, 0},
        {StateNone, IssueNone, 150, true, 1, 2, Incident::MonitoringStopped},
        {StateNone, IssueNone, 400, false, 1, 2, Incident::MonitoringStopped},
        {StateCouldNotPlay, IssuePlayerFailed, 500, true, 2, 8, 0},
        {StateLive, IssueNone, 600, true, 2, 8, Incident::VideoRestored},
        {StateAuthenticationRejected, IssueAuthenticationRejected, 700, true, 3, 3, 0},
        {StatePaused, IssueNone, 800, true, 3, 3, Incident::MonitoringStopped},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "state " << s.state << " issue " << s.issue << " at " << s.now);
        EXPECT_EQ(history.observe(7, cam, true, s.state, s.issue, s.now), s.changed);
        // A wrong count has to stop the test, because front() on an empty list is undefined. The
        // last two columns are not read while the count is 0.
        ASSERT_EQ(history.incidents.size(), s.count);
        if (s.count == 0)
            continue;
        EXPECT_EQ(int(history.incidents.front().issue), s.issueAfter);
        EXPECT_EQ(history.incidents.front().outcome, s.outcome);
    }
    // The first incident was closed at 150, before its start at 200: it ends at its start.
    EXPECT_EQ(history.incidents.back().started, 200);
    EXPECT_EQ(history.incidents.back().ended, 200);
    EXPECT_TRUE(history.incidents.back().main);
    // A camera text that is not a key opens nothing.
    EXPECT_FALSE(history.observe(8, QStringLiteral("abc"), true, StateNoVideo, IssueNoRecentVideo, 900));
    EXPECT_FALSE(history.observe(8, key(2).toUpper(), true, StateNoVideo, IssueNoRecentVideo, 900));
}

TEST(LiveDiagnostics, FullHistoryEvictsOldest)
{
    using namespace LiveDiagnostics;
    // 200 ongoing incidents: the oldest goes with its tile's open entry.
    History history;
    // New incidents go to the front, so tile 1's ends up at the back as the oldest.
    for (quint64 tile = 1; tile <= 200; ++tile)
        ASSERT_TRUE(history.observe(tile, key(int(tile)), false, StateNoVideo, IssueNoRecentVideo, qint64(tile)));
    ASSERT_TRUE(history.observe(201, key(201), false, StateNoVideo, IssueNoRecentVideo, 201));
    EXPECT_EQ(history.incidents.size(), 200);
    EXPECT_FALSE(history.openByTile.contains(1));
    EXPECT_EQ(history.incidents.back().camera, key(2));
    // Tile 1's next problem opens a fresh incident.
    EXPECT_TRUE(history.observe(1, key(1), false, StateNoVideo, IssueNoRecentVideo, 300));
    EXPECT_EQ(history.incidents.front().camera, key(1));
    EXPECT_EQ(history.incidents.front().id, 202u);

    // With a closed incident among them, that one goes instead of the oldest.
    EXPECT_TRUE(history.observe(100, key(100), false, StateLive, IssueNone, 400));
    // Tile 1's new incident pushed out key(2), so the list is full with key(3) at the back.
    // Closing tile 100 frees no place, but this opening removes that closed incident, so key(3)
    // stays last and tile 3 keeps its open entry.
    EXPECT_TRUE(history.observe(202, key(202), false, StateNoVideo, IssueNoRecentVideo, 500));
    EXPECT_EQ(history.incidents.size(), 200);
    EXPECT_EQ(history.incidents.back().camera, key(3));
    for (const Incident& incident : history.incidents)
        EXPECT_NE(incident.camera, key(100));
    EXPECT_TRUE(history.openByTile.contains(3));
}

TEST(LiveDiagnostics, HelpAndIssueTexts)
{
    using namespace LiveDiagnostics;
    EXPECT_EQ(playbackHelp(BlockNotFound).title, QStringLiteral("Camera or channel not found"));
    EXPECT_EQ(playbackHelp(BlockNoStream).title, QStringLiteral("Camera reachable, no stream found"));
    EXPECT_TRUE(playbackHelp(BlockLoginRejected).detail.contains(QString::fromUtf8("\xE2\x80\x9CSet login user\xE2\x80\x9D")));
    // Numbers outside 1 to 5 have to give empty texts, whether just past the end or negative.
    for (int block : {0, 6, -1}) {
        EXPECT_TRUE(playbackHelp(PlaybackBlock(block)).title.isEmpty());
        EXPECT_TRUE(playbackHelp(PlaybackBlock(block)).detail.isEmpty());
    }
    for (int block = 1; block <= 5; ++block)
        EXPECT_FALSE(playbackHelp(PlaybackBlock(block)).detail.isEmpty());
    EXPECT_EQ(issueText(IssueNone), QStringLiteral("None"));
    EXPECT_EQ(issueText(Issue(9)), QStringLiteral("None"));
    EXPECT_EQ(issueText(IssuePlaybackRejected), QStringLiteral("The server rejected playback."));
}

class LanPlaybackBlock : public vxtest::SharedCameraSimSuite {};

TEST_F(LanPlaybackBlock, FirstMatchWins)
{
    using namespace LiveDiagnostics;
    ASSERT_TRUE(sim_->control("{\"shared_uri\":\"\",\"refuse\":[],\"sources\":[\"VideoSource_1\"],"
                              "\"profiles\":[{\"token\":\"A\",\"width\":1920,\"height\":1080}]}"));
    ONVIF_DEVICE_EX device = vxtest::makeDevice("127.0.0.1", 80, "urn:uuid:cam", 1);
    ASSERT_TRUE(vxtest::read_media(*sim_, &device.onvif_device));
    const QString source = QStringLiteral("VideoSource_1");
    EXPECT_EQ(lanPlaybackBlock(&device, source, StreamKind::Main), BlockNone);
    EXPECT_EQ(lanPlaybackBlock(&device, source, StreamKind::Sub), BlockNone);
    EXPECT_EQ(lanPlaybackBlock(&device, QStringLiteral("VideoSource_9"), StreamKind::Main), BlockNoStream);

    struct Case {
        const char* name;
        void (*change)(ONVIF_DEVICE_EX&);
        PlaybackBlock block;
    };
    // The rows fix the order of the checks: not found comes before a running read, that before a
    // rejected login, and that before offline. With state 0 and login_required 1, for example, the
    // answer is BlockLoginRejected. The last two rows show that a device without an id is still
    // found through host and port, and is lost once the port is 0 too. pthread_self() merely
    // supplies a thread id that marks a read as running.
    const Case cases[] = {
        {"offline", [](ONVIF_DEVICE_EX& d) { d.state = 0; }, BlockOffline},
        {"login rejected beats offline", [](ONVIF_DEVICE_EX& d) { d.state = 0; d.login_required = 1; }, BlockLoginRejected},
        {"a running read beats the login", [](ONVIF_DEVICE_EX& d) { d.login_required = 1; d.info_thread = pthread_self(); },
            BlockReading},
        {"remote device", [](ONVIF_DEVICE_EX& d) { d.info_thread = pthread_self(); d.is_p2p = 1; }, BlockNotFound},
        {"remote address", [](ONVIF_DEVICE_EX& d) { snprintf(d.rtsp, sizeof(d.rtsp), "rtsp://P2P://peer/1"); },
            BlockNotFound},
        {"no id, no port", [](ONVIF_DEVICE_EX& d) { d.onvif_device.binfo.EndpointReference[0] = '\0'; d.onvif_device.binfo.XAddr.port = 0; },
            BlockNotFound},
        {"host and port without id", [](ONVIF_DEVICE_EX& d) { d.onvif_device.binfo.EndpointReference[0] = '\0'; },
            BlockNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row alters its own copy, so changes don't add up. The copy shares the lists read
        // from the camera with the original, so a change may touch plain fields only, and just the
        // original is freed at the end.
        ONVIF_DEVICE_EX changed = device;
        c.change(changed);
        EXPECT_EQ(lanPlaybackBlock(&changed, source, StreamKind::Main), c.block);
    }
    EXPECT_EQ(lanPlaybackBlock(nullptr, source, StreamKind::Main), BlockNotFound);
    onvif_free_device(&device.onvif_device);
}

} // namespace
