// The table of RTP depacketisers, looked up by the encoding name of an SDP rtpmap.
#pragma once

#include "media/rtp/rtp_rx.h"

#include <cstdint>

enum rtp_media_kind {
    RTP_MEDIA_VIDEO = 1,
    RTP_MEDIA_AUDIO = 2,
    RTP_MEDIA_METADATA = 3,
};

// One depacketiser: how to make, feed and release its receiver record. The
// functions take the record as void*; rx_size bytes must be provided for it.
struct rtp_depacketiser {
    const char* encoding_name;  // as written in a=rtpmap, matched without regard to case
    int media_kind;             // rtp_media_kind
    int codec;                  // VideoCodecType or AudioCodecType; 0 for metadata
    uint32_t rx_size;           // bytes of the receiver record
    int (*init)(void* rx, rtp_data_cb cb, void* user);  // 1 on success, 0 when memory is short
    void (*deinit)(void* rx);
    int (*rx)(void* rx, uint8_t* packet, int len);      // 1 taken, 0 refused or dropped
};

// A descriptor's untyped functions over a codec's typed ones. Init returns
// init_ok on success (the H.26x receivers' 0, the others' 1).
template <class Rx, auto Init, auto Deinit, auto Feed, int init_ok = 1> struct rtp_depacketiser_record {
    static int init(void* rx, rtp_data_cb cb, void* user)
    {
        return Init(static_cast<Rx*>(rx), cb, user) == init_ok ? 1 : 0;
    }
    static void deinit(void* rx) { Deinit(static_cast<Rx*>(rx)); }
    static int rx(void* rx, uint8_t* packet, int len) { return Feed(static_cast<Rx*>(rx), packet, len); }
};

// The descriptor of a codec whose record is Rx (see rtp_depacketiser_record).
template <class Rx, auto Init, auto Deinit, auto Feed, int init_ok = 1>
constexpr rtp_depacketiser rtp_make_depacketiser(const char* encoding_name, int media_kind, int codec)
{
    using Record = rtp_depacketiser_record<Rx, Init, Deinit, Feed, init_ok>;
    return {encoding_name, media_kind, codec, uint32_t(sizeof(Rx)), Record::init, Record::deinit, Record::rx};
}

// The descriptors, each defined at the end of its depacketiser's file.
extern const rtp_depacketiser h264_rtp_depacketiser;
extern const rtp_depacketiser h265_rtp_depacketiser;
extern const rtp_depacketiser mjpeg_rtp_depacketiser;
extern const rtp_depacketiser mpeg4_rtp_depacketiser;
extern const rtp_depacketiser aac_rtp_depacketiser;
extern const rtp_depacketiser pcm_rtp_depacketisers[];
extern const int pcm_rtp_depacketiser_count;

// Every known depacketiser, in table order; count in rtp_depacketiser_count().
const rtp_depacketiser* rtp_depacketiser_at(int index);
int rtp_depacketiser_count();

// The depacketiser for an encoding name ("H264", "mpeg4-generic" ...); null when none.
const rtp_depacketiser* rtp_find_depacketiser(const char* encoding_name);
