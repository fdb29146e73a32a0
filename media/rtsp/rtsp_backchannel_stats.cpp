// Diagnostics of G.711 talk-back over plain RTSP/TCP: per-window counts of
// packets, timing, sizes and the level of the audio sent (ITU-T G.711 decoding).
#include "media/rtsp/rtsp_backchannel.h"

#include "base/sys_log.h"
#include "base/sys_os.h"
#include "media/codec/media_format.h"

#include <cmath>

namespace {

// Collects figures on G.711 packets and logs them about every three seconds.
// rtsp_backchannel_stats_packet adds one packet to the counters in the session's talk-back block
// and, once the window is old enough, calls the summary, which prints and clears them. Nothing
// here runs on a timer, so without packets a window stays open until the release of the
// microphone, which calls the summary for the last partial window.
constexpr uint32_t WINDOW_MS = 3000;
// RMS 184 over a packet counts it as active.
constexpr double ACTIVE_ENERGY_PER_SAMPLE = 33856.0;

int16_t alaw_to_linear(uint8_t a)
{
    // A-law travels with every second bit inverted. With that undone, 0xD5 becomes 0x80 and
    // decodes to 8, the smallest positive value.
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    switch (seg) {
    case 0: t += 8; break;
    case 1: t += 0x108; break;
    default:
        t += 0x108;
        t <<= seg - 1;
    }
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

int16_t ulaw_to_linear(uint8_t u)
{
    // 0xFF inverts to 0, gives t = 0x84 and decodes to 0.
    u = static_cast<uint8_t>(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

double dbfs(double v) { return v < 1.0 ? -96.0 : 20.0 * std::log10(v / 32768.0); }

} // namespace

void rtsp_backchannel_stats_packet(rtsp_client_user_agent* p_rua, const uint8_t* frame, int len, uint32_t ts,
                                   bool sent)
{
    rtsp_talkback& tb = p_rua->talkback;
    uint32_t now = sys_os_get_ms();
    // A step of 0 marks the first packet, which has no predecessor to measure a gap or step
    // against.
    if (tb.expected_step == 0) {
        tb.window_start_ms = now;
    } else {
        uint32_t gap = now - tb.last_packet_ms;
        if (gap > tb.largest_gap_ms)
            tb.largest_gap_ms = gap;
        // Unsigned subtraction keeps the step right when the timestamp wraps: from 0xFFFFFFB0 to
        // 0x50 is 160.
        if (ts - tb.last_timestamp != tb.expected_step)
            tb.bad_timestamp_steps++;
    }
    tb.last_packet_ms = now;
    tb.last_timestamp = ts;
    // G.711 has one byte per sample and channel, so 320 stereo bytes make the next packet's
    // expected step 160.
    tb.expected_step = static_cast<uint32_t>(len / (tb.channels > 0 ? tb.channels : 1));
    tb.packets++;
    if (sent && frame != nullptr && len > 0) {
        tb.packets_sent++;
        double sum = 0;
        for (int i = 0; i < len; i++)
            sum += tb.codec == AUDIO_CODEC_G711A ? alaw_to_linear(frame[i]) : ulaw_to_linear(frame[i]);
        double mean = sum / len;
        double dev = 0;
        for (int i = 0; i < len; i++) {
            int s = tb.codec == AUDIO_CODEC_G711A ? alaw_to_linear(frame[i]) : ulaw_to_linear(frame[i]);
            uint32_t mag = static_cast<uint32_t>(s < 0 ? -s : s);
            if (mag > tb.peak)
                tb.peak = mag;
            // Measured from the packet's mean, so a constant offset in the signal does not count
            // as sound; the peak is taken from the samples as they are.
            dev += (s - mean) * (s - mean);
        }
        if (dev > 0)
            tb.energy += dev;
        tb.samples += static_cast<uint32_t>(len);
        if (dev >= ACTIVE_ENERGY_PER_SAMPLE * len)
            tb.active_frames++;
    }
    if (len != tb.channels * 160)
        tb.bad_packet_sizes++;
    if (now - tb.window_start_ms >= WINDOW_MS)
        rtsp_log_tcp_backchannel_summary(p_rua);
}

void rtsp_log_tcp_backchannel_summary(rtsp_client_user_agent* p_rua)
{
    if (p_rua == nullptr)
        return;
    rtsp_talkback& tb = p_rua->talkback;
    if (tb.packets == 0)
        return;
    double rms = tb.samples > 0 ? std::sqrt(tb.energy / tb.samples) : 0.0;
    log_ios_print(LL_DEBUG,
                  "Talkback: RTP/TCP channel=%u G.711 sent=%u/%u elapsed_ms=%u max_gap_ms=%u bad_timestamp_steps=%u "
                  "bad_packet_sizes=%u tx_rms_dbfs=%.1f tx_peak_dbfs=%.1f tx_active_frames=%u.\r\n",
                  p_rua->channels[RCUA_CH_BACKCHANNEL].interleaved, tb.packets_sent, tb.packets,
                  sys_os_get_ms() - tb.window_start_ms, tb.largest_gap_ms, tb.bad_timestamp_steps,
                  tb.bad_packet_sizes, dbfs(rms), tb.peak == 0 ? -96.0 : dbfs(tb.peak), tb.active_frames);
    tb.packets = tb.packets_sent = tb.bad_timestamp_steps = tb.bad_packet_sizes = tb.largest_gap_ms = 0;
    tb.samples = tb.active_frames = tb.peak = 0;
    tb.energy = 0;
    tb.window_start_ms = tb.last_packet_ms;
}
