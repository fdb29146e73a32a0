// Talk-back sending: RTP state, packetising (RFC 3550, AAC-hbr of RFC 3640),
// SRTP protection and the interleaved and UDP send paths.
#include "media/rtsp/rtsp_backchannel.h"

#include "base/byte_order.h"
#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/rtsp/rtsp_carrier.h"

#include <cstdlib>
#include <cstring>
#include <openssl/rand.h>
#include <srtp2/srtp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sends talk-back audio to the device as RTP, in clear or as SRTP, over the RTSP connection or
// UDP. rtsp_init_backchannel_rtp sets the numbering first; then rtsp_bc_cb takes each encoded
// frame, advances the clock and passes a copy to rtp_aac_audio_tx or rtp_audio_tx. Both go through
// rtp_audio_build, which has prepare write the packet and hands it to rtp_tcp_tx or rtp_udp_tx.
// Sequence number, timestamp, SSRC and the log-once flags live in the agent's talkback record,
// which these steps share.
constexpr int RTP_HEADER = 12;
constexpr int INTERLEAVE_HEADER = 4;
constexpr int SRTP_TRAILER_ROOM = 148;
constexpr int FRAME_HEADROOM = 40;

uint32_t flags_of(const rtsp_client_user_agent* p_rua)
{
    return p_rua->flags;
}

bool interleaved(const rtsp_client_user_agent* p_rua) { return (flags_of(p_rua) & RCUA_FLAG_INTERLEAVED) != 0; }

uint32_t random_u32()
{
    uint32_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof(v)) != 1)
        v = static_cast<uint32_t>(random());
    return v;
}

void packet_failed(rtsp_client_user_agent* p_rua, const char* stage, int status)
{
    // One warning per run: the flag stays set until rtsp_init_backchannel_rtp clears it, so a
    // failing link doesn't log for every packet.
    if (p_rua->talkback.failure_logged)
        return;
    p_rua->talkback.failure_logged = 1;
    log_ios_print(LL_WARN, "Talkback: audio packet failed at %s (status=%d).\r\n", stage, status);
}

// The packet into buf, or -1 with the refusing stage and status.
int prepare(rtsp_client_user_agent* p_rua, uint8_t* buf, int size, const uint8_t* payload, int len, uint32_t ts,
            int marker, const char** stage, int* status)
{
    rtsp_channel& ch = p_rua->channels[RCUA_CH_BACKCHANNEL];
    bool keyed = (ch.flags & RCUA_CH_SRTP_KEYED) != 0;
    bool srtp_required = (flags_of(p_rua) & RCUA_FLAG_SRTP) != 0;
    *status = 0;
    // No talk-back audio leaves in clear when SRTP was asked for or offered
    // (a keyed track without its session is refused under the lock below).
    if (srtp_required && !keyed) {
        *stage = "missing SRTP context";
        return -1;
    }
    bool srtp = keyed;
    int head = interleaved(p_rua) ? INTERLEAVE_HEADER : 0;
    int room = head + RTP_HEADER + (srtp ? SRTP_TRAILER_ROOM : 0);
    // The RTP packet must fit a 16-bit length: 65535 - 12 = 65523 in clear, and a further 148
    // less, 65375, with room for the SRTP trailer.
    int max_payload = srtp ? 65375 : 65523;
    // The subtraction is signed, so a buffer smaller than the overhead gives a negative limit and
    // even an empty payload is refused.
    if (buf == nullptr || payload == nullptr || len < 0 || len > max_payload || len > size - room) {
        *stage = "packet size";
        *status = len;
        return -1;
    }
    uint8_t* rtp = buf + head;
    rtp[0] = 0x80;
    rtp[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | (p_rua->talkback.payload_type & 0x7F));
    // The number is only read here. rtp_audio_build advances it, so preparing twice without that
    // step gives two packets with the same number.
    uint16_t seq = static_cast<uint16_t>(p_rua->talkback.sequence);
    rtp[2] = static_cast<uint8_t>(seq >> 8);
    rtp[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; i++) {
        rtp[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
        rtp[8 + i] = static_cast<uint8_t>(p_rua->talkback.ssrc >> (24 - 8 * i));
    }
    memcpy(rtp + RTP_HEADER, payload, static_cast<size_t>(len));
    int rtp_len = RTP_HEADER + len;
    if (srtp) {
        SYS_MUTEX lock = p_rua->talkback.srtp_lock != nullptr ? *p_rua->talkback.srtp_lock : nullptr;
        sys_os_mutex_enter(lock);
        // The session pointer is read under the lock that also covers its use, so code holding the
        // same lock can't remove the session between test and protection.
        bool ready = ch.srtp != nullptr;
        int protected_len = rtp_len;
        // Encrypts in place and lengthens protected_len by the trailer, for which room was
        // reserved above. The OK status used without a session is only a filler, as ready is
        // tested first.
        srtp_err_status_t r =
            ready ? srtp_protect_mki(ch.srtp, rtp, &protected_len, ch.mki_len > 0 ? 1 : 0, 0) : srtp_err_status_ok;
        sys_os_mutex_leave(lock);
        if (!ready) {
            *stage = "missing SRTP context";
            return -1;
        }
        if (r != srtp_err_status_ok) {
            *stage = "SRTP protection";
            *status = static_cast<int>(r);
            return -1;
        }
        rtp_len = protected_len;
    }
    if (head != 0) {
        // Interleaved framing: a dollar sign, the channel number and the big-endian length of what
        // follows. A clear 160-byte payload gives rtp_len 172, so the length bytes are 0x00 0xAC
        // and 176 is returned.
        buf[0] = '$';
        buf[1] = static_cast<uint8_t>(ch.interleaved);
        buf[2] = static_cast<uint8_t>(rtp_len >> 8);
        buf[3] = static_cast<uint8_t>(rtp_len);
    }
    return head + rtp_len;
}

} // namespace

uint32_t rtsp_init_backchannel_rtp(rtsp_client_user_agent* p_rua)
{
    rtsp_talkback& tb = p_rua->talkback;
    // Kept to 16 bits, the width of the RTP field; rtp_audio_build wraps it the same way.
    tb.sequence = random_u32() & 0xFFFF;
    tb.ssrc = random_u32();
    const rtsp_channel& ch = p_rua->channels[RCUA_CH_BACKCHANNEL];
    // A keyed track with an SSRC of its own uses that one in place of the random value.
    if ((ch.flags & RCUA_CH_SRTP_KEYED) && ch.mikey_ssrc != 0)
        tb.ssrc = ch.mikey_ssrc;
    // G.722 has an RTP clock of 8000 although it samples at 16000, so its sample rate is not used
    // here. Other codecs use their sample rate, or 8000 when none is set.
    uint32_t clock = tb.codec == AUDIO_CODEC_G722 ? 8000 : (tb.sample_rate > 0 ? tb.sample_rate : 8000);
    tb.timestamp = get_rtp_timestamp(clock);
    tb.first_sent = 0;
    tb.failure_logged = 0;
    tb.window_start_ms = tb.last_packet_ms = tb.last_timestamp = tb.expected_step = 0;
    tb.packets = tb.packets_sent = tb.bad_timestamp_steps = tb.bad_packet_sizes = tb.largest_gap_ms = 0;
    tb.samples = tb.active_frames = tb.peak = 0;
    tb.energy = 0;
    return tb.timestamp;
}

bool rtsp_is_plain_tcp_backchannel(const rtsp_client_user_agent* p_rua)
{
    const uint32_t mask = RCUA_FLAG_INTERLEAVED | RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS | RCUA_FLAG_OVER_TLS |
                          RCUA_FLAG_SRTP;
    const rtsp_channel& ch = p_rua->channels[RCUA_CH_BACKCHANNEL];
    // Of the masked flags only the interleaved one may be set; a tunnel, TLS or SRTP makes the
    // result false.
    return (flags_of(p_rua) & mask) == RCUA_FLAG_INTERLEAVED && ch.savp == 0 && (ch.flags & RCUA_CH_SRTP_KEYED) == 0;
}

uint32_t rtsp_advance_backchannel_clock(rtsp_client_user_agent* p_rua, int samples)
{
    rtsp_talkback& tb = p_rua->talkback;
    uint32_t ts = tb.timestamp;
    // Halved for G.722 to match its 8000 clock: 320 samples advance the timestamp by 160. The
    // value before the step is returned, as it belongs to the frame's first sample. Unsigned
    // arithmetic lets it wrap as RTP expects.
    if (samples > 0)
        tb.timestamp += static_cast<uint32_t>(tb.codec == AUDIO_CODEC_G722 ? samples / 2 : samples);
    return ts;
}

void rtsp_bc_cb(unsigned char* data, int len, int samples, void* user)
{
    auto* p_rua = static_cast<rtsp_client_user_agent*>(user);
    if (p_rua == nullptr)
        return;
    // Advanced before the tests below, so frames that are not sent still use up their time and
    // later audio keeps its place on the clock.
    uint32_t ts = rtsp_advance_backchannel_clock(p_rua, samples);
    std::atomic<uint8_t>* flag = p_rua->talkback.data_flag;
    if (flag == nullptr || flag->load() == 0 || data == nullptr || len <= 0)
        return;
    // The AAC path writes AU headers into the bytes before each fragment. The copy keeps the
    // caller's buffer unchanged, and the headroom gives the first fragment its 4 bytes.
    auto* copy = static_cast<uint8_t*>(malloc(static_cast<size_t>(len) + FRAME_HEADROOM));
    if (copy == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc failed!!!\r\n", "rtsp_bc_cb");
        return;
    }
    uint8_t* frame = copy + FRAME_HEADROOM;
    memcpy(frame, data, static_cast<size_t>(len));
    if (p_rua->talkback.codec == AUDIO_CODEC_AAC) {
        if (len > 6 && frame[0] == 0xFF && frame[1] >= 0xF0) {
            frame += 7; // the ADTS header
            len -= 7;
        }
        // A frame of just the 7 header bytes has nothing left to send.
        if (len > 0)
            rtp_aac_audio_tx(p_rua, frame, len, ts);
    } else {
        rtp_audio_tx(p_rua, frame, len, ts);
    }
    free(copy);
}

// Splits one AAC frame into fragments, each sent behind a 4-byte AU header section. The caller
// must provide 4 writable bytes before frame, and the frame's contents are partly overwritten. The
// result is the size of the last packet, or -1 as soon as one fragment fails; the rest is then not
// sent.
int rtp_aac_audio_tx(rtsp_client_user_agent* p_rua, uint8_t* frame, int len, uint32_t ts)
{
    // The AU header holds the size in 13 bits.
    if (len <= 0 || len > 0x1FFF) {
        packet_failed(p_rua, "packet size", len);
        return -1;
    }
    // The size takes the upper 13 bits and the lower 3, the index, stay 0: 200 bytes give 0x0640.
    // It is the size of the whole frame and is repeated in every fragment.
    uint16_t au_header = static_cast<uint16_t>(len << 3);
    int result = -1;
    for (int off = 0; off < len; off += RTSP_BC_AAC_FRAGMENT) {
        int n = len - off < RTSP_BC_AAC_FRAGMENT ? len - off : RTSP_BC_AAC_FRAGMENT;
        // Fragments must go out in ascending order, since this destroys the last 4 bytes of the
        // previous one. rtp_audio_build has already copied those into its own packet.
        uint8_t* p = frame + off - 4; // over bytes already sent (or the free room in front)
        p[0] = 0x00;
        p[1] = 0x10; // AU-headers-length: 16 bits
        p[2] = static_cast<uint8_t>(au_header >> 8);
        p[3] = static_cast<uint8_t>(au_header);
        // All fragments carry the same timestamp; only the last has the marker, which tells the
        // receiver that the frame is complete.
        result = rtp_audio_build(p_rua, p, n + 4, ts, off + n >= len ? 1 : 0);
        if (result < 0)
            return -1;
    }
    return result;
}

int rtp_audio_tx(rtsp_client_user_agent* p_rua, uint8_t* frame, int len, uint32_t ts)
{
    int codec = p_rua->talkback.codec;
    bool g711 = codec == AUDIO_CODEC_G711A || codec == AUDIO_CODEC_G711U;
    // G.711 is a continuous stream, so the marker flags only its start. It is repeated until a
    // packet has really been sent, because first_sent is set only then. Other codecs mark every
    // packet, each being a whole frame.
    int marker = g711 ? (p_rua->talkback.first_sent ? 0 : 1) : 1;
    int result = rtp_audio_build(p_rua, frame, len, ts, marker);
    // Statistics run only at debug level and for clear interleaved G.711. Failed packets are
    // reported too, with the last argument false.
    if (g711 && p_rua->talkback.channels > 0 && log_get_level() <= LL_DEBUG && rtsp_is_plain_tcp_backchannel(p_rua))
        rtsp_backchannel_stats_packet(p_rua, frame, len, ts, result >= 0);
    return result;
}

// Builds a packet without sending it or advancing the sequence number. The result is its length,
// with the interleaved header if there is one, or -1; the reason for a refusal is not passed on.
int rtsp_prepare_backchannel_packet(rtsp_client_user_agent* p_rua, uint8_t* buf, int size, const uint8_t* payload,
                                    int len, uint32_t ts, int marker)
{
    const char* stage = nullptr;
    int status = 0;
    return p_rua != nullptr ? prepare(p_rua, buf, size, payload, len, ts, marker, &stage, &status) : -1;
}

int rtp_audio_build(rtsp_client_user_agent* p_rua, uint8_t* payload, int len, uint32_t ts, int marker)
{
    uint8_t buf[RTSP_BC_PACKET_SIZE];
    const char* stage = nullptr;
    int status = 0;
    int n = prepare(p_rua, buf, RTSP_BC_PACKET_SIZE, payload, len, ts, marker, &stage, &status);
    if (n < 0) {
        packet_failed(p_rua, stage, status);
        return -1;
    }
    // Advanced before the send, so a failed send leaves a gap instead of reusing the number. Under
    // SRTP a number must not be used for two different packets with the same key.
    p_rua->talkback.sequence = (p_rua->talkback.sequence + 1) & 0xFFFF;
    bool tcp = interleaved(p_rua);
    int sent = tcp ? rtp_tcp_tx(p_rua, buf, n) : rtp_udp_tx(p_rua, RCUA_CH_BACKCHANNEL, buf, n);
    // A partial send counts as a failure too.
    if (sent != n) {
        packet_failed(p_rua, "transport send", sent);
        return -1;
    }
    if (!p_rua->talkback.first_sent) {
        p_rua->talkback.first_sent = 1;
        bool srtp = (p_rua->channels[RCUA_CH_BACKCHANNEL].flags & RCUA_CH_SRTP_KEYED) != 0;
        log_ios_print(LL_DEBUG, "Talkback: first %s audio packet sent (%s).\r\n", srtp ? "SRTP" : "RTP",
                      tcp ? "TCP" : "UDP");
    }
    return n;
}

int rtp_tcp_tx(rtsp_client_user_agent* p_rua, uint8_t* packet, int len)
{
    if (p_rua == nullptr || packet == nullptr || len <= 0)
        return -1;
    const char* bytes = reinterpret_cast<const char*>(packet);
    // Stays -1 unless a send path below replaces it, so a direct connection without an open
    // descriptor fails and still releases the lock.
    int result = -1;
    // The session's send lock: a packet's bytes never interleave with a request.
    rcua_tx_lock(p_rua);
    if (flags_of(p_rua) & (RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS | RCUA_FLAG_OVER_TLS))
        // The carrier's own write: TLS records, Base64 on the HTTP tunnel's POST
        // side (counted against its declared length), or one WebSocket frame.
        result = rcua_carrier_send(p_rua, bytes, len);
    else if (p_rua->fd > 0 && rtsp_conn_write_all(rcua_direct_io(p_rua), bytes, len, p_rua->carrier_timeout_ms))
        result = len;
    rcua_tx_unlock(p_rua);
    return result;
}

int rtp_udp_tx(rtsp_client_user_agent* p_rua, int channel, uint8_t* packet, int len)
{
    // Socket and destination come from the back channel's own record, so no other channel is
    // accepted.
    if (p_rua == nullptr || channel != RCUA_CH_BACKCHANNEL || packet == nullptr || len <= 0)
        return -1;
    const rtsp_channel& ch = p_rua->channels[RCUA_CH_BACKCHANNEL];
    if (ch.rtp_socket <= 0)
        return -1;
    // A local copy: the port is set in it below, and the agent's server_addr must stay as it is.
    ZR_SOCKADDR dest;
    if (flags_of(p_rua) & RCUA_FLAG_MULTICAST_USE) {
        // The group's address is resolved anew for each packet, and a failed lookup drops that
        // packet.
        if (!get_address_by_name(ch.destination, ZR_LOOKUP_UDP, &dest))
            return -1;
    } else {
        dest = p_rua->server_addr;
    }
    const sockaddr* sa = nullptr;
    socklen_t sa_len = 0;
    // IPv4 wins when the address holds both families.
    if (dest.has_ipv4) {
        dest.addr4.sin_port = htons(ch.media_port);
        sa = reinterpret_cast<const sockaddr*>(&dest.addr4);
        sa_len = sizeof(dest.addr4);
    } else if (dest.has_ipv6) {
        dest.addr6.sin6_port = htons(ch.media_port);
        sa = reinterpret_cast<const sockaddr*>(&dest.addr6);
        sa_len = sizeof(dest.addr6);
    } else {
        return -1;
    }
    // MSG_NOSIGNAL makes a failure come back as an error and not as SIGPIPE, which could end the
    // process.
    ssize_t n = sendto(ch.rtp_socket, packet, static_cast<size_t>(len), MSG_NOSIGNAL, sa, sa_len);
    return n < 0 ? -1 : static_cast<int>(n);
}
