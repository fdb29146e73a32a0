// CRtspPlayer's description of its stream for a new recording file: the video
// codec and parameter sets, the audio track as the session negotiated it.
#include "media/player/rtsp_player.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"

// Describes the stream for a recording from one of two sources: the configuration onP2PConfig
// cached in P2P mode, otherwise the RTSP session's negotiated values. In P2P mode without a valid
// configuration it sets m_p2pRecordPending and returns false; onP2PConfig later sees that flag and
// calls record() again. A P2P description leaves the audio fields untouched.
bool CRtspPlayer::recordFormat(RecordStreamFormat& format)
{
    const bool p2p = m_p2pMode.load();
    log_ios_print(LL_INFO, "[onRecord] stream of mode=%s\n", p2p ? "P2P" : "RTSP");
    if (p2p) {
        const int codec = m_p2pCodec.load();
        if (codec == 0 || !m_p2pConfigValid.load()) {
            log_ios_print(LL_WARN, "[CRtspPlayer] P2P onRecord(): CONFIG not ready yet\n");
            m_p2pRecordPending.store(true);
            return false;
        }
        // Waiting cannot help here, so unlike the case above this refusal does not set the pending
        // flag.
        if (codec > VIDEO_CODEC_H265) {
            log_ios_print(LL_WARN, "[CRtspPlayer] P2P onRecord(): unsupported codec=%d\n", codec);
            return false;
        }
        format.videoCodec = codec;
        // onP2PConfig raises the valid flag only after storing a length of 1 to P2P_CONFIG_MAX.
        format.videoExtra.assign(m_p2pExtra, m_p2pExtra + m_p2pExtraLen);
        return true;
    }
    const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
    format.videoCodec = rua.video_codec;
    uint8_t vps[H26X_PARAM_SET_MAX], sps[H26X_PARAM_SET_MAX], pps[H26X_PARAM_SET_MAX];
    // Each length starts as its buffer's size and is read back as the byte count to append.
    int vps_len = sizeof(vps), sps_len = sizeof(sps), pps_len = sizeof(pps);
    std::vector<uint8_t>& extra = format.videoExtra;
    if (rua.video_codec == VIDEO_CODEC_H264 && m_rtspClient.get_h264_params(sps, &sps_len, pps, &pps_len)) {
        extra.insert(extra.end(), sps, sps + sps_len);
        extra.insert(extra.end(), pps, pps + pps_len);
    } else if (rua.video_codec == VIDEO_CODEC_H265 &&
               m_rtspClient.get_h265_params(sps, &sps_len, pps, &pps_len, vps, &vps_len)) {
        extra.insert(extra.end(), vps, vps + vps_len);
        extra.insert(extra.end(), sps, sps + sps_len);
        extra.insert(extra.end(), pps, pps + pps_len);
    }
    // Reached even when no parameter sets were obtained: videoExtra then gains nothing and the
    // result is still true.
    format.audioCodec = rua.audio_codec;
    format.audioChannels = rua.audio_channels;
    format.audioSampleRate = rua.sample_rate;
    if (rua.audio_config != nullptr && rua.audio_config_len > 0)
        format.audioConfig.assign(rua.audio_config, rua.audio_config + rua.audio_config_len);
    return true;
}
