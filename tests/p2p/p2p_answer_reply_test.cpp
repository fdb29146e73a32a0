// The answer as it leaves (the DTLS role rewrite) and the signalling server's
// verdict on it: only "ok" is accepted, only "Invalid verify code" stops the
// session, and anything else lets a later trigger send the answer again.
#include "p2p/session/p2p_answer_reply.h"

#include <gtest/gtest.h>

namespace {

TEST(P2PAnswerReply, TheServersVerdict)
{
    // The message is checked apart from the verdict, because a reply without a usable status can
    // still carry one.
    struct Case {
        const char* reply;
        P2PAnswerVerdict verdict;
        const char* message;
    };
    // Both texts are compared exactly, case included: "OK" does not accept and "invalid verify
    // code" does not stop the session. The refused code also needs the status "error"; the same
    // message under "busy" is a plain refusal. A status that is missing or not a string counts as
    // no valid reply.
    const Case cases[] = {
        {R"({"status":"ok"})", P2PAnswerVerdict::Accepted, ""},
        {R"({"status":"error","message":"Invalid verify code"})", P2PAnswerVerdict::CodeRefused,
         "Invalid verify code"},
        {R"({"status":"error","message":"Already answered"})", P2PAnswerVerdict::Refused, "Already answered"},
        {R"({"status":"error","message":"invalid verify code"})", P2PAnswerVerdict::Refused, "invalid verify code"},
        {R"({"status":"OK"})", P2PAnswerVerdict::Refused, ""},
        {R"({"status":"busy","message":"Invalid verify code"})", P2PAnswerVerdict::Refused, "Invalid verify code"},
        {"", P2PAnswerVerdict::NoValidReply, ""},
        {"ok", P2PAnswerVerdict::NoValidReply, ""},
        {R"({"status":)", P2PAnswerVerdict::NoValidReply, ""},
        {R"(["ok"])", P2PAnswerVerdict::NoValidReply, ""},
        {R"({"message":"ok"})", P2PAnswerVerdict::NoValidReply, "ok"},
        {R"({"status":1,"message":"ok"})", P2PAnswerVerdict::NoValidReply, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Filled beforehand so that the cases expecting "" show the function clears it, even when
        // the reply cannot be parsed.
        std::string message = "left over";
        EXPECT_EQ(p2pAnswerVerdictOf(c.reply, &message), c.verdict);
        EXPECT_EQ(message, c.message);
    }
}

TEST(P2PAnswerReply, OnlyTheFirstActpassBecomesActive)
{
    struct Case {
        const char* sdp;
        const char* sent;
    };
    // In the second case the actpass after the m= line stays as it was. A description that already
    // says passive or active, or is empty, passes through unchanged.
    const Case cases[] = {
        {"v=0\r\na=setup:actpass\r\n", "v=0\r\na=setup:active\r\n"},
        {"a=setup:actpass\r\nm=x\r\na=setup:actpass\r\n", "a=setup:active\r\nm=x\r\na=setup:actpass\r\n"},
        {"v=0\r\na=setup:passive\r\n", "v=0\r\na=setup:passive\r\n"},
        {"v=0\r\na=setup:active\r\n", "v=0\r\na=setup:active\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdp);
        EXPECT_EQ(p2pAnswerSdpForServer(c.sdp), c.sent);
    }
}

} // namespace
