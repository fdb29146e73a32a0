// Recording reply parsers over replies written from the ONVIF recording schema:
// the bounds of fixed arrays, duration bits and list walks.
#include "onvif/services/recording/trc_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// The leading space separates the declarations from the element name in front, so a start tag is
// written as "<trc:Name" NS ">". Being a macro, it joins the neighbouring literals at compile
// time, before the first std::string is added with +.
#define NS " xmlns:trc=\"http://www.onvif.org/ver10/recording/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

// Writes a run of equal elements longer than the array that will receive it. A count of zero gives
// an empty string.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// One reply mixes values that fit, values that are too long, a malformed duration and optional
// parts left out. The parser must still return 1, because an overfull or malformed optional field
// costs only that field and not the whole reply.
TEST(TrcParse, RecordingsWithTheirTracksAndTargets)
{
    // The oversized parts are a Name of 150 characters and six Track elements under Encryption.
    // SegmentDuration holds "soon", which is no duration. The second track has no Configuration
    // and the second recording has only a token, so both list walks must cope with sparse entries.
    ParsedXml doc("<trc:GetRecordingsResponse" NS "><trc:RecordingItem><tt:RecordingToken>Rec_1</tt:RecordingToken>"
                  "<tt:Configuration><tt:Source><tt:SourceId>P1</tt:SourceId><tt:Name>" + std::string(150, 'n') +
                  "</tt:Name></tt:Source><tt:Content>day</tt:Content><tt:MaximumRetentionTime>P1D"
                  "</tt:MaximumRetentionTime><tt:Target><tt:Storage>SD</tt:Storage><tt:Format>MP4</tt:Format>"
                  "<tt:SpanDuration>PT1H</tt:SpanDuration><tt:SegmentDuration>soon</tt:SegmentDuration>"
                  "<tt:Encryption Mode=\"cenc\"><tt:KID>k1</tt:KID><tt:Key>secret</tt:Key>" +
                  repeat("<tt:Track>VIDEO001</tt:Track>", 6) + "</tt:Encryption></tt:Target></tt:Configuration>"
                  "<tt:Tracks><tt:Track><tt:TrackToken>VIDEO001</tt:TrackToken><tt:Configuration><tt:TrackType>Video"
                  "</tt:TrackType><tt:Description>v</tt:Description></tt:Configuration></tt:Track><tt:Track>"
                  "<tt:TrackToken>AUDIO001</tt:TrackToken></tt:Track></tt:Tracks></trc:RecordingItem>"
                  "<trc:RecordingItem><tt:RecordingToken>Rec_2</tt:RecordingToken></trc:RecordingItem>"
                  "</trc:GetRecordingsResponse>");
    // The zeroed result matters: the flags and list heads checked below must come from the parser
    // and not from leftover stack contents.
    trc_GetRecordings_RES res = {};
    ASSERT_EQ(1, parse_trc_GetRecordings(doc.root(), &res));
    ASSERT_NE(nullptr, res.Recordings);
    const onvif_Recording& r = res.Recordings->Recording;
    EXPECT_STREQ("Rec_1", r.RecordingToken);
    // The 150 characters are cut to 99, and the result is still terminated, or strlen would run
    // on.
    EXPECT_EQ(99u, strlen(r.Configuration.Source.Name));
    EXPECT_EQ(1u, r.Configuration.MaximumRetentionTimeFlag);
    // Durations are stored in seconds: P1D is 24 * 3600 = 86400, and PT1H below is 3600. The flag
    // beside each value says whether the value may be used.
    EXPECT_EQ(86400, r.Configuration.MaximumRetentionTime);
    EXPECT_EQ(1u, r.Configuration.TargetFlag);
    EXPECT_EQ(1u, r.Configuration.Target.SpanDurationFlag);
    EXPECT_EQ(3600, r.Configuration.Target.SpanDuration);
    EXPECT_EQ(0u, r.Configuration.Target.SegmentDurationFlag); // malformed clears its bit
    ASSERT_EQ(1u, r.Configuration.Target.EncryptionCount);
    // Four of the six tracks are kept and the last two are dropped without an error, so the count
    // never exceeds what was stored.
    EXPECT_EQ(4u, r.Configuration.Target.Encryption[0].TrackCount);
    EXPECT_EQ(1u, r.Configuration.Target.Encryption[0].KeyFlag);
    EXPECT_STREQ("cenc", r.Configuration.Target.Encryption[0].Mode);
    // Tracks, like Recordings, is a linked list rather than a fixed array. The pointers are
    // asserted before use so that a short list fails the test instead of crashing it.
    ASSERT_NE(nullptr, r.Tracks);
    EXPECT_EQ(TrackType_Video, r.Tracks->Track.Configuration.TrackType);
    ASSERT_NE(nullptr, r.Tracks->next);
    EXPECT_STREQ("AUDIO001", r.Tracks->next->Track.TrackToken);
    ASSERT_NE(nullptr, res.Recordings->next);
    EXPECT_STREQ("Rec_2", res.Recordings->next->Recording.RecordingToken);
    // The caller owns the parsed list and frees it through the address of its head. The reference
    // r points into the first node, so nothing may read it after this call.
    onvif_free_Recordings(&res.Recordings);
}

TEST(TrcParse, JobsKeepTheirBoundsAndAnEmptyTrackEndsTheRun)
{
    // Each source carries six Tracks elements, one more than is kept. AutoCreateReceiver is in
    // capitals, so the check for 1 below also shows that TRUE is accepted as well as the
    // lower-case form.
    std::string source = "<tt:Source><tt:SourceToken Type=\"http://www.onvif.org/ver10/schema/Receiver\"><tt:Token>R1"
                         "</tt:Token></tt:SourceToken><tt:AutoCreateReceiver>TRUE</tt:AutoCreateReceiver>" +
                         repeat("<tt:Tracks><tt:SourceTag>t</tt:SourceTag><tt:Destination>VIDEO001</tt:Destination>"
                                "</tt:Tracks>", 6) + "</tt:Source>";
    // The priority "3x" has a digit followed by junk, and the seven copies of the source are two
    // more than the job keeps.
    std::string job = "<tt:JobConfiguration ScheduleToken=\"S1\"><tt:RecordingToken>Rec_1</tt:RecordingToken>"
                      "<tt:Mode>Active</tt:Mode><tt:Priority>3x</tt:Priority>" + repeat(source, 7) +
                      "</tt:JobConfiguration>";
    ParsedXml doc("<trc:GetRecordingJobsResponse" NS "><trc:JobItem><tt:JobToken>Job_1</tt:JobToken>" + job +
                  "</trc:JobItem><trc:JobItem><tt:JobToken>Job_2</tt:JobToken></trc:JobItem>"
                  "</trc:GetRecordingJobsResponse>");
    trc_GetRecordingJobs_RES res = {};
    ASSERT_EQ(1, parse_trc_GetRecordingJobs(doc.root(), &res));
    ASSERT_NE(nullptr, res.RecordingJobs);
    const onvif_RecordingJobConfiguration& c = res.RecordingJobs->RecordingJob.JobConfiguration;
    // Seven sources were sent and five are kept. Both limits apply at once: five sources, each
    // with five of its six tracks.
    EXPECT_EQ(5u, c.SourceCount);
    // The leading number is read and the trailing "x" is ignored, so "3x" gives 3.
    EXPECT_EQ(3, c.Priority);
    EXPECT_STREQ("S1", c.ScheduleToken);
    // Index 4 is the last source kept, so this shows that the track limit is applied afresh to
    // each source and not only to the first.
    EXPECT_EQ(5u, c.Source[4].TracksCount);
    EXPECT_EQ(1u, c.Source[0].SourceTokenFlag);
    EXPECT_EQ(1u, c.Source[0].SourceToken.TypeFlag);
    EXPECT_EQ(1u, c.Source[0].AutoCreateReceiverFlag);
    EXPECT_EQ(1, c.Source[0].AutoCreateReceiver);
    ASSERT_NE(nullptr, res.RecordingJobs->next);
    EXPECT_STREQ("Job_2", res.RecordingJobs->next->RecordingJob.JobToken);
    // The walk over JobItem elements must end with a null link, or the free below would follow a
    // stray pointer.
    EXPECT_EQ(nullptr, res.RecordingJobs->next->next);
    onvif_free_RecordingJobs(&res.RecordingJobs);

    // This reply carries the job configuration in the trc namespace, so the opening and closing
    // tags are renamed while the children keep tt. The name replaced has 19 characters and the new
    // one 20, so the closing tag moves by one. Its position must be searched after the first
    // replacement, which C++17 guarantees by evaluating the inner call before the arguments of the
    // outer one. The string job is changed in place, so the earlier document has to be built
    // first.
    ParsedXml created("<trc:CreateRecordingJobResponse" NS "><trc:JobToken>Job_9</trc:JobToken>" +
                      job.replace(job.find("tt:JobConfiguration"), 19, "trc:JobConfiguration")
                          .replace(job.rfind("tt:JobConfiguration"), 19, "trc:JobConfiguration") +
                      "</trc:CreateRecordingJobResponse>");
    trc_CreateRecordingJob_RES made = {};
    ASSERT_EQ(1, parse_trc_CreateRecordingJob(created.root(), &made));
    EXPECT_STREQ("Job_9", made.JobToken);
    EXPECT_STREQ("Rec_1", made.JobConfiguration.RecordingToken);
}

TEST(TrcParse, JobStateOptionsAndExportProgress)
{
    // Seven Track elements sit inside one Tracks wrapper. State appears at three levels, for the
    // job, the source and the track, so each has to be read from its own parent.
    ParsedXml state("<trc:GetRecordingJobStateResponse" NS "><trc:State><tt:RecordingToken>Rec_1</tt:RecordingToken>"
                    "<tt:State>Active</tt:State><tt:Sources><tt:SourceToken><tt:Token>P1</tt:Token></tt:SourceToken>"
                    "<tt:State>Active</tt:State><tt:Tracks>" +
                    repeat("<tt:Track><tt:SourceTag>v</tt:SourceTag><tt:Destination>VIDEO001</tt:Destination>"
                           "<tt:State>Active</tt:State></tt:Track>", 7) +
                    "</tt:Tracks></tt:Sources></trc:State></trc:GetRecordingJobStateResponse>");
    trc_GetRecordingJobState_RES st = {};
    ASSERT_EQ(1, parse_trc_GetRecordingJobState(state.root(), &st));
    EXPECT_STREQ("Active", st.State);
    // Asserted rather than expected, because the next lines read the first source. Its seven
    // tracks are cut to five.
    ASSERT_EQ(1u, st.sizeSources);
    EXPECT_EQ(5u, st.Sources[0].sizeTrack);
    EXPECT_STREQ("P1", st.Sources[0].SourceToken.Token);

    // Here the values are attributes, not child elements. Track leaves out SpareVideo, so its flag
    // must stay 0 while SpareTotal is marked present. A reader can then tell an absent count from
    // a count of zero.
    ParsedXml options("<trc:GetRecordingOptionsResponse" NS "><trc:Options><trc:Job Spare=\"3\" CompatibleSources="
                      "\"P1 P2\"/><trc:Track SpareTotal=\"4\" SpareAudio=\"1\"/></trc:Options>"
                      "</trc:GetRecordingOptionsResponse>");
    trc_GetRecordingOptions_RES opt = {};
    ASSERT_EQ(1, parse_trc_GetRecordingOptions(options.root(), &opt));
    EXPECT_EQ(1u, opt.Job.SpareFlag);
    EXPECT_EQ(3, opt.Job.Spare);
    EXPECT_STREQ("P1 P2", opt.Job.CompatibleSources);
    EXPECT_EQ(1u, opt.Track.SpareTotalFlag);
    EXPECT_EQ(0u, opt.Track.SpareVideoFlag);

    // The names run from f0.mp4 to f119.mp4, twenty more than the reply structure holds. The
    // number in each name shows which ones were kept.
    std::string names;
    for (int i = 0; i < 120; i++)
        names += "<trc:FileNames>f" + std::to_string(i) + ".mp4</trc:FileNames>";
    ParsedXml exported("<trc:ExportRecordedDataResponse" NS "><trc:OperationToken>Op_1</trc:OperationToken>" + names +
                       "</trc:ExportRecordedDataResponse>");
    // Static storage keeps this large structure off the stack. It is parsed into twice, so it is
    // cleared before each use; otherwise the hundred names of the first reply would still be there
    // during the second check.
    static trc_ExportRecordedData_RES ex;
    memset(&ex, 0, sizeof(ex));
    ASSERT_EQ(1, parse_trc_ExportRecordedData(exported.root(), &ex));
    EXPECT_EQ(100u, ex.sizeFileNames);
    // The last slot holds the hundredth name, f99.mp4, so the first names are kept in order and
    // the surplus is cut from the end.
    EXPECT_STREQ("f99.mp4", ex.FileNames[99]);
    // The middle name is empty, so only "a" is counted and "c" is never reached.
    ParsedXml stop_empty("<trc:ExportRecordedDataResponse" NS "><trc:FileNames>a</trc:FileNames><trc:FileNames/>"
                         "<trc:FileNames>c</trc:FileNames></trc:ExportRecordedDataResponse>");
    memset(&ex, 0, sizeof(ex));
    parse_trc_ExportRecordedData(stop_empty.root(), &ex);
    EXPECT_EQ(1u, ex.sizeFileNames); // a name without text ends the list

    // Progress occurs twice, as 0.5 for the whole export and as 1 for the single file. The outer
    // one is in trc and the inner one in tt.
    ParsedXml progress("<trc:GetExportRecordedDataStateResponse" NS "><trc:Progress>0.5</trc:Progress>"
                       "<trc:FileProgressStatus><tt:FileProgress><tt:FileName>a.mp4</tt:FileName><tt:Progress>1"
                       "</tt:Progress></tt:FileProgress></trc:FileProgressStatus>"
                       "</trc:GetExportRecordedDataStateResponse>");
    static trc_GetExportRecordedDataState_RES pr;
    memset(&pr, 0, sizeof(pr));
    ASSERT_EQ(1, parse_trc_GetExportRecordedDataState(progress.root(), &pr));
    EXPECT_FLOAT_EQ(0.5f, pr.Progress);
    ASSERT_EQ(1u, pr.FileProgressStatus.sizeFileProgress);
    EXPECT_STREQ("a.mp4", pr.FileProgressStatus.FileProgress[0].FileName);
}

TEST(TrcParse, TokensAndCapabilities)
{
    ParsedXml created("<trc:CreateRecordingResponse" NS "><trc:RecordingToken>Rec_7</trc:RecordingToken>"
                      "</trc:CreateRecordingResponse>");
    trc_CreateRecording_RES rec = {};
    EXPECT_EQ(1, parse_trc_CreateRecording(created.root(), &rec));
    EXPECT_STREQ("Rec_7", rec.RecordingToken);
    ParsedXml track("<trc:CreateTrackResponse" NS "><trc:TrackToken>META002</trc:TrackToken></trc:CreateTrackResponse>");
    trc_CreateTrack_RES tr = {};
    EXPECT_EQ(1, parse_trc_CreateTrack(track.root(), &tr));
    EXPECT_STREQ("META002", tr.TrackToken);

    // A reply without a Capabilities element must return 0. The same structure is then reused for
    // the filled reply.
    ParsedXml none("<trc:GetServiceCapabilitiesResponse" NS "/>");
    trc_GetServiceCapabilities_RES caps = {};
    EXPECT_EQ(0, parse_trc_GetServiceCapabilities(none.root(), &caps));
    ParsedXml some("<trc:GetServiceCapabilitiesResponse" NS "><trc:Capabilities DynamicRecordings=\"true\" "
                   "MaxRecordings=\"32\"/></trc:GetServiceCapabilitiesResponse>");
    EXPECT_EQ(1, parse_trc_GetServiceCapabilities(some.root(), &caps));
    // The support field is set by the parser and has no attribute of that name in the reply. It
    // tells a service that answered with capabilities from a structure that was never filled.
    EXPECT_EQ(1u, caps.support);
    EXPECT_EQ(32, caps.MaxRecordings);
}

} // namespace
