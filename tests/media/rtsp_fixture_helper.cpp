// RTSP response fixtures of the media tests.
#include "tests/media/rtsp_fixture_helper.h"

namespace vxtest {

std::string rtsp_response(const std::string& status_and_headers, const std::string& body)
{
    return status_and_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const char* const SDP_H264_AAC =
    "v=0\r\n"
    "o=- 1700000000 1 IN IP4 192.0.2.10\r\n"
    "s=Media Presentation\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "t=0 0\r\n"
    "a=control:*\r\n"
    "a=range:npt=0-\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "b=AS:5000\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=fmtp:96 packetization-mode=1;profile-level-id=640028;sprop-parameter-sets=Z2QAKKzZQHgCJ+XARAAAAwBAAAAPI8YMZYA=,aOvjyyLA\r\n"
    "a=control:trackID=1\r\n"
    "m=audio 0 RTP/AVP 97\r\n"
    "a=rtpmap:97 MPEG4-GENERIC/16000/1\r\n"
    "a=fmtp:97 streamtype=5;profile-level-id=15;mode=AAC-hbr;config=1408;sizelength=13;indexlength=3;indexdeltalength=3\r\n"
    "a=control:trackID=2\r\n";

const char* const SDP_H265_PCMA =
    "v=0\r\n"
    "o=- 2 2 IN IP4 192.0.2.11\r\n"
    "s=Session streamed by camera\r\n"
    "t=0 0\r\n"
    "a=range:npt=0.000-3600.250\r\n"
    "m=video 0 RTP/AVP/TCP 98\r\n"
    "a=rtpmap:98 H265/90000\r\n"
    "a=fmtp:98 sprop-vps=QAEMAf//AWAAAAMAkAAAAwAAAwBdlZgJ;sprop-sps=QgEBAWAAAAMAkAAAAwAAAwBdoAKAgC0WWVmkkyvAQ;sprop-pps=RAHBcrRiQA==\r\n"
    "a=control:rtsp://192.0.2.11/stream1/track1\r\n"
    "m=audio 0 RTP/AVP 8\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=control:rtsp://192.0.2.11/stream1/track2\r\n";

const char* const SDP_MJPEG_OPUS =
    "v=0\r\n"
    "o=- 3 3 IN IP6 2001:db8::1\r\n"
    "s=JPEG\r\n"
    "t=0 0\r\n"
    "m=video 0 RTP/AVP 26\r\n"
    "a=x-dimensions:1280,720\r\n"
    "a=control:track1\r\n"
    "m=audio 0 RTP/AVP 111\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=fmtp:111 sprop-stereo=1\r\n"
    "a=control:track2\r\n";

const char* const SDP_ONVIF_BACKCHANNEL =
    "v=0\r\n"
    "o=- 4 4 IN IP4 192.0.2.12\r\n"
    "s=ONVIF\r\n"
    "t=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=control:video\r\n"
    "a=recvonly\r\n"
    "m=audio 0 RTP/AVP 0\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=control:audio\r\n"
    "a=recvonly\r\n"
    "m=audio 0 RTP/AVP 0 8 97\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:97 G726-32/8000\r\n"
    "a=control:backchannel\r\n"
    "a=sendonly\r\n"
    "m=application 0 RTP/AVP 107\r\n"
    "a=rtpmap:107 vnd.onvif.metadata/90000\r\n"
    "a=control:metadata\r\n"
    "a=recvonly\r\n";

const char* const SDP_MULTICAST =
    "v=0\r\n"
    "o=- 5 5 IN IP4 192.0.2.13\r\n"
    "s=Multicast\r\n"
    "c=IN IP4 239.1.2.3/64\r\n"
    "t=0 0\r\n"
    "a=type:broadcast\r\n"
    "a=range:npt=12.5-60\r\n"
    "m=video 40100 RTP/AVP 96\r\n"
    "c=IN IP4 239.1.2.3/64\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=control:trackID=1\r\n"
    "m=audio 40102 RTP/AVP 8\r\n"
    "c=IN IP4 239.1.2.4/64\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=control:trackID=2\r\n";

const char* const SDP_SRTP =
    "v=0\r\n"
    "o=- 6 6 IN IP4 192.0.2.14\r\n"
    "s=Secure\r\n"
    "t=0 0\r\n"
    "m=video 0 RTP/SAVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"
    "a=control:trackID=1\r\n"
    "m=audio 0 RTP/SAVPF/TCP 0\r\n"
    "a=control:trackID=2\r\n";

} // namespace vxtest
