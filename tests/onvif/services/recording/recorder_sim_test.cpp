// The recording, search, replay and receiver operations end to end against the
// camera simulator as a recorder: the recording life cycle, paged searches and
// their sessions, event results, receiver addresses and a replay address that
// plays. The simulator's replies are checked against the ONVIF schema.
#include "onvif/core/onvif_ops.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/services/receiver/trv_req.h"
#include "onvif/services/receiver/trv_res.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "onvif/services/replay/trp_req.h"
#include "onvif/services/replay/trp_res.h"
#include "onvif/services/search/tse_req.h"
#include "onvif/services/search/tse_res.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/onvif/tool_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Namespaces for the raw requests sent through sim_.soap. The client calls hand back parsed
// structures, so the tests go past them where they need the reply text itself, for a fault code or
// a schema check.
const char kTrc[] = "http://www.onvif.org/ver10/recording/wsdl";
const char kTrv[] = "http://www.onvif.org/ver10/receiver/wsdl";
const char kTse[] = "http://www.onvif.org/ver10/search/wsdl";

// Each test calls start() itself instead of relying on SetUp, because the simulator's arguments
// can differ per test. The helpers and the client calls all work on dev_, which is ready only once
// start() has read the capabilities and services.
class RecorderSim : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--with", "recording,search,replay,receiver"};
        // Extra arguments go after the fixed ones; the replay test adds the address of its own
        // media server this way.
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim_.start("none", "admin", "admin", args));
        sim_.init_device(&dev_);
        ASSERT_EQ(1, GetCapabilities(&dev_)) << onvif_GetErrString(&dev_);
        ASSERT_EQ(1, GetServices(&dev_)) << onvif_GetErrString(&dev_);
        // Stops the set-up when one of the four services was not announced, so that a later
        // failure points at an operation and not at discovery.
        ASSERT_TRUE(dev_.Capabilities.Recording.support && dev_.Capabilities.Search.support &&
                    dev_.Capabilities.Replay.support && dev_.Capabilities.Receiver.support);
    }
    // Runs after a failed ASSERT in the test body as well, so dev_ starts zeroed for the case
    // where start() never got as far as filling it.
    void TearDown() override { onvif_free_device(&dev_); }

    std::string create_recording()
    {
        trc_CreateRecording_REQ req = {};
        strcpy(req.RecordingConfiguration.Source.SourceId, "Profile_1");
        strcpy(req.RecordingConfiguration.Content, "test");
        trc_CreateRecording_RES res = {};
        // ASSERT needs a function that returns void, so a failure is only recorded here, and the
        // caller has to check for an empty token before going on.
        EXPECT_EQ(1, onvif_trc_CreateRecording(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
        return res.RecordingToken;
    }

    // Opens a search session and returns its token. max_matches limits the whole search and not
    // one page: with 16, the polls together yield 16 recordings. keep_alive is how long the
    // session may stay idle.
    std::string find(int max_matches, int keep_alive = 10)
    {
        tse_FindRecordings_REQ req = {};
        req.MaxMatchesFlag = 1;
        req.MaxMatches = max_matches;
        req.KeepAliveTime = keep_alive;
        tse_FindRecordings_RES res = {};
        EXPECT_EQ(1, onvif_tse_FindRecordings(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
        return res.SearchToken;
    }

    // One page of a recording search: 1 or 0, the tokens appended, the state.
    int poll(const std::string& token, std::vector<std::string>* found, onvif_SearchState* state)
    {
        // Only the token is filled in, so the number of results per page is left to the simulator.
        tse_GetRecordingSearchResults_REQ req = {};
        snprintf(req.SearchToken, sizeof(req.SearchToken), "%s", token.c_str());
        tse_GetRecordingSearchResults_RES res = {};
        int ok = onvif_tse_GetRecordingSearchResults(&dev_, &req, &res);
        // The list is walked whatever ok says. After a refused call it is expected to be empty,
        // which the ended-session test checks by looking at found.
        for (_RecordingInformationList* r = res.RecordingInformation; r; r = r->next)
            found->push_back(r->RecordingInformation.RecordingToken);
        *state = res.SearchState;
        // The tokens are already copied into strings here, so freeing the list leaves found
        // intact.
        onvif_free_RecordingInformations(&res.RecordingInformation);
        return ok;
    }

    std::vector<std::string> receiver_tokens()
    {
        trv_GetReceivers_RES res = {};
        // GetReceivers has no parameters, hence the null request.
        EXPECT_EQ(1, onvif_trv_GetReceivers(&dev_, nullptr, &res)) << onvif_GetErrString(&dev_);
        std::vector<std::string> out;
        for (_ReceiverList* r = res.Receivers; r; r = r->next)
            out.push_back(r->Receiver.Token);
        onvif_free_Receivers(&res.Receivers);
        return out;
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_ = {};
};

// Each step uses a token from an earlier reply: the recording gets a job, the job gets a receiver,
// and deleting the recording has to undo all of it. The steps therefore cannot be reordered.
TEST_F(RecorderSim, RecordingLifeCycle)
{
    start();
    std::string rec = create_recording();
    ASSERT_FALSE(rec.empty());

    trc_GetRecordings_RES all = {};
    ASSERT_EQ(1, onvif_trc_GetRecordings(&dev_, nullptr, &all));
    std::set<std::string> tracks;
    // The recorder has recordings of its own, so only the tracks of the new one are collected. A
    // set makes the check independent of the order in which the tracks are listed.
    for (_RecordingList* r = all.Recordings; r; r = r->next)
        if (rec == r->Recording.RecordingToken)
            for (_TrackList* t = r->Recording.Tracks; t; t = t->next)
                tracks.insert(t->Track.TrackToken);
    onvif_free_Recordings(&all.Recordings);
    // No track was created by hand, so these three must come with the recording. The job below
    // records into VIDEO001.
    EXPECT_EQ((std::set<std::string>{"VIDEO001", "AUDIO001", "META001"}), tracks);

    // A job whose source asks for a receiver of its own.
    trc_CreateRecordingJob_REQ job = {};
    snprintf(job.JobConfiguration.RecordingToken, sizeof(job.JobConfiguration.RecordingToken), "%s", rec.c_str());
    strcpy(job.JobConfiguration.Mode, "Idle");
    job.JobConfiguration.SourceCount = 1;
    // The flag says that the element is present and the next field gives its value.
    // SourceTokenFlag stays clear, so the request names no receiver and the reply has to supply
    // one.
    job.JobConfiguration.Source[0].AutoCreateReceiverFlag = 1;
    job.JobConfiguration.Source[0].AutoCreateReceiver = 1;
    job.JobConfiguration.Source[0].TracksCount = 1;
    strcpy(job.JobConfiguration.Source[0].Tracks[0].SourceTag, "V");
    strcpy(job.JobConfiguration.Source[0].Tracks[0].Destination, "VIDEO001");
    trc_CreateRecordingJob_RES made = {};
    ASSERT_EQ(1, onvif_trc_CreateRecordingJob(&dev_, &job, &made)) << onvif_GetErrString(&dev_);
    // The token of the new receiver is known only from the configuration in the reply. It ties the
    // recording service's job to the receiver service's list.
    std::string receiver = made.JobConfiguration.Source[0].SourceToken.Token;
    ASSERT_FALSE(receiver.empty());
    EXPECT_STREQ("http://www.onvif.org/ver10/schema/Receiver", made.JobConfiguration.Source[0].SourceToken.Type);
    std::vector<std::string> receivers = receiver_tokens();
    EXPECT_NE(std::find(receivers.begin(), receivers.end(), receiver), receivers.end());

    // The job's mode drives its state and its receiver's connection.
    trc_SetRecordingJobMode_REQ mode = {};
    snprintf(mode.JobToken, sizeof(mode.JobToken), "%s", made.JobToken);
    strcpy(mode.Mode, "Active");
    // The job was created as Idle, so an Active state and a connected receiver can only result
    // from this call.
    ASSERT_EQ(1, onvif_trc_SetRecordingJobMode(&dev_, &mode, nullptr));
    trc_GetRecordingJobState_REQ state_req = {};
    snprintf(state_req.JobToken, sizeof(state_req.JobToken), "%s", made.JobToken);
    trc_GetRecordingJobState_RES state = {};
    ASSERT_EQ(1, onvif_trc_GetRecordingJobState(&dev_, &state_req, &state));
    EXPECT_STREQ("Active", state.State);
    EXPECT_STREQ(rec.c_str(), state.RecordingToken);
    trv_GetReceiverState_REQ rs_req = {};
    snprintf(rs_req.ReceiverToken, sizeof(rs_req.ReceiverToken), "%s", receiver.c_str());
    trv_GetReceiverState_RES rs = {};
    ASSERT_EQ(1, onvif_trv_GetReceiverState(&dev_, &rs_req, &rs));
    EXPECT_EQ(ReceiverState_Connected, rs.State);
    EXPECT_EQ(1, rs.AutoCreated);

    // A receiver in use cannot go; the camera's fault names why.
    trv_DeleteReceiver_REQ del_rcv = {};
    snprintf(del_rcv.ReceiverToken, sizeof(del_rcv.ReceiverToken), "%s", receiver.c_str());
    EXPECT_EQ(0, onvif_trv_DeleteReceiver(&dev_, &del_rcv, nullptr));
    EXPECT_EQ(ONVIF_ERR_HANDLE, dev_.errCode);
    // ONVIF_ERR_HANDLE is also what a lapsed search session gives, so it does not tell the reason.
    // The same request is sent raw, and the subcode is looked for in the reply body.
    auto refused = sim_.soap("/onvif/receiver_service", kTrv, "trv", "DeleteReceiver",
        "<trv:DeleteReceiver><trv:ReceiverToken>" + receiver + "</trv:ReceiverToken></trv:DeleteReceiver>");
    EXPECT_NE(refused.second.find("<env:Value>ter:CannotDelete</env:Value>"), std::string::npos) << refused.second;

    // The schema check of what the recorder answered.
    auto jobs_reply = sim_.soap("/onvif/recording_service", kTrc, "trc", "GetRecordingJobs", "<trc:GetRecordingJobs/>");
    auto recs_reply = sim_.soap("/onvif/recording_service", kTrc, "trc", "GetRecordings", "<trc:GetRecordings/>");
    auto state_reply = sim_.soap("/onvif/recording_service", kTrc, "trc", "GetRecordingJobState",
        std::string("<trc:GetRecordingJobState><trc:JobToken>") + made.JobToken + "</trc:JobToken></trc:GetRecordingJobState>");
    auto rcv_reply = sim_.soap("/onvif/receiver_service", kTrv, "trv", "GetReceivers", "<trv:GetReceivers/>");
    // The DeleteReceiver fault is validated together with the normal replies, so the form of a
    // refusal is checked too.
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all({{"GetRecordingJobs", jobs_reply.second},
                           {"GetRecordings", recs_reply.second}, {"GetRecordingJobState", state_reply.second},
                           {"GetReceivers", rcv_reply.second}, {"DeleteReceiver", refused.second}}));

    // Deleting the recording takes its job and the receiver made for it.
    trc_DeleteRecording_REQ del = {};
    snprintf(del.RecordingToken, sizeof(del.RecordingToken), "%s", rec.c_str());
    // The job is still Active at this point. The receiver could not be deleted directly while in
    // use, but it must go together with the recording that caused it.
    ASSERT_EQ(1, onvif_trc_DeleteRecording(&dev_, &del, nullptr));
    trc_GetRecordingJobs_RES jobs = {};
    ASSERT_EQ(1, onvif_trc_GetRecordingJobs(&dev_, nullptr, &jobs));
    EXPECT_EQ(nullptr, jobs.RecordingJobs);
    receivers = receiver_tokens();
    EXPECT_EQ(std::find(receivers.begin(), receivers.end(), receiver), receivers.end());
    // The same request a second time has to fail, because its token no longer names a recording.
    // The raw repeat below reads the exact fault.
    EXPECT_EQ(0, onvif_trc_DeleteRecording(&dev_, &del, nullptr));
    auto gone = sim_.soap("/onvif/recording_service", kTrc, "trc", "DeleteRecording",
        "<trc:DeleteRecording><trc:RecordingToken>" + rec + "</trc:RecordingToken></trc:DeleteRecording>");
    EXPECT_NE(gone.second.find("<env:Value>ter:NoRecording</env:Value>"), std::string::npos) << gone.second;
}

// With 20 recordings and a limit of 16, the search must stop at the limit and not because the
// recordings ran out.
TEST_F(RecorderSim, SearchHandsOutEachResultOnceOverSeveralPolls)
{
    start();
    ASSERT_TRUE(sim_.control("{\"recordings\": 18}")); // 20 with the recorder's own two
    std::string token = find(16);
    ASSERT_FALSE(token.empty());
    std::vector<std::string> found;
    std::vector<onvif_SearchState> states;
    // The limit of ten polls keeps a search that never completes from hanging the test; the check
    // of the last state then fails instead.
    for (int polls = 0; polls < 10; polls++) {
        onvif_SearchState state = SearchState_Unknown;
        ASSERT_EQ(1, poll(token, &found, &state)) << onvif_GetErrString(&dev_);
        states.push_back(state);
        if (state == SearchState_Completed)
            break;
    }
    // The two counts catch different errors. A wrong total shows in the vector, while a page
    // handed out twice could still total 16 and shows only as fewer distinct tokens in the set.
    EXPECT_EQ(16u, found.size());
    EXPECT_EQ(16u, std::set<std::string>(found.begin(), found.end()).size());
    // With a single poll, front() and back() would be the same state and paging would go untested,
    // so the test stops here in that case.
    ASSERT_GT(states.size(), 1u);
    EXPECT_EQ(SearchState_Searching, states.front());
    EXPECT_EQ(SearchState_Completed, states.back());

    auto page = sim_.soap("/onvif/search_service", kTse, "tse", "GetRecordingSearchResults",
        "<tse:GetRecordingSearchResults><tse:SearchToken>" + token + "</tse:SearchToken></tse:GetRecordingSearchResults>");
    auto summary = sim_.soap("/onvif/search_service", kTse, "tse", "GetRecordingSummary", "<tse:GetRecordingSummary/>");
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all({{"Results", page.second}, {"Summary", summary.second}}));

    tse_GetRecordingSummary_RES sum = {};
    ASSERT_EQ(1, onvif_tse_GetRecordingSummary(&dev_, nullptr, &sum));
    // The summary counts every recording held, 2 + 18, and is not affected by the limit of 16 on
    // the search.
    EXPECT_EQ(20, sum.NumberRecordings);
}

// Covers both ways a session stops: an explicit EndSearch and a lapse. The simulator's clock is
// moved through its control channel, so the test does not have to sleep.
TEST_F(RecorderSim, ATokenAfterEndSearchOrItsKeepAliveFailsCleanly)
{
    start();
    std::string ended = find(16, 10);
    tse_EndSearch_REQ end = {};
    snprintf(end.SearchToken, sizeof(end.SearchToken), "%s", ended.c_str());
    tse_EndSearch_RES end_res = {};
    ASSERT_EQ(1, onvif_tse_EndSearch(&dev_, &end, &end_res));
    // end_res starts zeroed, so a positive value shows that a time was read from the reply.
    EXPECT_GT(end_res.Endpoint, 0);
    std::vector<std::string> found;
    onvif_SearchState state = SearchState_Unknown;
    EXPECT_EQ(0, poll(ended, &found, &state));
    EXPECT_EQ(ONVIF_ERR_HANDLE, dev_.errCode);
    EXPECT_TRUE(found.empty());

    // A session idle for longer than its keep-alive is gone; one kept busy is not.
    std::string lapsing = find(16, 10);
    std::string kept = find(16, 10);
    // Both sessions open at time 0 with a keep-alive of 10. At 6 only kept is used. At 12, lapsing
    // has been idle for 12 and is gone, while kept has been idle for 6 and still answers.
    ASSERT_TRUE(sim_.control("{\"clock_advance\": 6}"));
    tse_GetSearchState_REQ st = {};
    snprintf(st.SearchToken, sizeof(st.SearchToken), "%s", kept.c_str());
    tse_GetSearchState_RES st_res = {};
    // Asking for the state counts as use of the session, and it takes no results from it.
    ASSERT_EQ(1, onvif_tse_GetSearchState(&dev_, &st, &st_res));
    ASSERT_TRUE(sim_.control("{\"clock_advance\": 6}"));
    EXPECT_EQ(0, poll(lapsing, &found, &state));
    EXPECT_EQ(ONVIF_ERR_HANDLE, dev_.errCode);
    EXPECT_EQ(1, poll(kept, &found, &state)) << onvif_GetErrString(&dev_);
}

TEST_F(RecorderSim, EventResultsAreReadAndFreed)
{
    start();
    tse_FindEvents_REQ req = {};
    req.KeepAliveTime = 10;
    req.SearchFilter.TopicExpressionCount = 1;
    strcpy(req.SearchFilter.TopicExpression[0].Dialect, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
    // The ending //. selects the topic and everything below it, which is how
    // RecordingHistory/Recording/State comes to match.
    strcpy(req.SearchFilter.TopicExpression[0].Expression, "tns1:RecordingHistory//.");
    tse_FindEvents_RES token = {};
    ASSERT_EQ(1, onvif_tse_FindEvents(&dev_, &req, &token)) << onvif_GetErrString(&dev_);
    tse_GetEventSearchResults_REQ poll_req = {};
    // Copies the whole fixed-size field with its terminator, so the token field in the reply must
    // be at least as large as the one in the request.
    memcpy(poll_req.SearchToken, token.SearchToken, sizeof(poll_req.SearchToken));
    tse_GetEventSearchResults_RES res = {};
    ASSERT_EQ(1, onvif_tse_GetEventSearchResults(&dev_, &poll_req, &res)) << onvif_GetErrString(&dev_);
    // The first poll already completes the search, so the loop below sees all its events.
    EXPECT_EQ(SearchState_Completed, res.SearchState);
    int results = 0;
    for (_FindEventResultList* r = res.Result; r; r = r->next, results++) {
        EXPECT_STREQ("tns1:RecordingHistory/Recording/State", r->FindEventResult.Event.Topic);
        EXPECT_EQ(1u, r->FindEventResult.Event.Message.SourceFlag);
        EXPECT_EQ(1u, r->FindEventResult.Event.Message.DataFlag);
    }
    // The loop's checks pass without running when the list is empty, so the count is what proves
    // that events were read.
    EXPECT_EQ(2, results);
    onvif_free_FindEventResults(&res.Result); // ASan reports what the lists would leak
    // Freeing also clears the head pointer, so the caller is not left with a stale list.
    EXPECT_EQ(nullptr, res.Result);
    auto page = sim_.soap("/onvif/search_service", kTse, "tse", "GetEventSearchResults",
        std::string("<tse:GetEventSearchResults><tse:SearchToken>") + token.SearchToken +
            "</tse:SearchToken></tse:GetEventSearchResults>");
    EXPECT_EQ("valid", vxtest::onvif_schema_validate(page.second));
}

// The address goes out with a plain &, is read back as &amp; and is then sent again in that form.
// The second write must not escape it once more into &amp;amp;.
TEST_F(RecorderSim, ReceiverAddressWithAQuerySurvivesAReadBack)
{
    start();
    trv_CreateReceiver_REQ req = {};
    req.Configuration.Mode = ReceiverMode_AlwaysConnect;
    strcpy(req.Configuration.MediaUri, "rtsp://127.0.0.1:554/live?a=1&b=2");
    req.Configuration.StreamSetup.Stream = StreamType_RTP_Unicast;
    req.Configuration.StreamSetup.Protocol = TransportProtocol_RTSP;
    trv_CreateReceiver_RES made = {};
    ASSERT_EQ(1, onvif_trv_CreateReceiver(&dev_, &req, &made)) << onvif_GetErrString(&dev_);
    // The reader keeps the reply's entities as written.
    EXPECT_STREQ("rtsp://127.0.0.1:554/live?a=1&amp;b=2", made.Configuration.MediaUri);

    trv_GetReceiver_REQ get = {};
    memcpy(get.ReceiverToken, made.Token, sizeof(get.ReceiverToken));
    trv_GetReceiver_RES read = {};
    ASSERT_EQ(1, onvif_trv_GetReceiver(&dev_, &get, &read));
    trv_ConfigureReceiver_REQ cfg = {};
    memcpy(cfg.ReceiverToken, read.Token, sizeof(cfg.ReceiverToken));
    // The whole configuration is copied, so mode and stream set-up go back as read along with the
    // address.
    cfg.Configuration = read.Configuration;
    ASSERT_EQ(1, onvif_trv_ConfigureReceiver(&dev_, &cfg, nullptr)) << onvif_GetErrString(&dev_);

    // Looks at the raw reply, because the parsed field keeps entities and the exact text on the
    // wire is what matters here.
    auto reply = sim_.soap("/onvif/receiver_service", kTrv, "trv", "GetReceiver",
        std::string("<trv:GetReceiver><trv:ReceiverToken>") + made.Token + "</trv:ReceiverToken></trv:GetReceiver>");
    EXPECT_NE(reply.second.find("<tt:MediaUri>rtsp://127.0.0.1:554/live?a=1&amp;b=2</tt:MediaUri>"), std::string::npos)
        << reply.second;
    EXPECT_EQ("valid", vxtest::onvif_schema_validate(reply.second));
}

// The media server must be running first, since its port is known only then and goes into the
// simulator's command line.
TEST_F(RecorderSim, ReplayAddressPlays)
{
    vxtest::PeerProcess rtsp;
    ASSERT_TRUE(rtsp.start("rtsp_server.py"));
    start({"--replay-url", "rtsp://127.0.0.1:" + std::to_string(rtsp.port()) + "/h264"});
    trp_GetReplayUri_REQ req = {};
    req.StreamSetup.Stream = StreamType_RTP_Unicast;
    req.StreamSetup.Protocol = TransportProtocol_RTSP;
    // The test creates no recording, so this token has to be one of the recorder's own.
    strcpy(req.RecordingToken, "Recording_1");
    trp_GetReplayUri_RES res = {};
    ASSERT_EQ(1, onvif_trp_GetReplayUri(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
    // The player gets the address exactly as the client parsed it, so a cut or altered address
    // would show as a failed run.
    vxtest::ToolRun play = vxtest::run_program({VX_RTSP_TOOL, res.Uri, "-t", "tcp", "-s", "60", "-n", "5"});
    EXPECT_EQ(0, play.status) << play.err;
    EXPECT_NE(play.out.find("event 3"), std::string::npos) << play.out; // playing
    EXPECT_NE(play.out.find("picture 320x240"), std::string::npos) << play.out;

    // Only the token changes, so success here would mean that the simulator returns its address
    // for any recording at all.
    strcpy(req.RecordingToken, "NoSuchRecording");
    EXPECT_EQ(0, onvif_trp_GetReplayUri(&dev_, &req, &res));
}

} // namespace
