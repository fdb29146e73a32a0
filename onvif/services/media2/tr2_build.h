// Request body builders of the media 2.0 service and its element writers.
//
// Same conventions as trt_build.h: bounded writes, the length or -1 (text that
// does not fit, a missing request record, a count outside 0 to its array),
// record text escaped, nothing past size. The optional requests (token pairs,
// GetProfiles, GetOSDs, GetMasks) accept null and then send the operation
// element with an opening and a closing tag and nothing between.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/services/media2/tr2_req.h"

// Element writers.
int build_VideoEncoder2Configuration_xml(char* buf, int size, const onvif_VideoEncoder2Configuration* cfg);
// Takes the record that parse_AudioEncoder2Configuration fills, so a configuration read from a
// reply can be written back. MulticastFlag says whether Multicast holds anything.
int build_AudioEncoder2Configuration_xml(char* buf, int size, const onvif_AudioEncoder2Configuration* cfg);
// One reference is a Type with an optional Token, and TokenFlag marks whether Token counts. The
// CreateProfile, AddConfiguration and RemoveConfiguration records hold up to 10 of them.
int build_tr2_ConfigurationRef(char* buf, int size, const onvif_ConfigurationRef* ref);
// The token pair children only (no operation element).
int build_tr2_GetConfiguration_xml(char* buf, int size, const tr2_GetConfiguration* req);
// Takes the same onvif_Mask that parse_Mask fills. ColorFlag tells whether Color is present, so a
// mask put together by hand has to set both.
int build_Mask_xml(char* buf, int size, const onvif_Mask* mask);
// PointCount must match the number of filled points. parse_Polygon stores at most 100, so a parsed
// polygon has a count its array can hold.
int build_Polygon_xml(char* buf, int size, const onvif_Polygon* polygon);
int build_Color_xml(char* buf, int size, const onvif_Color* color);

// Configuration and options reads (token pair).
#define VX_TR2_PAIR_OPS(X)                                                                          \
    X(GetVideoEncoderConfigurations)                                                                \
    X(GetVideoEncoderConfigurationOptions)                                                          \
    X(GetVideoSourceConfigurations)                                                                 \
    X(GetVideoSourceConfigurationOptions)                                                           \
    X(GetMetadataConfigurations)                                                                    \
    X(GetMetadataConfigurationOptions)                                                              \
    X(GetAudioEncoderConfigurations)                                                                \
    X(GetAudioSourceConfigurations)                                                                 \
    X(GetAudioSourceConfigurationOptions)                                                           \
    X(GetAudioEncoderConfigurationOptions)                                                          \
    X(GetAudioOutputConfigurations)                                                                 \
    X(GetAudioOutputConfigurationOptions)                                                           \
    X(GetAudioDecoderConfigurations)                                                                \
    X(GetAudioDecoderConfigurationOptions)                                                          \
    X(GetAnalyticsConfigurations)
// Turns each name of the list into one prototype: GetMetadataConfigurations gives
// build_tr2_GetMetadataConfigurations_xml. onvif_bind.cpp pastes names in the same pattern, so an
// operation must be spelled here as in the operation table. VX_TR2_PAIR_OPS stays defined
// afterwards and can be expanded with another macro.
#define VX_TR2_PAIR(Op) int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetConfiguration* p_req);
VX_TR2_PAIR_OPS(VX_TR2_PAIR)
#undef VX_TR2_PAIR

// Requests that are one token: the operation and its token element.
#define VX_TR2_TOKEN_OPS(X)                                                                         \
    X(DeleteProfile, "Token")                                                                       \
    X(SetSynchronizationPoint, "ProfileToken")                                                      \
    X(GetVideoEncoderInstances, "ConfigurationToken")                                               \
    X(GetSnapshotUri, "ProfileToken")                                                               \
    X(StartMulticastStreaming, "ProfileToken")                                                      \
    X(StopMulticastStreaming, "ProfileToken")                                                       \
    X(GetVideoSourceModes, "VideoSourceToken")                                                      \
    X(DeleteOSD, "OSDToken")                                                                        \
    X(GetOSDOptions, "ConfigurationToken")                                                          \
    X(DeleteMask, "Token")                                                                          \
    X(GetMaskOptions, "ConfigurationToken")
#define VX_TR2_TOKEN(Op, Tag) int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, char* p_req);
VX_TR2_TOKEN_OPS(VX_TR2_TOKEN)
#undef VX_TR2_TOKEN

int build_tr2_SetVideoEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoEncoder2Configuration* p_req);
// The operations passed to ONVIF_BUILDER have their own record in tr2_req.h, here
// tr2_GetProfiles_REQ. Those that send a model record are written out, because its type does not
// follow from the operation name. A TypeCount of 11 gives -1, since Type has 10 rows.
ONVIF_BUILDER(tr2, GetProfiles)
ONVIF_BUILDER(tr2, CreateProfile)
ONVIF_BUILDER(tr2, GetStreamUri)
int build_tr2_SetVideoSourceConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoSourceConfiguration* p_req);
int build_tr2_SetMetadataConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_MetadataConfiguration* p_req);
int build_tr2_SetAudioSourceConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioSourceConfiguration* p_req);
// Shares its record type with the entries of the GetAudioEncoderConfigurations reply, so such an
// entry can be changed and passed in.
int build_tr2_SetAudioEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioEncoder2Configuration* p_req);
// Name counts when NameFlag is set; the RemoveConfiguration record has neither field.
ONVIF_BUILDER(tr2, AddConfiguration)
ONVIF_BUILDER(tr2, RemoveConfiguration)
int build_tr2_SetAudioOutputConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioOutputConfiguration* p_req);
int build_tr2_SetAudioDecoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioDecoderConfiguration* p_req);
// Neither of the two tokens has a flag, so the record cannot mark one as absent.
ONVIF_BUILDER(tr2, SetVideoSourceMode)
int build_tr2_CreateOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_OSDConfiguration* p_req);
int build_tr2_SetOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_OSDConfiguration* p_req);
// Each of the two tokens has its own flag. The first is OSDToken here but plain Token in the
// GetMasks record.
ONVIF_BUILDER(tr2, GetOSDs)
ONVIF_BUILDER(tr2, GetMasks)
int build_tr2_SetMask_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_Mask* p_req);
// The token of the created mask comes back in tr2_CreateMask_RES; DeleteMask takes a token as its
// whole request.
int build_tr2_CreateMask_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_Mask* p_req);
