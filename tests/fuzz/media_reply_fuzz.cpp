// Fuzz target: the media and media 2.0 reply parsers over a parsed tree; the
// capped counts must stay within their arrays and every list is released.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/services/media2/tr2_parse.h"
#include "onvif/services/media/trt_parse.h"
#include "tests/fuzz/xml_pool_trim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

void media(XMLN* root)
{
    static trt_GetProfiles_RES profiles;
    memset(&profiles, 0, sizeof(profiles));
    parse_trt_GetProfiles(root, &profiles);
    onvif_free_profiles(&profiles.Profiles);

    static trt_GetProfile_RES profile;
    memset(&profile, 0, sizeof(profile));
    parse_trt_GetProfile(root, &profile);
    onvif_free_profile(&profile.Profile);

    static trt_GetStreamUri_RES uri;
    memset(&uri, 0, sizeof(uri));
    parse_trt_GetStreamUri(root, &uri);
    check(strnlen(uri.MediaUri.Uri, sizeof(uri.MediaUri.Uri)) < sizeof(uri.MediaUri.Uri));

    static trt_GetVideoEncoderConfigurationOptions_RES veo;
    memset(&veo, 0, sizeof(veo));
    parse_trt_GetVideoEncoderConfigurationOptions(root, &veo);

    static trt_GetVideoSourceConfigurationOptions_RES vso;
    memset(&vso, 0, sizeof(vso));
    parse_trt_GetVideoSourceConfigurationOptions(root, &vso);
    check(vso.Options.sizeVideoSourceTokensAvailable <= 10);
    check(vso.Options.Extension.Rotate.DegreeList.sizeItems <= 10);

    static trt_GetAudioEncoderConfigurationOptions_RES aeo;
    memset(&aeo, 0, sizeof(aeo));
    parse_trt_GetAudioEncoderConfigurationOptions(root, &aeo);
    check(aeo.Options.sizeOptions <= 3);

    static trt_GetOSDOptions_RES osdo;
    memset(&osdo, 0, sizeof(osdo));
    parse_trt_GetOSDOptions(root, &osdo);
    check(osdo.OSDOptions.TextOption.sizeDateFormat <= 10 && osdo.OSDOptions.ImageOption.sizeImagePath <= 10);
    check(osdo.OSDOptions.TextOption.FontColor.Color.sizeColorList <= 10);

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
    memset(&aoo, 0, sizeof(aoo));
    parse_trt_GetAudioOutputConfigurationOptions(root, &aoo);
    check(aoo.Options.sizeOutputTokensAvailable <= 5 && aoo.Options.sizeSendPrimacyOptions <= 5);

    static trt_GetAudioDecoderConfigurationOptions_RES ado;
    memset(&ado, 0, sizeof(ado));
    parse_trt_GetAudioDecoderConfigurationOptions(root, &ado);

    static trt_GetMetadataConfigurationOptions_RES mo;
    memset(&mo, 0, sizeof(mo));
    parse_trt_GetMetadataConfigurationOptions(root, &mo);
    check(mo.Options.Extension.sizeCompressionType <= 4);
}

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
    for (auto* n = aeo.Options; n; n = n->next)
        check(n->AudioEncoder2ConfigurationOptions.BitrateList.sizeItems <= 10);
    onvif_free_AudioEncoder2ConfigurationOptions(&aeo.Options);

    static tr2_GetSnapshotUri_RES snap;
    memset(&snap, 0, sizeof(snap));
    parse_tr2_GetSnapshotUri(root, &snap);
    check(strnlen(snap.Uri, sizeof(snap.Uri)) < sizeof(snap.Uri));

    tr2_GetMasks_RES masks = {};
    parse_tr2_GetMasks(root, &masks);
    for (auto* n = masks.Masks; n; n = n->next)
        check(n->Mask.Polygon.PointCount <= 100);
    onvif_free_Masks(&masks.Masks);

    static tr2_GetMaskOptions_RES mo;
    memset(&mo, 0, sizeof(mo));
    parse_tr2_GetMaskOptions(root, &mo);
    check(mo.Options.sizeTypes <= 10);

    static tr2_GetVideoEncoderInstances_RES inst;
    memset(&inst, 0, sizeof(inst));
    parse_tr2_GetVideoEncoderInstances(root, &inst);
    check(inst.Info.sizeCodec <= 10);

    tr2_GetAnalyticsConfigurations_RES va = {};
    parse_tr2_GetAnalyticsConfigurations(root, &va);
    onvif_free_VideoAnalyticsConfigurations(&va.Configurations);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    std::vector<char> buf(data, data + size);
    buf.push_back('\0');
    XMLN* root = xxx_hxml_parse(buf.data(), static_cast<int>(size));
    if (root != nullptr) {
        media(root);
        media2(root);
        xml_node_del(root);
    }
    return 0;
}
