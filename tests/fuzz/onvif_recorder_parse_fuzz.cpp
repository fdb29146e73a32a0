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

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void recording(XMLN* root)
{
    trc_GetRecordings_RES recs = {};
    parse_trc_GetRecordings(root, &recs);
    onvif_free_Recordings(&recs.Recordings);
    trc_GetRecordingJobs_RES jobs = {};
    parse_trc_GetRecordingJobs(root, &jobs);
    onvif_free_RecordingJobs(&jobs.RecordingJobs);
    static trc_GetRecordingConfiguration_RES cfg;
    memset(&cfg, 0, sizeof(cfg));
    parse_trc_GetRecordingConfiguration(root, &cfg);
    static trc_CreateRecordingJob_RES job;
    memset(&job, 0, sizeof(job));
    parse_trc_CreateRecordingJob(root, &job);
    static trc_GetRecordingJobState_RES state;
    memset(&state, 0, sizeof(state));
    parse_trc_GetRecordingJobState(root, &state);
    static trc_ExportRecordedData_RES exported;
    memset(&exported, 0, sizeof(exported));
    parse_trc_ExportRecordedData(root, &exported);
    static trc_GetExportRecordedDataState_RES progress;
    memset(&progress, 0, sizeof(progress));
    parse_trc_GetExportRecordedDataState(root, &progress);
    trc_GetRecordingOptions_RES options = {};
    parse_trc_GetRecordingOptions(root, &options);
}

void search(XMLN* root)
{
    tse_GetRecordingSearchResults_RES recs = {};
    parse_tse_GetRecordingSearchResults(root, &recs);
    onvif_free_RecordingInformations(&recs.RecordingInformation);
    tse_GetEventSearchResults_RES events = {};
    parse_tse_GetEventSearchResults(root, &events);
    onvif_free_FindEventResults(&events.Result);
    tse_GetMetadataSearchResults_RES meta = {};
    parse_tse_GetMetadataSearchResults(root, &meta);
    onvif_free_FindMetadataResults(&meta.Result);
    tse_GetPTZPositionSearchResults_RES ptz = {};
    parse_tse_GetPTZPositionSearchResults(root, &ptz);
    onvif_free_FindPTZPositionResults(&ptz.Result);
    static tse_GetMediaAttributes_RES attrs;
    memset(&attrs, 0, sizeof(attrs));
    parse_tse_GetMediaAttributes(root, &attrs);
    static tse_GetRecordingInformation_RES info;
    memset(&info, 0, sizeof(info));
    parse_tse_GetRecordingInformation(root, &info);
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
    tmd_GetSerialPortConfigurationOptions_RES serial = {};
    parse_tmd_GetSerialPortConfigurationOptions(root, &serial);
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
    const vxfuzz::TrimXmlPoolOnReturn trim;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    XMLN* root = xxx_hxml_parse(text.data(), int(size));
    if (root == nullptr)
        return 0;
    recording(root);
    search(root);
    others(root);
    xml_node_del(root);
    return 0;
}
