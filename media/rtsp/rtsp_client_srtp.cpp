// SRTP keying of an RTSP session (RFC 3711): keys from the SDP's SDES or MIKEY
// attributes, the channel's libsrtp session, and in-place unprotect of
// received SRTP and SRTCP packets.
#include "base/sys_log.h"
#include "media/rtsp/rtsp_client.h"
#include "media/rtsp/rtsp_sdp.h"
#include "media/rtsp/rtsp_srtp.h"
#include "media/srtp/srtp_gcm.h"
#include "media/srtp/srtp_sdp.h"
#include "media/srtp/srtp_suite.h"

#include <openssl/crypto.h>
#include <srtp2/srtp.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The media section of a channel: its "m" line in the DESCRIBE answer.
HDRV* channel_section(hrtsp_msg_content* msg, int channel, bool talkback)
{
    // With talk-back there are two audio sections, and the direction attribute tells them apart:
    // recvonly for the audio channel, sendonly for the back channel. Without talk-back the first
    // audio section will do, whatever its direction.
    switch (channel) {
    case RCUA_CH_VIDEO: return rtsp_find_mdesc_point(msg, nullptr, "video", nullptr);
    case RCUA_CH_AUDIO: return rtsp_find_mdesc_point(msg, nullptr, "audio", talkback ? "recvonly" : nullptr);
    case RCUA_CH_METADATA: return rtsp_find_mdesc_point(msg, nullptr, "application", nullptr);
    case RCUA_CH_BACKCHANNEL: return rtsp_find_mdesc_point(msg, nullptr, "audio", "sendonly");
    default: return nullptr;
    }
}

// The value behind prefix (any case) of the first "a" line of the section
// that begins with it; null when none.
const char* section_attribute(hrtsp_msg_content* msg, HDRV* m_line, const char* prefix)
{
    size_t n = strlen(prefix);
    // Begins behind the section's own "m" line and stops at the next one, so a key of the
    // following track is not taken for this one. The result points into the parsed message and is
    // valid only as long as that is.
    for (HDRV* line = static_cast<HDRV*>(pps_get_next_node(&msg->sdp_ctx, m_line)); line != nullptr;
         line = static_cast<HDRV*>(pps_get_next_node(&msg->sdp_ctx, line))) {
        if (strcmp(line->header, "m") == 0)
            break;
        if (strcmp(line->header, "a") == 0 && line->value_string != nullptr &&
            strncasecmp(line->value_string, prefix, n) == 0)
            return line->value_string + n;
    }
    return nullptr;
}

void wipe_channel_keys(rtsp_channel& ch)
{
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
    // read again.
    OPENSSL_cleanse(ch.key, sizeof(ch.key));
    OPENSSL_cleanse(ch.mki, sizeof(ch.mki));
}

} // namespace

// True only when the RTSP connection itself runs over live TLS: the flag alone is not enough, and
// an HTTP or WebSocket tunnel does not count. AES-GCM suites and the move to UDP media in
// rtsp_key_channels depend on it.
bool rcua_direct_tls(const rtsp_client_user_agent* p_rua)
{
    return (p_rua->flags & RCUA_FLAG_OVER_TLS) && p_rua->tls != nullptr &&
           (p_rua->flags & (RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS)) == 0;
}

// A tunnel over HTTP uses two connections, and both must be on TLS. Without that tunnel the direct
// rule applies, which also refuses MIKEY over WebSocket.
bool rcua_mikey_carrier_ok(const rtsp_client_user_agent* p_rua)
{
    if (p_rua->flags & RCUA_FLAG_OVER_HTTP)
        return p_rua->http_get.tls != nullptr && p_rua->http_post.tls != nullptr;
    return rcua_direct_tls(p_rua);
}

void rcua_free_srtp(rtsp_client_user_agent* p_rua)
{
    for (int c = 0; c < RCUA_CH_NUM; c++) {
        rtsp_channel& ch = p_rua->channels[c];
        // The talk-back sender may be protecting with channel 3's session.
        SYS_MUTEX lock = c == RCUA_CH_BACKCHANNEL && p_rua->talkback.srtp_lock != nullptr ? *p_rua->talkback.srtp_lock
                                                                                         : nullptr;
        sys_os_mutex_enter(lock);
        if (ch.srtp != nullptr)
            srtp_dealloc(ch.srtp);
        // Null makes a second call harmless to the session. RCUA_CH_SRTP_KEYED is left set, so
        // srtp_udp_data_rx refuses later packets of this channel instead of passing them on as
        // plain media.
        ch.srtp = nullptr;
        wipe_channel_keys(ch);
        sys_os_mutex_leave(lock);
    }
}

// First half of keying: copies suite, key and MKI from the DESCRIBE answer into the channel, for
// rtsp_setup_srtp to use. Returns 1 when the channel holds a key and 0 when the offer is absent or
// refused.
int CRtspClient::rtsp_get_crypto_info(int channel, hrtsp_msg_content* describe)
{
    if (channel < 0 || channel >= RCUA_CH_NUM || describe == nullptr)
        return 0;
    rtsp_channel& ch = m_rua.channels[channel];
    HDRV* section = channel_section(describe, channel, (m_rua.flags & RCUA_FLAG_BACKCHANNEL) != 0);
    const char* crypto = section != nullptr ? section_attribute(describe, section, "crypto:") : nullptr;
    const char* mikey = section != nullptr ? section_attribute(describe, section, "key-mgmt:") : nullptr;
    if (crypto == nullptr && mikey == nullptr) {
        log_ios_print(LL_ERROR, "RTSP: SRTP track has no SDP crypto attribute (%d).\r\n", channel);
        return 0;
    }
    // SDES wins when both are offered, unless RCUA_FLAG_MIKEY is set. A section with only MIKEY
    // uses it without the flag, and one with only SDES uses SDES even with the flag.
    if (mikey != nullptr && (crypto == nullptr || (m_rua.flags & RCUA_FLAG_MIKEY))) {
        if (!rcua_mikey_carrier_ok(&m_rua)) {
            log_ios_print(LL_ERROR, "RTSP: This MIKEY profile requires an active TLS connection.\r\n");
            return 0;
        }
        vextora::mikey::TrafficKey key;
        if (!srtp_read_mikey(mikey, key)) {
            log_ios_print(LL_ERROR, "RTSP: Invalid or unsupported MIKEY offer on track %d.\r\n", channel);
            return 0;
        }
        // Both MIKEY suites use the same cipher and differ in the authentication tag: 10 bytes are
        // the 80 bits in the first name, any other length selects the 32-bit name.
        snprintf(ch.suite, sizeof(ch.suite), "%s",
                 key.tag_length == 10 ? "AES_CM_128_HMAC_SHA1_80" : "AES_CM_128_HMAC_SHA1_32");
        memcpy(ch.key, key.master_key_salt, sizeof(key.master_key_salt));
        ch.key_len = sizeof(key.master_key_salt);
        memcpy(ch.mki, key.mki, key.mki_length);
        ch.mki_len = static_cast<int32_t>(key.mki_length);
        // SSRC and rollover counter matter to rtsp_setup_srtp: a non-zero SSRC limits the session
        // to that one stream, and the counter sets where its packet index starts.
        ch.mikey_ssrc = key.ssrc;
        ch.mikey_roc = key.roc;
        ch.mikey = 1;
        // From here on srtp_udp_data_rx treats the channel as protected. Packets that arrive
        // before the session exists are dropped, not passed through.
        ch.flags |= RCUA_CH_SRTP_KEYED;
        // The channel has its own copy now, so the key on the stack is erased before it goes out
        // of scope.
        OPENSSL_cleanse(&key, sizeof(key));
        log_ios_print(LL_INFO, "RTSP: Accepted MIKEY offer on track %d.\r\n", channel);
        return 1;
    }
    int key_len = 0;
    // Decodes straight into the channel's fields, so a failure can leave part of a key there; that
    // is why the error path wipes them.
    srtp_sdes_result r = srtp_read_sdes(crypto, ch.suite, sizeof(ch.suite), ch.key, sizeof(ch.key), &key_len);
    if (r != SRTP_SDES_OK) {
        if (r == SRTP_SDES_BAD_FORMAT)
            log_ios_print(LL_ERROR, "RTSP: Invalid or unsupported SDP crypto format (%d).\r\n", channel);
        else if (r == SRTP_SDES_BAD_KEY)
            log_ios_print(LL_ERROR,
                          "RTSP: Invalid inline SRTP key encoding or unsupported key parameters (%d).\r\n", channel);
        else
            log_ios_print(LL_ERROR, "RTSP: Inline SRTP key decoding failed (%d).\r\n", channel);
        wipe_channel_keys(ch);
        return 0;
    }
    ch.key_len = key_len;
    // No MKI is taken from an SDES line. An old length left here would make rtsp_setup_srtp and
    // the unprotect calls expect one in the packets.
    ch.mki_len = 0;
    ch.mikey = 0;
    ch.flags |= RCUA_CH_SRTP_KEYED;
    return 1;
}

// Second half of keying: turns the suite and key in the channel into a libsrtp session. The new
// session is complete before the old one is released, so a failure leaves the old one in place.
// Success erases the master key, so another call needs rtsp_get_crypto_info first.
int CRtspClient::rtsp_setup_srtp(int channel)
{
    if (channel < 0 || channel >= RCUA_CH_NUM)
        return 0;
    rtsp_channel& ch = m_rua.channels[channel];
    srtp_policy_t policy;
    memset(&policy, 0, sizeof(policy));
    srtp_crypto_policy_set_rtp_default(&policy.rtp);
    srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
    const srtp_suite_info* suite = srtp_find_suite(ch.suite);
    if (suite == nullptr) {
        log_ios_print(LL_ERROR, "RTSP: Unsupported SRTP crypto suite.\r\n");
        return 0;
    }
    if (suite->gcm != 0) {
        auto profile = static_cast<vextora::srtp_gcm::Profile>(suite->gcm);
        if (!vextora::srtp_gcm::configure(profile, rcua_direct_tls(&m_rua), policy)) {
            log_ios_print(LL_ERROR, "RTSP: SRTP AES-GCM requires a direct TLS connection.\r\n");
            return 0;
        }
    } else {
        suite->set_rtp(&policy.rtp);
        suite->set_rtcp(&policy.rtcp);
    }
    if (!srtp_suite_available(suite)) {
        log_ios_print(LL_ERROR, "RTSP: SRTP suite %s is not available in the installed libsrtp (track %d).\r\n",
                      suite->name, channel);
        return 0;
    }
    // libsrtp gets the key as a bare pointer and reads as many bytes as the suite needs. A shorter
    // key would be filled up with whatever follows it in the buffer.
    if (ch.key_len != suite->master_len) {
        log_ios_print(LL_ERROR, "RTSP: Invalid SRTP key length on track %d (got %d bytes, expected %d).\r\n", channel,
                      ch.key_len, suite->master_len);
        return 0;
    }
    // The peer's SSRC is usually unknown at this point, so the session accepts any in its
    // direction: outbound for the back channel, inbound for the others. A MIKEY offer that names
    // one replaces the wildcard.
    policy.ssrc.type = channel == RCUA_CH_BACKCHANNEL ? ssrc_any_outbound : ssrc_any_inbound;
    if (ch.mikey_ssrc != 0) {
        policy.ssrc.type = ssrc_specific;
        policy.ssrc.value = ch.mikey_ssrc;
    }
    srtp_master_key_t master = {ch.key, ch.mki, static_cast<unsigned int>(ch.mki_len)};
    srtp_master_key_t* masters[1] = {&master};
    // With an MKI, libsrtp takes its keys from the list, which carries the identifier; without
    // one, the single key pointer is enough. The list is on the stack and only has to last until
    // srtp_create returns.
    if (ch.mki_len > 0) {
        policy.keys = masters;
        policy.num_master_keys = 1;
    } else {
        policy.key = ch.key;
    }
    const bool outbound = channel == RCUA_CH_BACKCHANNEL;
    srtp_t session = nullptr;
    if (srtp_create(&session, &policy) != srtp_err_status_ok) {
        if (session != nullptr)
            srtp_dealloc(session);
        log_ios_print(LL_ERROR, outbound ? "Error creating outbound SRTP session\r\n"
                                         : "Error creating inbound SRTP session\r\n");
        return 0;
    }
    // The packet index is 65536 times the counter plus the sequence number: counter 2 and sequence
    // 5 give 131077. Starting at 0 on a stream that has already wrapped would make authentication
    // fail. The call names a single stream by its SSRC.
    if (ch.mikey_roc != 0 && srtp_set_stream_roc(session, ch.mikey_ssrc, ch.mikey_roc) != srtp_err_status_ok) {
        srtp_dealloc(session);
        log_ios_print(LL_ERROR, "RTSP: Could not initialise the MIKEY rollover counter on track %d.\r\n", channel);
        return 0;
    }
    // Channel 3's session is the talk-back sender's: it changes hands under the
    // one outbound SRTP lock that the sender protects under.
    if (outbound)
        sys_os_mutex_enter(m_bc_srtp_mutex);
    if (ch.srtp != nullptr)
        srtp_dealloc(ch.srtp);
    ch.srtp = session;
    if (outbound)
        sys_os_mutex_leave(m_bc_srtp_mutex);
    // libsrtp keeps the session keys it derived; the master key is not needed again.
    OPENSSL_cleanse(ch.key, sizeof(ch.key));
    if (outbound)
        log_ios_print(LL_INFO, "Talkback: outbound SRTP context ready (%s).\r\n", suite->name);
    return 1;
}

// Gate for every received packet, also for interleaved frames through srtp_tcp_data_rx. Returns 1
// when the packet may be used and 0 when it must be dropped. Unprotecting is done in place and
// shortens *length; a channel without a key returns 1 with the packet unchanged.
int CRtspClient::srtp_udp_data_rx(int channel, int rtcp, unsigned char* packet, int* length)
{
    if (channel < 0 || channel >= RCUA_CH_NUM || packet == nullptr || length == nullptr)
        return 0;
    rtsp_channel& ch = m_rua.channels[channel];
    if ((ch.flags & RCUA_CH_SRTP_KEYED) == 0)
        return 1;
    // The back channel's session can be replaced or used for sending by other threads, so it is
    // held under the outbound lock while in use here.
    bool locked = channel == RCUA_CH_BACKCHANNEL;
    if (locked)
        sys_os_mutex_enter(m_bc_srtp_mutex);
    int ok = 0;
    if (ch.srtp != nullptr && *length > 0) {
        // RTCP multiplexed on the RTP port (RFC 5761): packet types 192 to 223.
        bool as_rtcp = rtcp != 0 || (*length > 1 && packet[1] >= 192 && packet[1] <= 223);
        // The MKI sits between the payload and the tag, so libsrtp has to be told to expect it or
        // it would look for the parts of the packet in the wrong place.
        unsigned int use_mki = ch.mki_len > 0 ? 1 : 0;
        srtp_err_status_t status = as_rtcp ? srtp_unprotect_rtcp_mki(ch.srtp, packet, length, use_mki)
                                           : srtp_unprotect_mki(ch.srtp, packet, length, use_mki);
        // Anything but success drops the packet: a wrong tag, but also a replayed one.
        ok = status == srtp_err_status_ok ? 1 : 0;
    }
    if (locked)
        sys_os_mutex_leave(m_bc_srtp_mutex);
    return ok;
}

// Finds the channel by the frame's second byte, RTP on its number and RTCP on the next one.
// *length counts the 4-byte header, which is not encrypted: a frame of 1004 bytes with a 10-byte
// tag leaves 994. The length inside the header is not rewritten, so callers must use *length. A
// frame that fits no channel set up so far returns 1 unchanged.
int CRtspClient::srtp_tcp_data_rx(uint8_t* frame, int* length)
{
    int b = frame[1];
    for (int c = 0; c < RCUA_CH_NUM; c++) {
        const rtsp_channel& ch = m_rua.channels[c];
        if (ch.setup == 0 || (b != ch.interleaved && b != ch.interleaved + 1))
            continue;
        int payload_len = *length - 4;
        if (!srtp_udp_data_rx(c, b == ch.interleaved + 1, frame + 4, &payload_len))
            return 0;
        *length = payload_len + 4;
        return 1;
    }
    return 1;
}

namespace {

bool usable_channel(const rtsp_channel& ch) { return ch.ctl[0] != '\0' && (ch.flags & RCUA_CH_OFF) == 0; }

} // namespace

// Keys the usable tracks after DESCRIBE and stops at the first that fails, with
// RTSP_EVE_SRTP_FAILED and 0. A track offered without SRTP is an error only if RCUA_FLAG_SRTP asks
// for it; otherwise it stays plain and all_keyed turns false.
int CRtspClient::rtsp_key_channels(hrtsp_msg_content* describe)
{
    bool all_keyed = true;
    for (int c = 0; c < RCUA_CH_NUM; c++) {
        const rtsp_channel& ch = m_rua.channels[c];
        if (!usable_channel(ch))
            continue;
        if (ch.savp != 0) {
            if (!rtsp_get_crypto_info(c, describe) || !rtsp_setup_srtp(c)) {
                log_ios_print(LL_ERROR, "RTSP: Cannot initialise the offered SRTP track (%d).\r\n", c);
                send_notify(RTSP_EVE_SRTP_FAILED);
                return 0;
            }
        } else if (m_rua.flags & RCUA_FLAG_SRTP) {
            log_ios_print(LL_ERROR, "RTSP: Requested SRTP track was not offered (%d).\r\n", c);
            send_notify(RTSP_EVE_SRTP_FAILED);
            return 0;
        } else {
            all_keyed = false;
        }
    }
    // Media leave the TLS connection for UDP only if all usable tracks have their own SRTP keys. A
    // single plain track keeps the whole session interleaved, since over UDP it would travel
    // unencrypted.
    if ((m_rua.flags & RCUA_FLAG_UDP_OVER_TLS) && rcua_direct_tls(&m_rua) && all_keyed)
        m_rua.flags &= ~RCUA_FLAG_INTERLEAVED;
    return 1;
}

// Decides whether media may move to UDP after a request was refused with this status. Without TLS
// there is no protection to lose, so any status will do. Over TLS it takes 461 (Unsupported
// Transport) and SRTP keys on all tracks in use; a 400, for example, is refused before the tracks
// are looked at.
bool CRtspClient::rtsp_udp_fallback_allowed(int status)
{
    if ((m_rua.flags & RCUA_FLAG_OVER_TLS) == 0)
        return true;
    if (status != 461)
        return false;
    for (const rtsp_channel& ch : m_rua.channels)
        if (ch.ctl[0] != '\0' && (ch.flags & RCUA_CH_OFF) == 0 && (ch.flags & RCUA_CH_SRTP_KEYED) == 0)
            return false;
    return true;
}
