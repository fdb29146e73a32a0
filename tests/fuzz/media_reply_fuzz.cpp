// Fuzz target: the media and media 2.0 reply parsers over a parsed tree; the
// capped counts must stay within their arrays and every list is released.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/services/media2/tr2_parse.h"
#include "onvif/services/media/trt_parse.h"
#include "tests/fuzz/xml_pool_trim.h"
#include "tests/fuzz/xml_tree_input.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Aborting ends the process at once, so the fuzzer records the input that broke the rule.
void check(bool ok)
{
    if (!ok)
        abort();
}

// Runs each parser on the same tree, whatever reply the tree resembles, so parsers also meet
// elements meant for others. The static results outlive the call and still hold the previous
// input's values, which is why they pass through cleared() before each parse.
void media(XMLN* root)
{
    static trt_GetProfiles_RES profiles;
    parse_trt_GetProfiles(root, vxfuzz::cleared(&profiles));
    // The list has to be released before the next input reuses this static result, or its nodes
    // would be lost and reported as a leak.
    onvif_free_profiles(&profiles.Profiles);

    static trt_GetProfile_RES profile;
    parse_trt_GetProfile(root, vxfuzz::cleared(&profile));
    onvif_free_profile(&profile.Profile);

    static trt_GetStreamUri_RES uri;
    parse_trt_GetStreamUri(root, vxfuzz::cleared(&uri));
    // strnlen returns the full array size when it finds no terminator, so the strict comparison
    // proves that the text ends inside its array.
    check(strnlen(uri.MediaUri.Uri, sizeof(uri.MediaUri.Uri)) < sizeof(uri.MediaUri.Uri));

    static trt_GetVideoEncoderConfigurationOptions_RES veo;
    // No count is compared here; the parse only has to finish without a memory error.
    parse_trt_GetVideoEncoderConfigurationOptions(root, vxfuzz::cleared(&veo));

    static trt_GetVideoSourceConfigurationOptions_RES vso;
    parse_trt_GetVideoSourceConfigurationOptions(root, vxfuzz::cleared(&vso));
    // The count says how many array entries a caller may read, so a reply listing more tokens than
    // the limit must stop at 10 rather than count on.
    check(vso.Options.sizeVideoSourceTokensAvailable <= 10);
    check(vso.Options.Extension.Rotate.DegreeList.sizeItems <= 10);

    static trt_GetAudioEncoderConfigurationOptions_RES aeo;
    parse_trt_GetAudioEncoderConfigurationOptions(root, vxfuzz::cleared(&aeo));
    check(aeo.Options.sizeOptions <= 3);

    static trt_GetOSDOptions_RES osdo;
    parse_trt_GetOSDOptions(root, vxfuzz::cleared(&osdo));
    check(osdo.OSDOptions.TextOption.sizeDateFormat <= 10 && osdo.OSDOptions.ImageOption.sizeImagePath <= 10);
    check(osdo.OSDOptions.TextOption.FontColor.Color.sizeColorList <= 10);

    // The empty initialiser makes the list head null, so the release below has a defined list to
    // work on even if the parser finds nothing.
    trt_GetOSDs_RES osds = {};
    parse_trt_GetOSDs(root, &osds);
    onvif_free_OSDConfigurations(&osds.OSDs);

    trt_GetVideoEncoderConfigurations_RES venc = {};
    parse_trt_GetVideoEncoderConfigurations(root, &venc);
    onvif_free_VideoEncoderConfigurations(&venc.Configurations);

    trt_GetVideoAnalyticsConfigurations_RES va = {};
    parse_trt_GetVideoAnalyticsConfigurations(root, &va);
    onvif_free_VideoAnalyticsConfigurations(&va.Configurations);

    trt_GetMetadataConfigurations_RES meta = {};
    parse_trt_GetMetadataConfigurations(root, &meta);
    onvif_free_MetadataConfigurations(&meta.Configurations);

    static trt_GetAudioOutputConfigurationOptions_RES aoo;
    parse_trt_GetAudioOutputConfigurationOptions(root, vxfuzz::cleared(&aoo));
    check(aoo.Options.sizeOutputTokensAvailable <= 5 && aoo.Options.sizeSendPrimacyOptions <= 5);

    static trt_GetAudioDecoderConfigurationOptions_RES ado;
    parse_trt_GetAudioDecoderConfigurationOptions(root, vxfuzz::cleared(&ado));

    static trt_GetMetadataConfigurationOptions_RES mo;
    parse_trt_GetMetadataConfigurationOptions(root, vxfuzz::cleared(&mo));
    check(mo.Options.Extension.sizeCompressionType <= 4);
}

// The same approach for the media 2.0 parsers. Results that own lists are locals here, so each
// list must be released before the function returns, while the flat results are static and cleared
// first.
void media2(XMLN* root)
{
    tr2_GetProfiles_RES profiles = {};
    parse_tr2_GetProfiles(root, &profiles);
    onvif_free_MediaProfiles(&profiles.Profiles);

    tr2_GetVideoEncoderConfigurations_RES venc = {};
    parse_tr2_GetVideoEncoderConfigurations(root, &venc);
    onvif_free_VideoEncoder2Configurations(&venc.Configurations);

    tr2_GetVideoEncoderConfigurationOptions_RES veo = {};
    parse_tr2_GetVideoEncoderConfigurationOptions(root, &veo);
    onvif_free_VideoEncoder2ConfigurationOptions(&veo.Options);

    tr2_GetAudioEncoderConfigurationOptions_RES aeo = {};
    parse_tr2_GetAudioEncoderConfigurationOptions(root, &aeo);
    // The limit applies to each node, so the whole list is walked, and this must happen before the
    // release frees the nodes.
    for (auto* n = aeo.Options; n; n = n->next)
        check(n->AudioEncoder2ConfigurationOptions.BitrateList.sizeItems <= 10);
    onvif_free_AudioEncoder2ConfigurationOptions(&aeo.Options);

    static tr2_GetSnapshotUri_RES snap;
    parse_tr2_GetSnapshotUri(root, vxfuzz::cleared(&snap));
    check(strnlen(snap.Uri, sizeof(snap.Uri)) < sizeof(snap.Uri));

    tr2_GetMasks_RES masks = {};
    parse_tr2_GetMasks(root, &masks);
    // Each mask carries its own polygon: 100 points pass, 101 abort. The nodes are read before
    // they are freed.
    for (auto* n = masks.Masks; n; n = n->next)
        check(n->Mask.Polygon.PointCount <= 100);
    onvif_free_Masks(&masks.Masks);

    static tr2_GetMaskOptions_RES mo;
    parse_tr2_GetMaskOptions(root, vxfuzz::cleared(&mo));
    check(mo.Options.sizeTypes <= 10);

    static tr2_GetVideoEncoderInstances_RES inst;
    parse_tr2_GetVideoEncoderInstances(root, vxfuzz::cleared(&inst));
    check(inst.Info.sizeCodec <= 10);

    tr2_GetAnalyticsConfigurations_RES va = {};
    parse_tr2_GetAnalyticsConfigurations(root, &va);
    onvif_free_VideoAnalyticsConfigurations(&va.Configurations);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first so that its destructor runs last, after the parsers have released their lists
    // and with_tree has returned.
    const vxfuzz::TrimXmlPoolOnReturn trim;
    // Both groups read one tree in turn with no new parse between them, so a media parser that
    // altered the tree would change what media2 sees.
    vxfuzz::with_tree(data, size, [](XMLN* root) {
        media(root);
        media2(root);
    });
    return 0;
}
