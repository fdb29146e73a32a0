// Test helper: runs the ffmpeg command to send RTP to a loopback port bound here,
// collects the packets, and decodes units with libavcodec.
#pragma once

#include "tests/media/rtp_packet_helper.h"

#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace vxtest {

// Runs a program (no shell) with its standard output (and, when asked, its error
// output) captured; the exit status, or -1 when it could not be started or ran for
// more than timeout_s seconds.
int run_program(const std::vector<std::string>& argv, std::string* output, int timeout_s = 180,
                std::string* error_output = nullptr);

struct FfmpegRtp {
    std::vector<Bytes> packets;  // in arrival order
    std::string sdp;             // the session description ffmpeg wrote
    std::string encoding_name;   // from a=rtpmap, or the static payload type's name
    std::string fmtp;            // the a=fmtp parameters (after "<pt> ")
    std::string log;             // ffmpeg's messages
    int exit_status = -1;
};

// ffmpeg <input_args> -f rtp -sdp_file <tmp> rtp://127.0.0.1:<port>?rtcpport=<port2>&pkt_size=<n>
bool ffmpeg_to_rtp(const std::vector<std::string>& input_args, FfmpegRtp* out, int pkt_size = 1200);

// The value of name=value in an fmtp line ("" when absent).
std::string fmtp_value(const std::string& fmtp, const std::string& name);

// A libavcodec decoder that counts frames and keeps the size of the last one.
class AvDecoder {
public:
    AvDecoder(int av_codec_id, const Bytes& extradata = {}, int sample_rate = 0, int channels = 0);
    ~AvDecoder();
    AvDecoder(const AvDecoder&) = delete;
    AvDecoder& operator=(const AvDecoder&) = delete;

    bool ok() const { return ctx_ != nullptr; }
    // Sends one unit (copied with padding) and takes every frame ready.
    void decode(const uint8_t* data, int len);
    // Drains the decoder.
    void flush();

    int frames = 0;
    int width = 0;
    int height = 0;
    long samples = 0;
    int errors = 0;
    // Luma plane of every frame, row by row without padding.
    std::vector<Bytes> luma;
    bool keep_luma = false;

private:
    void receive();
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

} // namespace vxtest
