// Recording request bodies: golden texts per conditional branch, bounds of the
// largest bodies, validation against the ONVIF recording schema.
#include "onvif/services/recording/trc_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::BodyFn;
using Row = vxtest::BodyRow;


// The source's five children are written even when their fields are empty. This differs from the
// retention time, which depends on a flag.
const char kEmptySource[] = "<tt:Source><tt:SourceId></tt:SourceId><tt:Name></tt:Name><tt:Location></tt:Location>"
                            "<tt:Description></tt:Description><tt:Address></tt:Address></tt:Source>";

// A job filled to its limits, five sources with five tracks each, for the largest body.
// AutoCreateReceiver keeps the value 0 while its flag is set, so each source writes false, one
// character longer than true.
onvif_RecordingJobConfiguration full_job()
{
    onvif_RecordingJobConfiguration j = {};
    strcpy(j.RecordingToken, "Rec_1");
    strcpy(j.Mode, "Active");
    j.Priority = 2;
    j.SourceCount = 5;
    // The loops fill the arrays entirely, so the counts alone decide how many entries the writer
    // takes.
    for (auto& s : j.Source) {
        s.SourceTokenFlag = s.AutoCreateReceiverFlag = 1;
        s.SourceToken.TypeFlag = 1;
        strcpy(s.SourceToken.Type, "http://www.onvif.org/ver10/schema/Receiver");
        strcpy(s.SourceToken.Token, "Receiver_1234567890");
        s.TracksCount = 5;
        for (auto& t : s.Tracks) {
            strcpy(t.SourceTag, "V0123456789");
            strcpy(t.Destination, "VIDEO001");
        }
    }
    return j;
}

// A scope with all ten sources and all ten recordings in use. The quotes in the filter are there
// to be escaped.
onvif_SearchScope full_scope()
{
    onvif_SearchScope s = {};
    s.IncludedSourcesCount = 10;
    for (auto& src : s.IncludedSources) {
        src.TypeFlag = 1;
        strcpy(src.Type, "http://www.onvif.org/ver10/schema/Profile");
        strcpy(src.Token, "Profile_1");
    }
    s.IncludedRecordingsCount = 10;
    for (auto& r : s.IncludedRecordings)
        strcpy(r, "Recording_1");
    s.RecordingInformationFilterFlag = 1;
    strcpy(s.RecordingInformationFilter, "boolean(//Track[TrackType = \"Video\"])");
    return s;
}

// Builds the table that both the golden and the schema test run. A row has a name, the bound
// builder, the root element, the expected text and, optionally, a text that must not appear.
// Requests are changed after being bound and leave scope before the rows run, so this relies on
// bind_body holding them by value.
std::vector<Row> rows()
{
    std::vector<Row> r;
    {
        // A zeroed request shows which elements the builder writes unconditionally.
        trc_CreateRecording_REQ q = {};
        r.push_back({"CreateRecording_empty", vxtest::bind_body(build_trc_CreateRecording_xml, q), "trc:CreateRecording",
            std::string("<trc:CreateRecording><trc:RecordingConfiguration>") + kEmptySource +
                "<tt:Content></tt:Content></trc:RecordingConfiguration></trc:CreateRecording>",
            "MaximumRetentionTime"}); // left out with its flag clear
        strcpy(q.RecordingConfiguration.Source.SourceId, "Profile_1");
        // The bare & here becomes &amp;, while the address below already contains &amp; and must
        // come out unchanged. The content's angle brackets turn into &lt; and &gt;.
        strcpy(q.RecordingConfiguration.Source.Name, "Gate & yard");
        strcpy(q.RecordingConfiguration.Source.Address, "rtsp://cam/a?x=1&amp;y=2");
        strcpy(q.RecordingConfiguration.Content, "<night>");
        q.RecordingConfiguration.MaximumRetentionTimeFlag = 1;
        // Written as a duration in plain seconds, PT3600S, without conversion to hours.
        q.RecordingConfiguration.MaximumRetentionTime = 3600;
        q.RecordingConfiguration.TargetFlag = 1; // never written
        r.push_back({"CreateRecording_retention", vxtest::bind_body(build_trc_CreateRecording_xml, q), "trc:CreateRecording",
            "<trc:CreateRecording><trc:RecordingConfiguration><tt:Source><tt:SourceId>Profile_1</tt:SourceId>"
            "<tt:Name>Gate &amp; yard</tt:Name><tt:Location></tt:Location><tt:Description></tt:Description>"
            "<tt:Address>rtsp://cam/a?x=1&amp;y=2</tt:Address></tt:Source><tt:Content>&lt;night&gt;</tt:Content>"
            "<tt:MaximumRetentionTime>PT3600S</tt:MaximumRetentionTime></trc:RecordingConfiguration>"
            "</trc:CreateRecording>"});
        trc_SetRecordingConfiguration_REQ s = {};
        strcpy(s.RecordingToken, "Rec_1");
        s.RecordingConfiguration = q.RecordingConfiguration;
        // The flag is still set from the copied configuration, so a value of 0 is written as PT0S.
        // The flag and not the value decides whether the element appears.
        s.RecordingConfiguration.MaximumRetentionTime = 0;
        r.push_back({"SetRecordingConfiguration", vxtest::bind_body(build_trc_SetRecordingConfiguration_xml, s),
            "trc:SetRecordingConfiguration",
            "<trc:SetRecordingConfiguration><trc:RecordingToken>Rec_1</trc:RecordingToken>"
            "<trc:RecordingConfiguration><tt:Source><tt:SourceId>Profile_1</tt:SourceId><tt:Name>Gate &amp; yard"
            "</tt:Name><tt:Location></tt:Location><tt:Description></tt:Description><tt:Address>rtsp://cam/a?x=1&amp;"
            "y=2</tt:Address></tt:Source><tt:Content>&lt;night&gt;</tt:Content><tt:MaximumRetentionTime>PT0S"
            "</tt:MaximumRetentionTime></trc:RecordingConfiguration></trc:SetRecordingConfiguration>"});
    }
    {
        trc_DeleteRecording_REQ q = {};
        strcpy(q.RecordingToken, "Rec_1");
        // These three operations take the same request structure and differ only in the root
        // element. The pointer type accepts no builder with another request type, so an operation
        // that gets its own structure needs its own row.
        struct {
            const char* name;
            int (*fn)(char*, int, ONVIF_DEVICE*, trc_DeleteRecording_REQ*);
        } ops[] = {{"DeleteRecording", build_trc_DeleteRecording_xml},
            {"GetRecordingConfiguration", build_trc_GetRecordingConfiguration_xml},
            {"GetRecordingOptions", build_trc_GetRecordingOptions_xml}};
        for (const auto& op : ops) {
            // The name serves as row label, root element and both tags of the expected text, so it
            // must match the operation's element name exactly.
            std::string root = std::string("trc:") + op.name;
            r.push_back({op.name, vxtest::bind_body(op.fn, q), root,
                "<" + root + "><trc:RecordingToken>Rec_1</trc:RecordingToken></" + root + ">"});
        }
    }
    {
        trc_CreateTrack_REQ q = {};
        strcpy(q.RecordingToken, "Rec_1");
        // The enumerator has to come out as the schema's word, Metadata.
        q.TrackConfiguration.TrackType = TrackType_Metadata;
        strcpy(q.TrackConfiguration.Description, "events");
        r.push_back({"CreateTrack", vxtest::bind_body(build_trc_CreateTrack_xml, q), "trc:CreateTrack",
            "<trc:CreateTrack><trc:RecordingToken>Rec_1</trc:RecordingToken><trc:TrackConfiguration>"
            "<tt:TrackType>Metadata</tt:TrackType><tt:Description>events</tt:Description></trc:TrackConfiguration>"
            "</trc:CreateTrack>"});
        trc_SetTrackConfiguration_REQ s = {};
        strcpy(s.RecordingToken, "Rec_1");
        strcpy(s.TrackToken, "META001");
        // The same track configuration follows a track token here, so this row differs from
        // CreateTrack in the root and in that one extra element.
        s.TrackConfiguration = q.TrackConfiguration;
        r.push_back({"SetTrackConfiguration", vxtest::bind_body(build_trc_SetTrackConfiguration_xml, s), "trc:SetTrackConfiguration",
            "<trc:SetTrackConfiguration><trc:RecordingToken>Rec_1</trc:RecordingToken><trc:TrackToken>META001"
            "</trc:TrackToken><trc:TrackConfiguration><tt:TrackType>Metadata</tt:TrackType><tt:Description>events"
            "</tt:Description></trc:TrackConfiguration></trc:SetTrackConfiguration>"});
        trc_DeleteTrack_REQ d = {};
        strcpy(d.RecordingToken, "Rec_1");
        strcpy(d.TrackToken, "META001");
        r.push_back({"DeleteTrack", vxtest::bind_body(build_trc_DeleteTrack_xml, d), "trc:DeleteTrack",
            "<trc:DeleteTrack><trc:RecordingToken>Rec_1</trc:RecordingToken><trc:TrackToken>META001</trc:TrackToken>"
            "</trc:DeleteTrack>"});
        // Reading a track's configuration takes the same request type as deleting the track, so d
        // serves both rows.
        r.push_back({"GetTrackConfiguration", vxtest::bind_body(build_trc_GetTrackConfiguration_xml, d), "trc:GetTrackConfiguration",
            "<trc:GetTrackConfiguration><trc:RecordingToken>Rec_1</trc:RecordingToken><trc:TrackToken>META001"
            "</trc:TrackToken></trc:GetTrackConfiguration>"});
    }
    {
        trc_CreateRecordingJob_REQ q = {};
        strcpy(q.JobConfiguration.RecordingToken, "Rec_1");
        strcpy(q.JobConfiguration.Mode, "Idle");
        q.JobConfiguration.Priority = 1;
        // Filled in on purpose: the expected text has no schedule element, so the row fails if the
        // builder starts to write one.
        strcpy(q.JobConfiguration.ScheduleToken, "never written");
        r.push_back({"CreateRecordingJob_no_source", vxtest::bind_body(build_trc_CreateRecordingJob_xml, q), "trc:CreateRecordingJob",
            "<trc:CreateRecordingJob><trc:JobConfiguration><tt:RecordingToken>Rec_1</tt:RecordingToken><tt:Mode>Idle"
            "</tt:Mode><tt:Priority>1</tt:Priority></trc:JobConfiguration></trc:CreateRecordingJob>"});
        q.JobConfiguration.SourceCount = 2; // an empty source, then one with a typed token
        // Source[0] stays zeroed and still yields an empty Source element. The count decides how
        // many sources are written, and a blank one is not skipped.
        q.JobConfiguration.Source[1].SourceTokenFlag = 1;
        q.JobConfiguration.Source[1].SourceToken.TypeFlag = 1;
        strcpy(q.JobConfiguration.Source[1].SourceToken.Type, "http://www.onvif.org/ver10/schema/Profile");
        strcpy(q.JobConfiguration.Source[1].SourceToken.Token, "Profile_1");
        // Only the flag is set and the value stays 0, so the element is written with false. In the
        // blank source, where the flag is clear, it is missing altogether.
        q.JobConfiguration.Source[1].AutoCreateReceiverFlag = 1;
        q.JobConfiguration.Source[1].TracksCount = 1;
        strcpy(q.JobConfiguration.Source[1].Tracks[0].SourceTag, "V1");
        strcpy(q.JobConfiguration.Source[1].Tracks[0].Destination, "VIDEO001");
        r.push_back({"CreateRecordingJob_sources", vxtest::bind_body(build_trc_CreateRecordingJob_xml, q), "trc:CreateRecordingJob",
            "<trc:CreateRecordingJob><trc:JobConfiguration><tt:RecordingToken>Rec_1</tt:RecordingToken><tt:Mode>Idle"
            "</tt:Mode><tt:Priority>1</tt:Priority><tt:Source></tt:Source><tt:Source><tt:SourceToken Type=\"http://"
            "www.onvif.org/ver10/schema/Profile\"><tt:Token>Profile_1</tt:Token></tt:SourceToken>"
            "<tt:AutoCreateReceiver>false</tt:AutoCreateReceiver><tt:Tracks><tt:SourceTag>V1</tt:SourceTag>"
            "<tt:Destination>VIDEO001</tt:Destination></tt:Tracks></tt:Source></trc:JobConfiguration>"
            "</trc:CreateRecordingJob>"});
        trc_SetRecordingJobConfiguration_REQ s = {};
        strcpy(s.JobToken, "Job_1");
        s.JobConfiguration = full_job();
        // The expected text is put together from pieces, because it repeats 5 sources with 5
        // tracks each, 25 track elements in all. These pieces must follow the values set in
        // full_job().
        std::string full = "<tt:RecordingToken>Rec_1</tt:RecordingToken><tt:Mode>Active</tt:Mode><tt:Priority>2"
                           "</tt:Priority>";
        std::string track = "<tt:Tracks><tt:SourceTag>V0123456789</tt:SourceTag><tt:Destination>VIDEO001"
                            "</tt:Destination></tt:Tracks>";
        std::string source = "<tt:Source><tt:SourceToken Type=\"http://www.onvif.org/ver10/schema/Receiver\">"
                             "<tt:Token>Receiver_1234567890</tt:Token></tt:SourceToken><tt:AutoCreateReceiver>false"
                             "</tt:AutoCreateReceiver>";
        for (int i = 0; i < 5; i++)
            source += track;
        // The closing tag goes on only after the tracks, and the finished source is then repeated
        // as a whole.
        source += "</tt:Source>";
        for (int i = 0; i < 5; i++)
            full += source;
        r.push_back({"SetRecordingJobConfiguration_largest", vxtest::bind_body(build_trc_SetRecordingJobConfiguration_xml, s),
            "trc:SetRecordingJobConfiguration",
            "<trc:SetRecordingJobConfiguration><trc:JobToken>Job_1</trc:JobToken><trc:JobConfiguration>" + full +
                "</trc:JobConfiguration></trc:SetRecordingJobConfiguration>"});
        // Counts above the bounds write the bound's entries.
        s.JobConfiguration.SourceCount = 7;
        // The counts now claim 7 sources with 6 tracks, but the arrays still hold five of each.
        // The expected text is the same as in the row before, so the writer has to limit both
        // counts itself or it would read past the arrays.
        for (auto& src : s.JobConfiguration.Source)
            src.TracksCount = 6;
        r.push_back({"SetRecordingJobConfiguration_over_bounds", vxtest::bind_body(build_trc_SetRecordingJobConfiguration_xml, s),
            "trc:SetRecordingJobConfiguration",
            "<trc:SetRecordingJobConfiguration><trc:JobToken>Job_1</trc:JobToken><trc:JobConfiguration>" + full +
                "</trc:JobConfiguration></trc:SetRecordingJobConfiguration>"});
    }
    {
        trc_DeleteRecordingJob_REQ q = {};
        strcpy(q.JobToken, "Job_1");
        // The same arrangement as for the recording operations, this time with a job token as the
        // only content.
        struct {
            const char* name;
            int (*fn)(char*, int, ONVIF_DEVICE*, trc_DeleteRecordingJob_REQ*);
        } ops[] = {{"DeleteRecordingJob", build_trc_DeleteRecordingJob_xml},
            {"GetRecordingJobConfiguration", build_trc_GetRecordingJobConfiguration_xml},
            {"GetRecordingJobState", build_trc_GetRecordingJobState_xml}};
        for (const auto& op : ops) {
            std::string root = std::string("trc:") + op.name;
            r.push_back({op.name, vxtest::bind_body(op.fn, q), root, "<" + root + "><trc:JobToken>Job_1</trc:JobToken></" + root + ">"});
        }
        // The mode is written in the trc namespace here, whereas inside a job configuration it
        // belongs to tt.
        trc_SetRecordingJobMode_REQ m = {};
        strcpy(m.JobToken, "Job_1");
        strcpy(m.Mode, "Idle");
        r.push_back({"SetRecordingJobMode", vxtest::bind_body(build_trc_SetRecordingJobMode_xml, m), "trc:SetRecordingJobMode",
            "<trc:SetRecordingJobMode><trc:JobToken>Job_1</trc:JobToken><trc:Mode>Idle</trc:Mode>"
            "</trc:SetRecordingJobMode>"});
    }
    {
        trc_ExportRecordedData_REQ q = {};
        strcpy(q.FileFormat, "MP4");
        strcpy(q.StorageDestination.StorageToken, "SD_1");
        // A negative count must act like zero and leave the scope element empty. The times of 0
        // and the empty relative path are left out of this body as well.
        q.SearchScope.IncludedSourcesCount = -1;
        r.push_back({"ExportRecordedData_bare", vxtest::bind_body(build_trc_ExportRecordedData_xml, q), "trc:ExportRecordedData",
            "<trc:ExportRecordedData><trc:SearchScope></trc:SearchScope><trc:FileFormat>MP4</trc:FileFormat>"
            "<trc:StorageDestination><tt:StorageToken>SD_1</tt:StorageToken></trc:StorageDestination>"
            "</trc:ExportRecordedData>"});
        q.StartPoint = 86400;
        // Times are seconds since 1970 in UTC. 86400 is exactly one day, giving
        // 1970-01-02T00:00:00Z, and 3661 more is 1 hour, 1 minute and 1 second, giving 01:01:01Z.
        q.EndPoint = 86400 + 3661;
        // The space needs no escaping in element text and must stay as it is.
        strcpy(q.StorageDestination.RelativePath, "exports/day 2");
        q.SearchScope.IncludedRecordingsCount = 1;
        strcpy(q.SearchScope.IncludedRecordings[0], "Rec_1");
        r.push_back({"ExportRecordedData_times", vxtest::bind_body(build_trc_ExportRecordedData_xml, q), "trc:ExportRecordedData",
            "<trc:ExportRecordedData><trc:StartPoint>1970-01-02T00:00:00Z</trc:StartPoint><trc:EndPoint>"
            "1970-01-02T01:01:01Z</trc:EndPoint><trc:SearchScope><tt:IncludedRecordings>Rec_1</tt:IncludedRecordings>"
            "</trc:SearchScope><trc:FileFormat>MP4</trc:FileFormat><trc:StorageDestination><tt:StorageToken>SD_1"
            "</tt:StorageToken><tt:RelativePath>exports/day 2</tt:RelativePath></trc:StorageDestination>"
            "</trc:ExportRecordedData>"});
        // Replaces the whole scope, including the single recording of the row before, while times,
        // format and destination carry over.
        q.SearchScope = full_scope();
        std::string scope;
        for (int i = 0; i < 10; i++)
            scope += "<tt:IncludedSources Type=\"http://www.onvif.org/ver10/schema/Profile\"><tt:Token>Profile_1"
                     "</tt:Token></tt:IncludedSources>";
        for (int i = 0; i < 10; i++)
            scope += "<tt:IncludedRecordings>Recording_1</tt:IncludedRecordings>";
        // The filter's double quotes are expected as &quot; even though this is element text and
        // not an attribute.
        scope += "<tt:RecordingInformationFilter>boolean(//Track[TrackType = &quot;Video&quot;])"
                 "</tt:RecordingInformationFilter>";
        q.SearchScope.IncludedRecordingsCount = 12; // the first 10 written
        r.push_back({"ExportRecordedData_full_scope", vxtest::bind_body(build_trc_ExportRecordedData_xml, q), "trc:ExportRecordedData",
            "<trc:ExportRecordedData><trc:StartPoint>1970-01-02T00:00:00Z</trc:StartPoint><trc:EndPoint>"
            "1970-01-02T01:01:01Z</trc:EndPoint><trc:SearchScope>" + scope + "</trc:SearchScope><trc:FileFormat>MP4"
            "</trc:FileFormat><trc:StorageDestination><tt:StorageToken>SD_1</tt:StorageToken><tt:RelativePath>"
            "exports/day 2</tt:RelativePath></trc:StorageDestination></trc:ExportRecordedData>"});
        trc_StopExportRecordedData_REQ s = {};
        strcpy(s.OperationToken, "Op_1");
        r.push_back({"StopExportRecordedData", vxtest::bind_body(build_trc_StopExportRecordedData_xml, s),
            "trc:StopExportRecordedData",
            "<trc:StopExportRecordedData><trc:OperationToken>Op_1</trc:OperationToken></trc:StopExportRecordedData>"});
        // Asking for the state of an export takes the same request as stopping it, so only the
        // root element differs.
        r.push_back({"GetExportRecordedDataState", vxtest::bind_body(build_trc_GetExportRecordedDataState_xml, s),
            "trc:GetExportRecordedDataState",
            "<trc:GetExportRecordedDataState><trc:OperationToken>Op_1</trc:OperationToken>"
            "</trc:GetExportRecordedDataState>"});
    }
    return r;
}

// Compares each body with its expected text and needs nothing installed, so it runs even where the
// schema test is skipped.
TEST(TrcBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows(), 16384);
}

// Kept apart from the golden test so that a missing schema kit skips only this one. The rows are
// built anew, so the two tests share no state.
TEST(TrcBuild, BodiesValidateAgainstSchema)
{
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    vxtest::expect_schema_rows(rows(), 16384);
}

// Calls the writers of single elements directly. They return only their own fragment, so a failure
// here points at the element and not at the operation body around it.
TEST(TrcBuild, ElementWritersMatchTheOperationBodies)
{
    onvif_RecordingJobTrack track = {};
    strcpy(track.SourceTag, "a<b");
    strcpy(track.Destination, "VIDEO001");
    // build_body provides the buffer and its size to the lambda and hands back the text as a
    // string.
    EXPECT_EQ(vxtest::build_body([&](char* b, int n) { return build_RecordingJobTrack_xml(b, n, &track); }),
        "<tt:Tracks><tt:SourceTag>a&lt;b</tt:SourceTag><tt:Destination>VIDEO001</tt:Destination></tt:Tracks>");
    onvif_MetadataFilter filter = {};
    strcpy(filter.MetadataStreamFilter, "//tt:Object");
    EXPECT_EQ(vxtest::build_body([&](char* b, int n) { return build_MetadataFilter_xml(b, n, &filter); }),
        "<tt:MetadataStreamFilter>//tt:Object</tt:MetadataStreamFilter>");
    onvif_PTZPositionFilter ptz = {};
    // Only the pan and tilt part of the minimum is marked present; the maximum stays zeroed.
    ptz.MinPosition.PanTiltFlag = 1;
    ptz.MinPosition.PanTilt.x = -1;
    ptz.EnterOrExit = 1;
    std::string body = vxtest::build_body([&](char* b, int n) { return build_PTZPositionFilter_xml(b, n, &ptz); });
    // rfind with a start of 0 can match only at the beginning, so this tests for a prefix. The
    // value -1 is expected with six decimals.
    EXPECT_EQ(body.rfind("<tt:MinPosition><tt:PanTilt x=\"-1.000000\"", 0), 0u) << body;
    // The maximum element is closed although nothing in it was set, so it is written regardless of
    // its flags, with EnterOrExit directly behind it.
    EXPECT_NE(body.find("</tt:MaxPosition><tt:EnterOrExit>true</tt:EnterOrExit>"), std::string::npos) << body;
    onvif_SearchScope empty = {};
    // The writer yields only the children of the scope. The enclosing element comes from the
    // operation, which is why the bare export row shows an empty SearchScope pair.
    EXPECT_EQ(vxtest::build_body([&](char* b, int n) { return build_SearchScope_xml(b, n, &empty); }), "");
}

// A null request gives -1 and not 0, which keeps it apart from a valid body that happens to be
// empty, such as that of a blank scope.
TEST(TrcBuild, MissingRequestIsRefused)
{
    // The starting text shows at the end whether a builder wrote anything, even a first tag,
    // before it refused.
    char buf[128] = "untouched";
    EXPECT_EQ(-1, build_trc_CreateRecording_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_trc_SetRecordingJobMode_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_trc_ExportRecordedData_xml(buf, sizeof(buf), nullptr, nullptr));
    // Element writers take no device argument, so the null here is the configuration itself.
    EXPECT_EQ(-1, build_RecordingConfiguration_xml(buf, sizeof(buf), nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
