// CRtspPlayer's header set-up of a new recording file: the video codec's
// four-character code and parameter sets, the audio track's WAVE format.
#include "media/player/rtsp_player.h"

#include "base/sys_log.h"
#include "media/avi/avi_write.h"
#include "media/codec/media_format.h"

#include <cstring>
#include <vector>

namespace {

const char* fcc_of_codec(int codec)
{
    switch (codec) {
    case VIDEO_CODEC_H264: return "H264";
    case VIDEO_CODEC_MP4: return "MP4V";
    case VIDEO_CODEC_JPEG: return "JPEG";
    case VIDEO_CODEC_H265: return "H265";
    default: return nullptr;
    }
}

struct AudioTrack {
    int audio_codec;
    uint16_t wave_tag;
};

const AudioTrack kAudioTracks[] = {
    {AUDIO_CODEC_G711A, AVI_WAVE_ALAW}, {AUDIO_CODEC_G711U, AVI_WAVE_MULAW}, {AUDIO_CODEC_G726, AVI_WAVE_G726},
    {AUDIO_CODEC_AAC, AVI_WAVE_AAC},    {AUDIO_CODEC_G722, AVI_WAVE_G722},
};

} // namespace

bool CRtspPlayer::onRecord()
{
    const bool p2p = m_p2pMode.load();
    avi_file_context* file = m_record.avi;
    log_ios_print(LL_INFO, "[onRecord] ENTER mode=%s pAviCtx=%p isRecording=%d\n", p2p ? "P2P" : "RTSP",
                  static_cast<void*>(file), int(isRecording()));
    if (file == nullptr)
        return false;

    std::vector<uint8_t> extra;
    int codec = 0;
    if (p2p) {
        codec = m_p2pCodec.load();
        if (codec == 0 || !m_p2pConfigValid.load()) {
            log_ios_print(LL_WARN, "[CRtspPlayer] P2P onRecord(): CONFIG not ready yet\n");
            m_p2pRecordPending.store(true);
            return false;
        }
        if (codec > VIDEO_CODEC_H265) {
            log_ios_print(LL_WARN, "[CRtspPlayer] P2P onRecord(): unsupported codec=%d\n", codec);
            return false;
        }
        avi_set_video_info(file, 0, 0, 0, fcc_of_codec(codec));
        extra.assign(m_p2pExtra, m_p2pExtra + m_p2pExtraLen);
    } else {
        const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
        codec = rua.video_codec;
        const char* fcc = fcc_of_codec(codec);
        if (fcc != nullptr)
            avi_set_video_info(file, 0, 0, 0, fcc);
        uint8_t vps[H26X_PARAM_SET_MAX], sps[H26X_PARAM_SET_MAX], pps[H26X_PARAM_SET_MAX];
        int vps_len = sizeof(vps), sps_len = sizeof(sps), pps_len = sizeof(pps);
        if (codec == VIDEO_CODEC_H264 && m_rtspClient.get_h264_params(sps, &sps_len, pps, &pps_len)) {
            extra.insert(extra.end(), sps, sps + sps_len);
            extra.insert(extra.end(), pps, pps + pps_len);
        } else if (codec == VIDEO_CODEC_H265 &&
                   m_rtspClient.get_h265_params(sps, &sps_len, pps, &pps_len, vps, &vps_len)) {
            extra.insert(extra.end(), vps, vps + vps_len);
            extra.insert(extra.end(), sps, sps + sps_len);
            extra.insert(extra.end(), pps, pps + pps_len);
        }
    }
    if (!extra.empty())
        avi_set_video_extra_info(file, extra.data(), int(extra.size()));

    if (!p2p) {
        const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
        for (const AudioTrack& track : kAudioTracks) {
            if (track.audio_codec != rua.audio_codec)
                continue;
            avi_set_audio_info(file, rua.audio_channels, rua.sample_rate, track.wave_tag);
            if (track.wave_tag == AVI_WAVE_AAC && rua.audio_config != nullptr && rua.audio_config_len > 0)
                avi_set_audio_extra_info(file, rua.audio_config, int(rua.audio_config_len));
        }
        if (rua.audio_codec == AUDIO_CODEC_OPUS)
            log_ios_print(LL_WARN, "[onRecord] Opus audio is not recorded; the recording keeps video only\n");
    }

    log_ios_print(LL_INFO, "[onRecord] FINALIZE codec=%d extra=%d ctxf_video=%p\n", codec, int(extra.size()),
                  (file->flags & AVI_FLAG_VIDEO) ? static_cast<void*>(file) : nullptr);
    avi_update_header(file);
    if (!extra.empty() && (file->flags & AVI_FLAG_VIDEO))
        recordVideo(extra.data(), int(extra.size()), 0, 0);
    return true;
}
