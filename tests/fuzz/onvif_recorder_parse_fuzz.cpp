// Fuzz target: the recording, search, replay, receiver, device IO and
// provisioning reply parsers over a parsed tree; every list and heap copy they
// build is released again.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/services/deviceio/tmd_parse.h"
#include "onvif/services/provisioning/tpv_parse.h"
#include "onvif/services/receiver/trv_parse.h"
#include "onvif/services/recording/trc_parse.h"
#include "onvif/services/replay/trp_parse.h"
#include "onvif/services/search/tse_parse.h"
#include "tests/fuzz/xml_pool_trim.h"
#include "tests/fuzz/xml_tree_input.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Sends one XML tree through the reply parsers for recordings, searches, replay, receivers, device
// IO and provisioning. The three groups run one after another on the same root and share no
// results. Lists and heap copies are released right after the parse that made them, so a leak
// report points to a single parser and its free call. Results in static storage are cleared before
// use instead, because they survive from one input to the next.
void recording(XMLN* root)
{
    trc_GetRecordings_RES recs = {};
    parse_trc_GetRecordings(root, &recs);
    onvif_free_Recordings(&recs.Recordings);
    trc_GetRecordingJobs_RES jobs = {};
    parse_trc_GetRecordingJobs(root, &jobs);
    onvif_free_RecordingJobs(&jobs.RecordingJobs);
    // The five static results from here on are single records with no free call after them;
    // clearing them before each parse is what separates one input from the next.
    static trc_GetRecordingConfiguration_RES cfg;
    parse_trc_GetRecordingConfiguration(root, vxfuzz::cleared(&cfg));
    static trc_CreateRecordingJob_RES job;
    parse_trc_CreateRecordingJob(root, vxfuzz::cleared(&job));
    static trc_GetRecordingJobState_RES state;
    parse_trc_GetRecordingJobState(root, vxfuzz::cleared(&state));
    static trc_ExportRecordedData_RES exported;
    parse_trc_ExportRecordedData(root, vxfuzz::cleared(&exported));
    static trc_GetExportRecordedDataState_RES progress;
    parse_trc_GetExportRecordedDataState(root, vxfuzz::cleared(&progress));
    // Back to a local, zeroed by its initialiser, so it needs no cleared() call.
    trc_GetRecordingOptions_RES options = {};
    parse_trc_GetRecordingOptions(root, &options);
}

void search(XMLN* root)
{
    tse_GetRecordingSearchResults_RES recs = {};
    parse_tse_GetRecordingSearchResults(root, &recs);
    onvif_free_RecordingInformations(&recs.RecordingInformation);
    // The search replies for events, metadata and PTZ positions all name their list Result, but
    // each has its own element type and so its own free function; they are not interchangeable.
    tse_GetEventSearchResults_RES events = {};
    parse_tse_GetEventSearchResults(root, &events);
    onvif_free_FindEventResults(&events.Result);
    tse_GetMetadataSearchResults_RES meta = {};
    parse_tse_GetMetadataSearchResults(root, &meta);
    onvif_free_FindMetadataResults(&meta.Result);
    tse_GetPTZPositionSearchResults_RES ptz = {};
    parse_tse_GetPTZPositionSearchResults(root, &ptz);
    onvif_free_FindPTZPositionResults(&ptz.Result);
    // Static like the recording results above, so the parser must get it through cleared().
    static tse_GetMediaAttributes_RES attrs;
    parse_tse_GetMediaAttributes(root, vxfuzz::cleared(&attrs));
    static tse_GetRecordingInformation_RES info;
    parse_tse_GetRecordingInformation(root, vxfuzz::cleared(&info));
    tse_GetRecordingSummary_RES summary = {};
    parse_tse_GetRecordingSummary(root, &summary);
}

void others(XMLN* root)
{
    trp_GetReplayUri_RES uri = {};
    parse_trp_GetReplayUri(root, &uri);
    trp_GetReplayConfiguration_RES replay = {};
    parse_trp_GetReplayConfiguration(root, &replay);
    trv_GetReceivers_RES receivers = {};
    parse_trv_GetReceivers(root, &receivers);
    onvif_free_Receivers(&receivers.Receivers);
    trv_GetReceiverState_RES rstate = {};
    parse_trv_GetReceiverState(root, &rstate);
    tmd_GetRelayOutputOptions_RES relay = {};
    parse_tmd_GetRelayOutputOptions(root, &relay);
    onvif_free_RelayOutputOptions(&relay.RelayOutputOptions);
    tmd_GetDigitalInputs_RES inputs = {};
    parse_tmd_GetDigitalInputs(root, &inputs);
    onvif_free_DigitalInputs(&inputs.DigitalInputs);
    // Unlike the relay output options above, this options reply has no list to release.
    tmd_GetSerialPortConfigurationOptions_RES serial = {};
    parse_tmd_GetSerialPortConfigurationOptions(root, &serial);
    // What is released here is the SerialData member itself, not a list head; the zeroed start
    // keeps that call valid when the tree holds no serial data.
    tmd_SendReceiveSerialCommand_RES data = {};
    parse_tmd_SendReceiveSerialCommand(root, &data);
    onvif_free_SerialData(&data.SerialData);
    tpv_GetServiceCapabilities_RES caps = {};
    parse_tpv_GetServiceCapabilities(root, &caps);
    tpv_GetUsage_RES usage = {};
    parse_tpv_GetUsage(root, &usage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Constructed first and so destroyed last: the pool is trimmed only after the three groups
    // have finished with the tree.
    const vxfuzz::TrimXmlPoolOnReturn trim;
    vxfuzz::with_tree(data, size, [](XMLN* root) {
        recording(root);
        search(root);
        others(root);
    });
    return 0;
}
