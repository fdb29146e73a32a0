// Wraps a received payload in an FFmpeg packet for one decode call.
#include "media/decode/payload_packet.h"

int decode_payload(unsigned char* data, int len, long long pts, const std::function<int(AVPacket*)>& decode)
{
    if (data == nullptr || len <= 0)
        return 0;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
        return 0;
    packet->data = data;
    packet->size = len;
    packet->pts = pts;
    packet->dts = pts;
    int ret = decode(packet);
    av_packet_free(&packet);
    return ret;
}
