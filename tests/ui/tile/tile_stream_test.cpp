// The stream opening of a tile: candidates of a source, fall-back and what each
// player event means for the open, and the identity guard of a player's events.
#include "ui/tile/tile_stream.h"

#include "media/player/rtsp_player.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Builds a stream already standing at a given candidate, by the same request and take pair that a
// real fall-back uses. The candidates differ only by port, counting up from 554. The results of
// the moves are not checked here, so index must stay below candidates.
TileStream streamWith(int candidates, int index, bool noFallback, bool halted)
{
    TileStream::Plan plan;
    for (int i = 0; i < candidates; ++i)
        plan.candidates.append(QStringLiteral("rtsp://127.0.0.1:%1/x").arg(554 + i));
    TileStream s;
    s.adopt(plan);
    for (int i = 0; i < index; ++i) {
        s.requestAdvance();
        s.takeAdvance();
    }
    // Set after the moves, because a stream with no fall-back reports no next candidate and these
    // flags are meant to affect only the reaction under test.
    s.setNoFallback(noFallback);
    s.setHalted(halted);
    return s;
}

} // namespace

// Checks the decision table of react. The same event gives a different retry depending on whether
// a later candidate remains, whether fall-back is off and whether the stream is halted. The stream
// is const here: react only returns a decision, and moving to the next candidate is a separate
// request.
TEST(TileStream, EachPlayerEventDecidesTheOpen)
{
    using R = TileStream::Reaction;
    struct Case {
        const char* name;
        int code;
        int candidates, index;
        bool noFallback, halted;
        R::Retry retry;
        // setsTip and tip are separate because NoTip has two meanings: with setsTip false the
        // shown tip is left alone, with setsTip true it is cleared. In these rows roundFailed is
        // set only when a failed connect has no candidate left to try.
        bool setsTip, roundFailed;
        R::Tip tip;
    };
    // Example: a failed connect at index 1 of 3 still has index 2 to try, so it advances silently.
    // The same failure with fall-back off reconnects, shows its tip and counts the round as
    // failed. A changed certificate or a rejected login halts even though a second candidate
    // remains.
    const std::vector<Case> cases = {
        {"stopped with a later candidate", PLAYER_EVE_STOPPED, 2, 0, false, false, R::Advance, false, false, R::NoTip},
        {"stopped on the last candidate", PLAYER_EVE_STOPPED, 2, 1, false, false, R::Reconnect, false, false, R::NoTip},
        {"stopped while halted", PLAYER_EVE_STOPPED, 2, 0, false, true, R::None, false, false, R::NoTip},
        {"connect failed, no fall-back", PLAYER_EVE_CONNFAIL, 2, 0, true, false, R::Reconnect, true, true,
            R::ConnectFailed},
        {"connect failed with a later candidate", PLAYER_EVE_CONNFAIL, 3, 1, false, false, R::Advance, false, false,
            R::NoTip},
        {"no data", PLAYER_EVE_NODATA, 1, 0, false, false, R::Reconnect, true, false, R::NoData},
        {"SRTP failed", PLAYER_EVE_SRTP_FAILED, 1, 0, false, false, R::Halt, true, false, R::SrtpFailed},
        {"SRTP failed with a later candidate", PLAYER_EVE_SRTP_FAILED, 2, 0, false, false, R::Advance, false, false,
            R::NoTip},
        {"rejected", PLAYER_EVE_REJECTED, 1, 0, false, false, R::Halt, true, false, R::Rejected},
        {"certificate changed never falls back", PLAYER_EVE_CERT_CHANGED, 2, 0, false, false, R::Halt, true, false,
            R::CertChanged},
        {"connecting", PLAYER_EVE_CONNECTING, 1, 0, false, false, R::None, true, false, R::Connecting},
        {"no signal reconnects to the same candidate", PLAYER_EVE_NOSIGNAL, 2, 0, false, false, R::Reconnect, true,
            false, R::NoSignal},
        {"login rejected", PLAYER_EVE_AUTHFAILED, 2, 0, false, false, R::Halt, true, false, R::AuthFailed},
        {"unknown event clears the tip", 99, 1, 0, false, false, R::None, true, false, R::NoTip},
    };
    for (const Case& c : cases) {
        const TileStream s = streamWith(c.candidates, c.index, c.noFallback, c.halted);
        const R r = s.react(c.code);
        EXPECT_EQ(r.retry, c.retry) << c.name;
        EXPECT_EQ(r.setsTip, c.setsTip) << c.name;
        EXPECT_EQ(r.roundFailed, c.roundFailed) << c.name;
        EXPECT_EQ(r.tip, c.tip) << c.name;
    }
    // Walks the codes as one run of consecutive values, from the stopped code to the certificate
    // code. A code added inside that run is expected to end playback unless it is listed as an
    // exception here; one added after the certificate code is not covered by this loop.
    for (int code = PLAYER_EVE_STOPPED; code <= PLAYER_EVE_CERT_CHANGED; ++code)
        EXPECT_EQ(TileStream::endsPlayback(code),
            code != PLAYER_EVE_CONNECTING && code != PLAYER_EVE_PLAYING && code != PLAYER_EVE_RESUME)
            << code;
}

// An advance takes two steps: requestAdvance marks it as pending and takeAdvance performs it and
// clears the mark. Several failures before one reconnect therefore move the index by one, from 0
// to 1 here, and do not skip a candidate.
TEST(TileStream, FallBackMovesOncePerRequestAndStopsAtTheLastCandidate)
{
    TileStream s = streamWith(2, 0, false, false);
    ASSERT_TRUE(s.hasNextCandidate());
    EXPECT_TRUE(s.requestAdvance());
    EXPECT_FALSE(s.requestAdvance()) << "a second failure before the reconnect asks for no second move";
    EXPECT_TRUE(s.takeAdvance());
    EXPECT_EQ(s.index(), 1);
    EXPECT_FALSE(s.takeAdvance());
    EXPECT_EQ(s.index(), 1);
    EXPECT_FALSE(s.hasNextCandidate());
    // Going back to the first of the two candidates makes a next one available again, which lets
    // the following lines show that the no-fallback flag alone takes it away.
    s.restartCandidates();
    EXPECT_TRUE(s.hasNextCandidate());
    s.setNoFallback(true);
    EXPECT_FALSE(s.hasNextCandidate()) << "a candidate that played is kept";
    s.clear();
    EXPECT_TRUE(s.candidates().isEmpty());
    EXPECT_FALSE(s.advancePending());
}

// The settings object is shared by all steps and changed between them, so the order matters: each
// plan is read against the settings as the previous steps left them.
TEST(TileStream, PlansTheCandidatesOfEachKindOfSource)
{
    const QString url = QStringLiteral("rtsp://127.0.0.1:8554/Profile_1");
    TileStreamSettings settings;
    settings.requireSrtp = true;
    settings.replayOverHttp = 1;
    settings.transportMode = LiveTransportHttpTunnel;

    TileSource source;
    source.explicitAddress = true;
    TileStream::Plan p = TileStream::plan(url, source, false, settings, nullptr);
    EXPECT_TRUE(p.srtpRequired);
    EXPECT_TRUE(p.candidates.isEmpty()) << "SRTP keeps only protected addresses, which rtsp:// is not";
    settings.requireSrtp = false;
    p = TileStream::plan(url, source, false, settings, nullptr);
    EXPECT_EQ(p.candidates, QStringList{url}) << "a typed address is played as given";
    EXPECT_FALSE(p.overHttp) << "a typed address is not tunnelled";
    // Switched back on so that the replay and p2p plans below show they are exempt from SRTP, and
    // not merely that the setting was off.
    settings.requireSrtp = true;

    source = TileSource();
    source.replay = 1;
    p = TileStream::plan(url, source, false, settings, nullptr);
    EXPECT_EQ(p.candidates, QStringList{url});
    EXPECT_TRUE(p.overHttp) << "a replay tunnels as the replay setting says";
    EXPECT_FALSE(p.srtpRequired) << "replays are not held to SRTP";

    source = TileSource();
    p = TileStream::plan(QStringLiteral("rtsp://p2p://agent/x"), source, true, settings, nullptr);
    EXPECT_EQ(p.candidates, QStringList{QStringLiteral("rtsp://p2p://agent/x")});
    EXPECT_TRUE(p.overHttp);
    EXPECT_FALSE(p.srtpRequired);

    // With plain RTSP transport the same live source is no longer tunnelled, while the SRTP demand
    // still holds and limits the candidates to rtsps and https addresses.
    settings.transportMode = LiveTransportRtsp;
    p = TileStream::plan(url, source, false, settings, nullptr);
    EXPECT_TRUE(p.srtpRequired);
    EXPECT_FALSE(p.overHttp);
    for (const QString& candidate : p.candidates)
        EXPECT_TRUE(candidate.startsWith(QLatin1String("rtsps:")) || candidate.startsWith(QLatin1String("https:")))
            << candidate.toStdString();

    // When the plan requires SRTP, openAddress replaces every srtp parameter in the query with a
    // single srtp=1, so srtp=0 and srtp=2 together become one value. Without that demand the
    // address keeps its own srtp=0.
    TileStream s;
    s.adopt({{QStringLiteral("rtsps://127.0.0.1:8555/x?srtp=0&srtp=2")}, false, true});
    EXPECT_EQ(s.openAddress(), QStringLiteral("rtsps://127.0.0.1:8555/x?srtp=1"));
    s.adopt({{QStringLiteral("rtsps://127.0.0.1:8555/x?srtp=0")}, false, false});
    EXPECT_EQ(s.openAddress(), QStringLiteral("rtsps://127.0.0.1:8555/x?srtp=0"));
}

// The player's signals reach the callbacks through the event queue, and the identity check runs at
// delivery, not at emission. An event sent while the player was current is therefore still dropped
// if the tile has let go of that player by the time the queue is processed.
TEST(TileStream, EventsOfAPlayerNoLongerCurrentAreDropped)
{
    QObject owner;
    // Captured by reference in the check below, since the player's address is known only after
    // makePlayer returns and the test changes it again later.
    CVideoPlayer* current = nullptr;
    std::vector<int> events;
    int snapshots = 0;
    CRtspPlayer* player = TileStream::makePlayer(
        &owner, [&](CVideoPlayer* p) { return p == current; }, [&](int code) { events.push_back(code); },
        [&](AVFrame*) { ++snapshots; });
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->parent(), &owner);
    current = player;
    emit player->notify(PLAYER_EVE_CONNECTING);
    EXPECT_TRUE(events.empty()) << "events arrive queued";
    QCoreApplication::processEvents();
    // Both signals are emitted while the player is still current, and only then is current
    // cleared. The earlier connecting event stays the only one recorded, and the snapshot callback
    // never runs.
    emit player->notify(PLAYER_EVE_PLAYING);
    emit player->snapshoted(nullptr);
    current = nullptr; // closed before its queued events ran
    QCoreApplication::processEvents();
    EXPECT_EQ(events, std::vector<int>{PLAYER_EVE_CONNECTING});
    EXPECT_EQ(snapshots, 0);
}
