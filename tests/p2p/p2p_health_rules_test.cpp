// The supervisor's health rules, one look at a session each: which causes ask for
// a restart, and when an overdue answer is sent, at the edges of each deadline.
#include "p2p/session/p2p_health_rules.h"
#include "p2p/session/p2p_session_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A fixed time instead of a clock makes each age exact. It is larger than every age subtracted
// below, so no time reaches 0, which stands for "not yet".
constexpr int64_t kNow = 1000000;

// A healthy connected session: offer applied, ICE connected, channel open and
// talking, answer sent.
P2PHealthInput healthy()
{
    P2PHealthInput in;
    in.nowMs = kNow;
    // The ICE numbers used in this file: 1 checking, 2 connected, 3 completed, 4 failed, 5
    // disconnected, 6 closed.
    in.iceState = 2;
    in.running = true;
    in.hasPeerConnection = true;
    in.offerApplied = true;
    in.hadConnection = true;
    in.controlChannelFlag = true;
    in.controlChannelOpen = true;
    in.lastControlMessageAtMs = kNow - 100;
    in.answerSent = true;
    // The local answer was ready one second before it was sent. Rows about an unsent answer must
    // therefore reset both answerSent and answerSentAtMs.
    in.localDescriptionAtMs = kNow - 2000;
    in.answerSentAtMs = kNow - 1000;
    return in;
}

TEST(P2PHealthRules, EachCauseAndEachDeadlineAtItsEdge)
{
    // The answer rows spell out 4999, 5000, 19999 and 20000, so a change to the default answer
    // deadlines has to be made there too. The silence rows read their limit from t and follow by
    // themselves.
    const P2PSupervisorTimings t; // the system's intervals
    struct Case {
        const char* what;
        // Turns the healthy session into the one the row describes.
        std::function<void(P2PHealthInput&)> change;
        unsigned causes;
        bool sendAnswer;
    };
    // Failed and closed ICE ask for a restart at once, while disconnected does not. Each deadline
    // has two rows, one millisecond short of it and exactly on it, because an age equal to the
    // limit already counts.
    const Case cases[] = {
        {"healthy", [](P2PHealthInput&) {}, 0, false},
        {"ICE failed", [](P2PHealthInput& in) { in.iceState = 4; }, P2PHealthIceDown, false},
        {"ICE closed", [](P2PHealthInput& in) { in.iceState = 6; }, P2PHealthIceDown, false},
        {"ICE disconnected waits", [](P2PHealthInput& in) { in.iceState = 5; }, 0, false},
        {"channel flag set, channel gone",
         [](P2PHealthInput& in) { in.controlChannelOpen = false; }, P2PHealthChannelLost, false},
        // The close handler cleared the flag: the recorded close still tells the loss.
        {"opened channel closed, flag cleared",
         [](P2PHealthInput& in) {
             // The recorded close is what makes this a loss. The ICE checking rows below also have
             // both channel fields false, but no close, and report none.
             in.controlChannelFlag = false;
             in.controlChannelOpen = false;
             in.controlChannelClosed = true;
         },
         P2PHealthChannelLost, false},
        {"nothing came for just under the silence",
         [&](P2PHealthInput& in) { in.lastControlMessageAtMs = kNow - t.channelSilenceMs + 1; }, 0, false},
        {"nothing came for the silence",
         [&](P2PHealthInput& in) { in.lastControlMessageAtMs = kNow - t.channelSilenceMs; },
         P2PHealthChannelSilent, false},
        {"no connection while signalling is idle",
         [](P2PHealthInput& in) { in.hasPeerConnection = false; },
         P2PHealthNoConnection, false},
        {"no connection while signalling runs",
         [](P2PHealthInput& in) {
             // Both the connection and the offer are missing here, and running signalling holds
             // back both causes, since the attempt is still under way.
             in.hasPeerConnection = false;
             in.offerApplied = false;
             in.signallingActive = true;
         },
         0, false},
        {"no offer", [](P2PHealthInput& in) { in.offerApplied = false; }, P2PHealthNoOffer, false},
        // The answer: ready but unsent 4999 ms waits, 5000 ms is sent; sending or
        // sent is left alone; no connection, nothing to send.
        {"answer unsent 4999 ms",
         [](P2PHealthInput& in) {
             in.answerSent = false;
             in.answerSentAtMs = 0;
             in.localDescriptionAtMs = kNow - 4999;
         },
         0, false},
        {"answer unsent 5000 ms",
         [](P2PHealthInput& in) {
             in.answerSent = false;
             in.answerSentAtMs = 0;
             in.localDescriptionAtMs = kNow - 5000;
         },
         0, true},
        {"answer being sent",
         [](P2PHealthInput& in) {
             // 9000 ms is well past the 5000 ms deadline, so only answerSending keeps a second
             // send from being asked for.
             in.answerSent = false;
             in.answerSending = true;
             in.answerSentAtMs = 0;
             in.localDescriptionAtMs = kNow - 9000;
         },
         0, false},
        {"no local answer yet",
         [](P2PHealthInput& in) {
             in.answerSent = false;
             in.answerSentAtMs = 0;
             // Zero means there is no local description. Taken as a time, it would be 1000000 ms
             // old and long overdue.
             in.localDescriptionAtMs = 0;
         },
         0, false},
        // An answer sent 19999 ms ago with ICE still checking waits; 20000 ms asks
        // for a fresh offer; with ICE up it never does.
        {"answer sent 19999 ms, ICE checking",
         [](P2PHealthInput& in) {
             // The channel is off as well, as it would be before ICE connects, so the age of the
             // sent answer is the only thing under test.
             in.iceState = 1;
             in.controlChannelFlag = false;
             in.controlChannelOpen = false;
             in.answerSentAtMs = kNow - 19999;
         },
         0, false},
        {"answer sent 20000 ms, ICE checking",
         [](P2PHealthInput& in) {
             in.iceState = 1;
             in.controlChannelFlag = false;
             in.controlChannelOpen = false;
             in.answerSentAtMs = kNow - 20000;
         },
         P2PHealthAnswerStale, false},
        {"answer sent long ago, ICE completed",
         [](P2PHealthInput& in) {
             // 90000 ms is far beyond the 20000 ms limit, but completed ICE shows that the answer
             // arrived.
             in.iceState = 3;
             in.answerSentAtMs = kNow - 90000;
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh healthy session, so no change carries over to the next one.
        P2PHealthInput in = healthy();
        c.change(in);
        const P2PHealthVerdict v = p2pHealthVerdict(in, t);
        // The causes are compared as a whole, so an extra cause fails the row just as a missing
        // one does.
        EXPECT_EQ(v.causes, c.causes);
        EXPECT_EQ(v.sendAnswer, c.sendAnswer);
    }
}

TEST(P2PHealthRules, TheDeadlinesAreTheInjectedOnes)
{
    // The ages used here, 30, 50 and 70 ms, equal the limits set below and would be too short
    // under the default ones. A rule that ignored the given timings would therefore report
    // nothing.
    P2PSupervisorTimings t;
    t.answerDeadlineMs = 50;
    t.answerToIceMs = 70;
    t.channelSilenceMs = 30;
    P2PHealthInput in = healthy();
    in.lastControlMessageAtMs = kNow - 30;
    EXPECT_EQ(p2pHealthVerdict(in, t).causes, unsigned(P2PHealthChannelSilent));
    in = healthy();
    in.answerSent = false;
    in.answerSentAtMs = 0;
    in.localDescriptionAtMs = kNow - 50;
    // Only sendAnswer is checked: the last control message is 100 ms old, which is over the 30 ms
    // silence limit set here, so causes need not be empty.
    EXPECT_TRUE(p2pHealthVerdict(in, t).sendAnswer);
    in = healthy();
    in.iceState = 1;
    // With the channel off, the 100 ms old control message does not count as silence, and the
    // stale answer is the single cause.
    in.controlChannelFlag = false;
    in.controlChannelOpen = false;
    in.answerSentAtMs = kNow - 70;
    EXPECT_EQ(p2pHealthVerdict(in, t).causes, unsigned(P2PHealthAnswerStale));
}

// The state's rules in their order: each row is caught by its own rule, and an
// earlier rule wins over a later one that also holds.
TEST(P2PSessionStateRules, TheFirstRuleThatHoldsGivesTheState)
{
    struct Case {
        const char* what;
        P2PSessionFlags flags;
        P2PSessionState state;
    };
    // The arguments follow the order in which the rules are tried, except that ICE comes before
    // the channel while an open channel wins over ICE that is still checking.
    auto flags = [](bool code, bool running, bool pc, bool offer, int ice, bool channel) {
        P2PSessionFlags f;
        f.verifyCodeRejected = code;
        f.running = running;
        f.hasPeerConnection = pc;
        f.offerApplied = offer;
        f.iceState = ice;
        f.controlChannelOpen = channel;
        return f;
    };
    // Many rows also satisfy a later rule, which pins the order. "No offer" has ICE connected and
    // the channel open and would be Connected if the offer were not looked at first; failed ICE
    // wins over a channel flag that is still set.
    const Case cases[] = {
        {"refused code, though stopped", flags(true, false, false, false, 0, false), P2PSessionVerifyCodeError},
        {"not running", flags(false, false, true, true, 2, true), P2PSessionIdle},
        {"no connection", flags(false, true, false, true, 2, true), P2PSessionIdle},
        {"no offer", flags(false, true, true, false, 2, true), P2PSessionNoOffer},
        {"ICE failed with the channel flag still set", flags(false, true, true, true, 4, true), P2PSessionFailed},
        {"channel open", flags(false, true, true, true, 2, true), P2PSessionConnected},
        {"channel open, ICE checking", flags(false, true, true, true, 1, true), P2PSessionConnected},
        {"ICE connected, no channel", flags(false, true, true, true, 2, false), P2PSessionWaitingChannel},
        {"ICE completed, no channel", flags(false, true, true, true, 3, false), P2PSessionWaitingChannel},
        {"ICE checking", flags(false, true, true, true, 1, false), P2PSessionConnecting},
        {"ICE disconnected", flags(false, true, true, true, 5, false), P2PSessionConnecting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(p2pSessionStateOf(c.flags), c.state);
    }
}

TEST(P2PSessionStateRules, EachReasonHasWordsAndNoneHasNone)
{
    EXPECT_STREQ(p2pSessionReasonText(P2PSessionReasonNone), "");
    // An unknown number gives an empty text too, not a null pointer, so the result can be used as
    // a string without a check.
    EXPECT_STREQ(p2pSessionReasonText(99), "");
    // The length only rules out an empty or token text; the wording itself is free to change.
    for (int r : {P2PSessionReasonChannelClosedByAgent, P2PSessionReasonChannelSilent,
                  P2PSessionReasonDeviceListTooLarge})
        EXPECT_GT(std::string(p2pSessionReasonText(r)).size(), 10u) << r;
}

} // namespace
