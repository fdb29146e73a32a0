// libFuzzer target: RTSP responses and requests as the client's receive path
// reads them (message framing, headers, SDP body), then every look-up the
// session makes on a parsed answer.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_hdr.h"
#include "media/rtsp/rtsp_media_info.h"
#include "media/rtsp/rtsp_msg.h"
#include "media/rtsp/rtsp_sdp.h"

#include "base/http_digest.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Prepares the media layer once, as libFuzzer calls this before the first input, and then tests
// RTSP message reading. Each input is parsed twice from its start, first half of it and then the
// whole, by one message object that lives across inputs. If the second parse consumes bytes, the
// look-ups a session would make run on the message: headers, transport, SDP sections and finally
// codec parameters.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    media_startup();
    return 0;
}

namespace {

void look_up(hrtsp_msg_content* msg)
{
    char text[300];
    char cseq[16];
    uint32_t timeout = 60;
    rtsp_get_msg_cseq(msg, cseq, sizeof(cseq));
    rtsp_get_session_info(msg, text, 64, &timeout);
    rtsp_get_cbase_info(msg, text, sizeof(text));
    rtsp_get_headline_string(msg, "Public", text, sizeof(text));
    rtsp_is_line_exist(msg, "Public", "GET_PARAMETER");
    int rtptime1 = 0;
    int rtptime2 = 0;
    rtsp_get_rtp_info(msg, "rtsp://cam/live/trackID=1", &rtptime1, "trackID=2", &rtptime2);
    uint16_t a = 0;
    uint16_t b = 0;
    rtsp_get_tcp_transport_info(msg, &a);
    rtsp_get_backchannel_tcp_transport(msg, &a);
    rtsp_get_udp_transport_info(msg, &a, &b);
    char destination[32];
    rtsp_get_mc_transport_info(msg, destination, &a);
    http_digest_auth_info auth;
    memset(&auth, 0, sizeof(auth));
    rtsp_get_digest_info(msg, &auth);

    int start = 0;
    int end = 0;
    rtsp_get_sdp_range(msg, &start, &end);
    rtsp_is_support_mcast(msg);
    static const char* const media[] = {"video", "audio", "application"};
    // nullptr asks without an attribute filter. Three media names times three entries give nine
    // rounds per message.
    static const char* const attrs[] = {nullptr, "sendonly", "recvonly"};
    for (const char* m : media) {
        for (const char* attr : attrs) {
            int count = 0;
            int savp = 0;
            uint8_t types[RTSP_CAP_NUM];
            uint16_t port = 0;
            rtsp_get_remote_cap(msg, m, &count, types, &port, attr, &savp);
            // Static and not cleared between rounds, so entries from an earlier round or input can
            // still be there.
            static char slots[RTSP_CAP_NUM][RTSP_CAP_DESC_LEN];
            rtsp_get_remote_cap_desc(msg, m, slots, attr);
            char control[128];
            rtsp_find_sdp_control(msg, control, m, sizeof(control), attr);
        }
    }

    // The codec parameters as the session reads them from its channels.
    static rtsp_client_user_agent rua;
    // The agent is static, so it is reset before anything from this message goes in.
    rcua_reset(&rua);
    // Ties the backchannel flag to the status code, so inputs can reach the media reading both
    // with and without it.
    rua.flags |= msg->code == 200 ? RCUA_FLAG_BACKCHANNEL : 0;
    // Without media information the channels have nothing to offer the parameter readers, so the
    // look-ups end here.
    if (!rcua_get_media_info(&rua, msg))
        return;
    int pt = 0;
    int donl = 0;
    int lengths[3] = {};
    char sets[256];
    char vps[128];
    char pps[64];
    // The readers share pt and sets, each overwriting the last; only their memory behaviour is
    // tested, not their answers.
    rcua_get_sdp_h264_params(&rua, &pt, sets, sizeof(sets));
    rcua_get_sdp_h265_params(&rua, &pt, &donl, vps, sizeof(vps), sets, sizeof(sets), pps, sizeof(pps));
    rcua_get_sdp_mp4_params(&rua, &pt, sets, sizeof(sets));
    rcua_get_sdp_aac_params(&rua, &pt, &lengths[0], &lengths[1], &lengths[2], sets, sizeof(sets));
    rcua_get_sdp_audio_desc(&rua, "PCMA", &pt, sets, sizeof(sets));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Admits up to 64 bytes more than RTSP_RX_MSG_MAX, so messages just over the limit are tried
    // as well.
    if (size > RTSP_RX_MSG_MAX + 64)
        return 0;
    static RtspStreamMessage message;
    const char* text = reinterpret_cast<const char*>(data);
    int len = static_cast<int>(size);
    // As the receive path does: one parse per arrival, the last with every byte.
    message.parse(text, len / 2);
    // For 100 bytes the first call sees 50 and this one all 100, from the same start. Only this
    // result counts.
    int used = message.parse(text, len);
    if (used > 0) {
        // A parser that claims more bytes than it was given would make a caller skip past its
        // data, so this traps.
        if (used > len)
            __builtin_trap();
        look_up(&message.msg);
    }
    return 0;
}
