// P2P delivery into an RTSP player: the shared handle, the codec configuration
// and the access units pushed by the remote-access bridge.
#include "media/player/rtsp_player_p2p.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/player/rtsp_player.h"

#include <cstring>

int p2p_delivery_config(P2PPlayerDelivery* delivery, int codec, const uint8_t* extradata, int len)
{
    if (delivery == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(delivery->mutex);
    if (delivery->player == nullptr)
        return 0;
    delivery->player->onP2PConfig(codec, extradata, len);
    // The decoder copies the configuration; it does not write to it.
    delivery->player->openVideo(codec, const_cast<uint8_t*>(extradata), extradata != nullptr ? len : 0);
    return 1;
}

int p2p_delivery_push(P2PPlayerDelivery* delivery, uint8_t* data, int len)
{
    if (delivery == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(delivery->mutex);
    if (delivery->player == nullptr)
        return 0;
    delivery->player->pushRtpData(data, len);
    return 1;
}

std::shared_ptr<P2PPlayerDelivery> CRtspPlayer::p2pDelivery()
{
    if (m_p2pDelivery == nullptr) {
        m_p2pDelivery = std::make_shared<P2PPlayerDelivery>();
        m_p2pDelivery->player = this;
    }
    return m_p2pDelivery;
}

void CRtspPlayer::retireP2PDelivery()
{
    if (m_p2pDelivery == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_p2pDelivery->mutex);
        m_p2pDelivery->player = nullptr;
    }
    m_p2pDelivery.reset();
}

void CRtspPlayer::clearP2PConfig()
{
    m_p2pCodec.store(0);
    m_p2pConfigValid.store(false);
    m_p2pExtraLen = 0;
    memset(m_p2pExtra, 0, sizeof(m_p2pExtra));
}

void CRtspPlayer::onP2PConfig(int codec, const unsigned char* extradata, int len)
{
    log_ios_print(LL_INFO, "[CRtspPlayer] onP2PConfig(): codec=%d extra_len=%d\n", codec, len);
    m_p2pMode.store(true);
    m_p2pCodec.store(codec);
    m_videoCodec.store(codec);
    m_p2pConfigValid.store(false);
    // The length is kept only with the bytes: a longer configuration is not
    // copied, and no later reader may take its length for the buffer's.
    m_p2pExtraLen = 0;
    if (extradata != nullptr && len >= 1 && len <= P2P_CONFIG_MAX) {
        memcpy(m_p2pExtra, extradata, static_cast<size_t>(len));
        m_p2pExtraLen = len;
        m_p2pConfigValid.store(true);
    }
    if (m_p2pRecordPending.load() && !isRecording()) {
        log_ios_print(LL_INFO, "[CRtspPlayer] P2P CONFIG ready → retry record('%s')\n",
                      m_recorder.baseName().toUtf8().constData());
        m_p2pRecordPending.store(false);
        record(m_recorder.baseName());
    }
}

void CRtspPlayer::pushRtpData(unsigned char* data, int len)
{
    if (data == nullptr || len <= 0)
        return;
    if (m_p2pMode.load() && m_p2pStartMs.load() == 0) {
        uint32_t now = sys_os_get_ms();
        m_p2pStartMs.store(now != 0 ? now : 1);
    }
    if (!m_p2pDecoderOpened) {
        m_p2pDecoderOpened = true;
        int codec = m_p2pMode.load() ? m_p2pCodec.load() : VIDEO_CODEC_H264;
        openVideo(codec < VIDEO_CODEC_MP4 ? VIDEO_CODEC_H264 : codec, nullptr, 0);
    }
    // Timestamp 0: the clock stays unanchored and the video thread paces by frame rate.
    playVideo(data, len, 0, 0);
}
