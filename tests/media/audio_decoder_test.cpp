// Audio decoder: G.711, G.722, G.726, AAC and Opus payloads to 16-bit interleaved
// PCM, compared with libavcodec's own decoding and with G.711's tables.
#include "media/decode/audio_decoder.h"

#include "media/codec/media_format.h"
#include "tests/base/kit_log_capture.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/common.h>
}

#include <cmath>
#include <cstring>

using namespace vxtest;

namespace {

// Collects what the decoder delivers through its callback: all samples in one run, and one pts for
// each 16-bit frame.
struct PcmSink {
    std::vector<int16_t> samples; // interleaved
    std::vector<int64_t> pts;
    int frames = 0;
    int bad_format = 0;
    int channels = 0;
    static void callback(AVFrame* frame, void* user)
    {
        auto* sink = static_cast<PcmSink*>(user);
        sink->frames++;
        // A frame in another format is only counted, since reading its data as int16_t would give
        // wrong values or run past the buffer.
        if (frame->format != AV_SAMPLE_FMT_S16) {
            sink->bad_format++;
            return;
        }
        sink->channels = frame->ch_layout.nb_channels;
        const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
        // nb_samples counts per channel, so an interleaved stereo frame of 1024 holds 2048 values.
        sink->samples.insert(sink->samples.end(), data, data + static_cast<size_t>(frame->nb_samples) * sink->channels);
        sink->pts.push_back(frame->pts);
    }
};

// One sample of a decoded frame as a 16-bit value, the way a float is cut to 16 bits.
int16_t sample_s16(const AVFrame* frame, int index, int channel)
{
    // Packed formats keep all channels in data[0], so sample 3 of channel 1 in stereo is at 3 * 2
    // + 1 = 7. Planar formats have one array per channel, indexed by the sample alone. Float 1.0
    // scales to 32768, which the clip brings down to 32767.
    int channels = frame->ch_layout.nb_channels;
    switch (frame->format) {
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(frame->data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(frame->data[channel])[index];
    case AV_SAMPLE_FMT_FLT:
        return av_clip_int16(lrintf(reinterpret_cast<const float*>(frame->data[0])[index * channels + channel] * 32768));
    case AV_SAMPLE_FMT_FLTP: return av_clip_int16(lrintf(reinterpret_cast<const float*>(frame->data[channel])[index] * 32768));
    default: ADD_FAILURE() << "sample format " << frame->format; return 0;
    }
}

// libavcodec's own decoding, cut to 16-bit interleaved by the test.
std::vector<int16_t> reference_decode(AVCodecID id, int rate, int channels, int bits, const std::vector<Bytes>& packets)
{
    std::vector<int16_t> out;
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    // Must be set before avcodec_open2, because the G.726 decoder takes its code size from it. For
    // the other codecs bits is 0 and the field keeps its default.
    if (bits > 0)
        ctx->bits_per_coded_sample = bits;
    EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (const Bytes& p : packets) {
        // av_new_packet adds the zeroed padding libavcodec needs behind the data, which the
        // vector's own storage does not have.
        av_new_packet(packet, static_cast<int>(p.size()));
        memcpy(packet->data, p.data(), p.size());
        avcodec_send_packet(ctx, packet);
        // The packet can be released at once: the decoder holds its own reference to whatever it
        // still needs.
        av_packet_unref(packet);
        // One packet may give no frame or several, so frames are taken until the decoder asks for
        // more input. No flush packet follows the last one.
        while (avcodec_receive_frame(ctx, frame) == 0) {
            for (int i = 0; i < frame->nb_samples; i++)
                for (int c = 0; c < channels; c++)
                    out.push_back(sample_s16(frame, i, c));
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return out;
}

// G.711 expansion as the recommendation's tables give it.
int16_t alaw_to_linear(uint8_t a)
{
    // A-law is sent with every second bit inverted; the XOR restores sign, segment and step. Code
    // 0xD5 becomes 0x80: segment 0, step 0, result +8.
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    // Segment 0 only adds half a step, 8. Higher segments also add the leading 256 (0x108 = 256 +
    // 8) and double with each segment: 0xAA becomes 0xFF, so (240 + 264) << 6 = 32256.
    int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    // In A-law a set top bit means a positive sample, the reverse of the test in ulaw_to_linear.
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

int16_t ulaw_to_linear(uint8_t u)
{
    // Mu-law is sent with all bits inverted. The bias 0x84 (132) is added before the shift and
    // taken off at the end: 0xFF gives 132 - 132 = 0, and 0x00 gives 132 - (252 << 7) = -32124.
    u = static_cast<uint8_t>(~u);
    int t = (((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// One codec setup: how the test encodes the source, what it passes to init, and what the decoder
// must then report.
struct AudioCase {
    const char* name;
    int audio_codec; // AudioCodecType
    AVCodecID id;
    const char* encoder;
    int rate;
    int channels;
    int64_t bit_rate;
    int bits;          // given to init
    int coded_bits;    // what the stream really uses (G.726), 0 otherwise
    bool resamples;
};

class AudioDecoderCodec : public ::testing::TestWithParam<AudioCase> {};

} // namespace

TEST_P(AudioDecoderCodec, DecodesToInterleaved16BitAsLibavcodecDoes)
{
    // The source has at least 8192 samples, enough for two full G.726 packets; at 48 kHz a quarter
    // of a second, 12000, is longer and is used instead.
    const AudioCase& c = GetParam();
    // G.726 packets hold up to 4096 samples.
    std::vector<int16_t> source = sine_samples(c.rate, c.channels, std::max(c.rate / 4, 8192), 440, 8000);
    EncodedAudio encoded;
    ASSERT_TRUE(encode_audio(c.encoder, c.rate, c.channels, c.bit_rate, source, &encoded)) << c.encoder;

    CAudioDecoder decoder;
    ASSERT_EQ(decoder.init(c.audio_codec, c.rate, c.channels, c.bits), 1);
    EXPECT_EQ(decoder.isResampling(), c.resamples);
    EXPECT_EQ(decoder.getSampleRate(), c.rate);
    EXPECT_EQ(decoder.getChannels(), c.channels);
    PcmSink sink;
    decoder.setCallback(PcmSink::callback, &sink);
    size_t coded_bytes = 0;
    for (size_t i = 0; i < encoded.packets.size(); i++) {
        // Decoding works on a copy, so reference_decode later gets the packets exactly as they
        // were encoded.
        Bytes p = encoded.packets[i];
        coded_bytes += p.size();
        EXPECT_EQ(decoder.decode(p.data(), static_cast<int>(p.size()), 1000LL * static_cast<long long>(i)), 1);
    }
    decoder.uninit();

    EXPECT_EQ(sink.bad_format, 0);
    EXPECT_EQ(sink.channels, c.channels);
    ASSERT_FALSE(sink.pts.empty());
    EXPECT_EQ(sink.pts[0], 0);
    // The reference gets coded_bits, the real code size, while the decoder under test got bits.
    // The G.726 row with bits 0 thus checks that the decoder falls back to 2-bit codes.
    std::vector<int16_t> expected = reference_decode(c.id, c.rate, c.channels, c.coded_bits, encoded.packets);
    ASSERT_EQ(sink.samples.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < expected.size(); i++)
        worst = std::max(worst, std::abs(int(sink.samples[i]) - int(expected[i])));
    // A difference of one step is allowed because float samples may be rounded differently by the
    // decoder's conversion and by lrintf.
    EXPECT_LE(worst, 1);
    if (c.coded_bits > 0) { // G.726: every byte carries 8 / bits samples
        // With 2-bit codes a byte gives 4 samples, with 4-bit codes 2.
        EXPECT_EQ(sink.samples.size(), coded_bytes * 8 / static_cast<size_t>(c.coded_bits));
    }

    // The sound survives: the decoded signal carries the sine's energy.
    double energy = 0;
    // Matching the reference is not enough, as both could be silent. A sine of amplitude 8000 has
    // an RMS of about 5657, and at least half of that must remain.
    for (int16_t s : sink.samples)
        energy += double(s) * s;
    double rms = std::sqrt(energy / static_cast<double>(sink.samples.size()));
    EXPECT_GT(rms, 8000 / std::sqrt(2.0) * 0.5);
}

// AAC and Opus decode to float and need converting, hence resamples is true although the rate
// stays the same. G.711, G.722 and G.726 already come out as 16-bit. The G.726 bit rates fix the
// code size: 16000 / 8000 = 2 bits, 32000 / 8000 = 4.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AudioDecoderCodec,
    ::testing::Values(AudioCase{"PCMA", AUDIO_CODEC_G711A, AV_CODEC_ID_PCM_ALAW, "pcm_alaw", 8000, 1, 0, 16, 0, false},
                      AudioCase{"PCMU", AUDIO_CODEC_G711U, AV_CODEC_ID_PCM_MULAW, "pcm_mulaw", 8000, 1, 0, 16, 0, false},
                      AudioCase{"G722", AUDIO_CODEC_G722, AV_CODEC_ID_ADPCM_G722, "g722", 16000, 1, 0, 0, 0, false},
                      AudioCase{"G726_2bit_default", AUDIO_CODEC_G726, AV_CODEC_ID_ADPCM_G726, "g726", 8000, 1, 16000, 0, 2, false},
                      AudioCase{"G726_4bit", AUDIO_CODEC_G726, AV_CODEC_ID_ADPCM_G726, "g726", 8000, 1, 32000, 4, 4, false},
                      AudioCase{"AAC_mono", AUDIO_CODEC_AAC, AV_CODEC_ID_AAC, "aac", 16000, 1, 48000, 0, 0, true},
                      AudioCase{"AAC_stereo", AUDIO_CODEC_AAC, AV_CODEC_ID_AAC, "aac", 48000, 2, 128000, 0, 0, true},
                      AudioCase{"Opus", AUDIO_CODEC_OPUS, AV_CODEC_ID_OPUS, "libopus", 48000, 2, 64000, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioDecoder, G711MatchesTheTables)
{
    // G.711 codes one sample per byte, so a single 256-byte packet covers the whole table, and
    // sample i belongs to code i.
    Bytes every_code(256);
    for (int i = 0; i < 256; i++)
        every_code[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int law : {AUDIO_CODEC_G711A, AUDIO_CODEC_G711U}) {
        SCOPED_TRACE(law);
        CAudioDecoder decoder;
        ASSERT_EQ(decoder.init(law, 8000, 1, 16), 1);
        EXPECT_FALSE(decoder.isResampling()); // already 16-bit: passed through
        PcmSink sink;
        decoder.setCallback(PcmSink::callback, &sink);
        ASSERT_EQ(decoder.decode(every_code.data(), 256, 5), 1);
        ASSERT_EQ(sink.samples.size(), 256u);
        // One packet gives one frame, which carries the timestamp passed to decode.
        EXPECT_EQ(sink.pts, std::vector<int64_t>{5});
        for (int i = 0; i < 256; i++) {
            int16_t want = law == AUDIO_CODEC_G711A ? alaw_to_linear(static_cast<uint8_t>(i)) : ulaw_to_linear(static_cast<uint8_t>(i));
            EXPECT_EQ(sink.samples[static_cast<size_t>(i)], want) << "code " << i;
        }
    }
}

TEST(AudioDecoder, BadFormatsAndCodesAreRefused)
{
    KitLogCapture log;
    struct Row {
        int codec, rate, channels;
    };
    // No channels, a negative channel count, a negative rate and far too many channels must each
    // leave the decoder uninitialised.
    for (Row r : {Row{AUDIO_CODEC_G711A, 8000, 0}, Row{AUDIO_CODEC_G711A, 8000, -2}, Row{AUDIO_CODEC_G711U, -8000, 1},
                  Row{AUDIO_CODEC_AAC, 8000, 1000}}) {
        CAudioDecoder decoder;
        EXPECT_EQ(decoder.init(r.codec, r.rate, r.channels, 0), 0) << r.rate << " " << r.channels;
        EXPECT_FALSE(decoder.isInited());
    }
    // Checked after the loop, so one refused row is enough to satisfy it.
    EXPECT_TRUE(log.mentions("init, invalid audio format"));

    CAudioDecoder unknown;
    EXPECT_EQ(unknown.init(42, 8000, 1, 0), 0);
    EXPECT_TRUE(log.has("ERROR", "init, m_pCodec is NULL"));
    uint8_t payload[4] = {1, 2, 3, 4};
    // After a failed init, decode must report failure and flush must return without a codec to
    // work on.
    EXPECT_EQ(unknown.decode(payload, 4, 0), 0);
    unknown.flush();

    // A clock rate of 0 cannot be resampled: refused, released, no division by it.
    CAudioDecoder zero_rate;
    EXPECT_EQ(zero_rate.init(AUDIO_CODEC_AAC, 0, 1, 0), 0);
    EXPECT_FALSE(zero_rate.isInited());
    EXPECT_FALSE(zero_rate.isResampling());
    EXPECT_EQ(zero_rate.decode(payload, 4, 0), 0);
}

TEST(AudioDecoder, GarbageIsAnErrorAndTheStreamGoesOn)
{
    std::vector<int16_t> source = sine_samples(16000, 1, 4096, 300, 6000);
    EncodedAudio encoded;
    ASSERT_TRUE(encode_audio("aac", 16000, 1, 32000, source, &encoded));

    KitLogCapture log;
    CAudioDecoder decoder;
    ASSERT_EQ(decoder.init(AUDIO_CODEC_AAC, 16000, 1, 0), 1);
    PcmSink sink;
    decoder.setCallback(PcmSink::callback, &sink);
    Bytes garbage = repeat(0xff, 300);
    EXPECT_EQ(decoder.decode(garbage.data(), static_cast<int>(garbage.size()), 0), 0);
    // The garbage may be refused when it is submitted or only when a frame is fetched, so either
    // message will do.
    EXPECT_TRUE(log.has("ERROR", "decode, error submitting the packet to the decoder") ||
                log.has("ERROR", "decode, error during decoding"))
        << log.text();
    // Only the first 3 bytes of a real packet. The result is left unchecked; what matters is that
    // the stream still decodes afterwards.
    Bytes truncated(encoded.packets[1].begin(), encoded.packets[1].begin() + 3);
    decoder.decode(truncated.data(), static_cast<int>(truncated.size()), 0);
    EXPECT_EQ(decoder.decode(nullptr, 0, 0), 0); // an empty payload does not end the stream
    // Drops whatever the broken packets delivered. The object stays at the same address, so the
    // callback's pointer remains valid.
    sink = PcmSink();

    for (Bytes p : encoded.packets)
        EXPECT_EQ(decoder.decode(p.data(), static_cast<int>(p.size()), 0), 1);
    EXPECT_EQ(sink.bad_format, 0);
    // An AAC frame holds 1024 samples per channel. With mono, every good packet must give a full
    // frame, including the first after the garbage.
    EXPECT_EQ(sink.samples.size(), encoded.packets.size() * 1024);
}
