// The per-session record of the RTSP client: defaults and the request lock.
#include "media/rtsp/rtsp_session.h"

#include "base/sys_log.h"

#include <cstdio>
#include <cstring>

namespace {

// Prepares, resets and tears down the session record and wraps its request mutex. rcua_init has to
// come first, because rcua_reset carries over whatever mutex handle it finds in the record;
// rcua_deinit ends the record's use. The authentication helpers read and write a two-bit method
// number inside the shared flag word.
constexpr const char* RCUA_USER_AGENT = "vextora rtsp client";

} // namespace

int rcua_init(rtsp_client_user_agent* p_rua)
{
    if (p_rua == nullptr)
        return 0;
    // This also wipes a mutex handle from an earlier rcua_init, so call rcua_deinit before
    // initialising a record again.
    memset(p_rua, 0, sizeof(*p_rua));
    rcua_reset(p_rua);
    p_rua->tx_mutex = sys_os_create_mutex();
    if (p_rua->tx_mutex == nullptr) {
        log_ios_print(LL_ERROR, "%s, sys_os_create_mutex failed\r\n", "rcua_init");
        return 0;
    }
    return 1;
}

void rcua_reset(rtsp_client_user_agent* p_rua)
{
    if (p_rua == nullptr)
        return;
    SYS_MUTEX tx_mutex = p_rua->tx_mutex;
    memset(p_rua, 0, sizeof(*p_rua));
    p_rua->tx_mutex = tx_mutex;
    p_rua->flags = RCUA_FLAG_INTERLEAVED;
    p_rua->session_timeout = 60;
    snprintf(p_rua->user_agent, sizeof(p_rua->user_agent), "%s", RCUA_USER_AGENT);
    p_rua->video_rtptime = -1;
    p_rua->audio_rtptime = -1;
    p_rua->play_video_rtptime = -1;
    p_rua->sample_rate = 8000;
    p_rua->audio_channels = 1;
    // RTP takes the even number and leaves the next one for RTCP: index 3 gets 6, with 7 for RTCP.
    for (int i = 0; i < RCUA_CH_NUM; i++)
        p_rua->channels[i].interleaved = static_cast<uint16_t>(2 * i);
    p_rua->carrier_timeout_ms = 5000;
    p_rua->http_post_limit = RCUA_HTTP_POST_LENGTH;
}

void rcua_deinit(rtsp_client_user_agent* p_rua)
{
    if (p_rua == nullptr)
        return;
    sys_os_destroy_sig_mutex(p_rua->tx_mutex);
    p_rua->tx_mutex = nullptr;
}

void rcua_tx_lock(rtsp_client_user_agent* p_rua)
{
    if (p_rua != nullptr)
        sys_os_mutex_enter(p_rua->tx_mutex);
}

void rcua_tx_unlock(rtsp_client_user_agent* p_rua)
{
    if (p_rua != nullptr)
        sys_os_mutex_leave(p_rua->tx_mutex);
}

int rcua_auth_method(const rtsp_client_user_agent* p_rua)
{
    return p_rua != nullptr ? static_cast<int>((p_rua->flags & RCUA_FLAG_AUTH_METHOD) >> RCUA_AUTH_METHOD_SHIFT) : 0;
}

void rcua_set_auth_method(rtsp_client_user_agent* p_rua, int method)
{
    if (p_rua == nullptr)
        return;
    // Method 1 shifts to 0x40, turning flags 0x22 into 0x62. set_field masks the value, so a
    // method above 3 loses its high bits instead of spilling into neighbouring flags.
    p_rua->flags.set_field(RCUA_FLAG_AUTH_METHOD, static_cast<uint32_t>(method) << RCUA_AUTH_METHOD_SHIFT);
}
