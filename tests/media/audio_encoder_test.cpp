// CAudioEncoder: frame sizes, resampling, the AAC fmtp line, callbacks, the
// bounded sample buffer, and tones that survive a round trip through CAudioDecoder.
#include "media/audio/audio_encoder.h"
#include "media/codec/media_format.h"
#include "media/decode/audio_decoder.h"
#include "tests/media/audio_tone.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds synthesised sine PCM to CAudioEncoder and checks what comes out through its callback. A
// test fills an AudioEncoderParam with param, calls init, then pushes 20 ms blocks with feed_sine;
// the encoder hands each packet to keep, which files it in the Sink passed as the user pointer.
// The round-trip test then runs the Sink through CAudioDecoder with decode_all and measures the
// tone that is left. Callbacks hold a bare Sink pointer, so a Sink is declared before the encoder
// that writes to it.
struct Sink {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int> samples;
};

// Copies the bytes into the Sink, so the packets stay readable whatever the encoder does with its
// buffer afterwards. Both vectors grow together: samples[i] belongs to packets[i].
void keep(unsigned char* data, int len, int samples, void* user)
{
    auto* s = static_cast<Sink*>(user);
    s->packets.emplace_back(data, data + len);
    s->samples.push_back(samples);
}

// Starts from a zeroed struct and fixes both sample formats to interleaved 16-bit, which is what
// feed_sine supplies. A kbps of 0 names no rate.
AudioEncoderParam param(int src_rate, int src_channels, int codec, int dst_rate, int dst_channels, int kbps = 0)
{
    AudioEncoderParam p{};
    p.SrcSamplerate = src_rate;
    p.SrcChannels = src_channels;
    p.SrcSamplefmt = AV_SAMPLE_FMT_S16;
    p.DstCodec = codec;
    p.DstSamplerate = dst_rate;
    p.DstChannels = dst_channels;
    p.DstBitrate = kbps;
    p.DstSamplefmt = AV_SAMPLE_FMT_S16;
    return p;
}

// Feeds `seconds` of a sine in 20 ms blocks, as the capture does.
void feed_sine(CAudioEncoder& enc, int rate, int channels, double hz, double seconds)
{
    // Samples per channel in 20 ms: 160 at 8000 Hz, 882 at 44100 Hz, 960 at 48000 Hz.
    int block = rate / 50;
    std::vector<int16_t> pcm = vxtest::sine_samples(rate, channels, static_cast<int>(rate * seconds), hz, 12000);
    // Only whole blocks are fed; a shorter tail would be left out. Offsets count int16_t values
    // over all channels, while encode takes bytes, hence the factor 2: a 48 kHz stereo block is
    // 960 * 2 * 2 = 3840 bytes.
    for (size_t off = 0; off + static_cast<size_t>(block * channels) <= pcm.size();
         off += static_cast<size_t>(block * channels))
        enc.encode(reinterpret_cast<unsigned char*>(pcm.data() + off), block * channels * 2);
}

TEST(AudioEncoder, G711PacketsAre20msWhateverTheCaptureFormat)
{
    struct Case {
        int src_rate, src_channels, codec;
    };
    const Case cases[] = {
        {8000, 1, AUDIO_CODEC_G711A},
        {8000, 1, AUDIO_CODEC_G711U},
        {48000, 2, AUDIO_CODEC_G711U}, // resampled before buffering
        {44100, 1, AUDIO_CODEC_G711A},
    };
    for (const Case& c : cases) {
        Sink sink; // outlives the encoder, whose end drains into it
        CAudioEncoder enc;
        enc.addCallback(keep, &sink);
        AudioEncoderParam p = param(c.src_rate, c.src_channels, c.codec, 8000, 1);
        ASSERT_EQ(enc.init(&p), 1);
        EXPECT_EQ(enc.frameSize(), 160);
        EXPECT_EQ(enc.bufferSamples(), 65536); // the codec has no frame size of its own
        feed_sine(enc, c.src_rate, c.src_channels, 1000, 1.0);
        // One second makes 50 frames of 20 ms. The encoder is still open here, so the bound of 48
        // leaves room for samples that resampling has not yet released.
        ASSERT_GE(sink.packets.size(), 48u) << c.src_rate;
        for (size_t i = 0; i < sink.packets.size(); i++) {
            // G.711 codes each sample in one byte, so 160 samples are 160 bytes.
            ASSERT_EQ(sink.packets[i].size(), 160u);
            ASSERT_EQ(sink.samples[i], 160);
        }
    }
}

TEST(AudioEncoder, FrameSizesAndBitRatesByCodec)
{
    struct Case {
        int codec, rate, kbps, frame_size;
        int64_t bit_rate;
    };
    // With kbps 0 the expected rate is the codec's default: AAC at 16 kHz mono gives 16000 * 16 /
    // 7 = 36571 in integer arithmetic. A given kbps wins over it, so 32 becomes 32000. The G.722
    // frame of 320 samples is again 20 ms, at 16 kHz.
    const Case cases[] = {
        {AUDIO_CODEC_AAC, 16000, 0, 1024, 16000 * 16 / 7},
        {AUDIO_CODEC_G722, 16000, 0, 320, 64000},
        {AUDIO_CODEC_G711A, 8000, 0, 160, 64000},
        {AUDIO_CODEC_G711A, 8000, 32, 160, 32000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAudioEncoder::computeBitrate(static_cast<AVCodecID>(to_audio_avcodecid(c.codec)), c.rate, 1,
                                                c.kbps),
                  c.bit_rate);
        CAudioEncoder enc;
        AudioEncoderParam p = param(c.rate, 1, c.codec, c.rate, 1, c.kbps);
        ASSERT_EQ(enc.init(&p), 1) << c.codec;
        EXPECT_EQ(enc.frameSize(), c.frame_size) << c.codec;
    }
    EXPECT_EQ(CAudioEncoder::computeBitrate(AV_CODEC_ID_ADPCM_G726, 8000, 1, 0), 16000);
    EXPECT_EQ(CAudioEncoder::computeBitrate(AV_CODEC_ID_OPUS, 48000, 2, 0), 96000);
}

TEST(AudioEncoder, AacUses1024SampleFramesAndGivesItsFmtpLine)
{
    Sink sink;
    CAudioEncoder enc;
    enc.addCallback(keep, &sink);
    AudioEncoderParam p = param(16000, 1, AUDIO_CODEC_AAC, 16000, 1);
    ASSERT_EQ(enc.init(&p), 1);
    EXPECT_EQ(enc.frameSize(), 1024);
    // Here the buffer is 64 codec frames, which happens to equal the 65536 samples used for codecs
    // without a frame size.
    EXPECT_EQ(enc.bufferSamples(), 1024 * 64);
    feed_sine(enc, 16000, 1, 1000, 1.0);
    // 16000 samples hold 15 full frames of 1024. The looser bound allows for frames the encoder
    // still holds back.
    ASSERT_GE(sink.packets.size(), 10u);
    for (int s : sink.samples)
        EXPECT_EQ(s, 1024);

    unsigned char* extra = nullptr;
    int extra_len = 0;
    ASSERT_EQ(enc.getExtraData(&extra, &extra_len), 1);
    // AAC LC, 16 kHz, mono (FFmpeg may add its explicit no-SBR extension behind).
    ASSERT_GE(extra_len, 2);
    // The two bytes are 00010 1000 0001 000 in bits: object type 2 (AAC LC), frequency index 8 (16
    // kHz), one channel, then three zero flags.
    EXPECT_EQ(extra[0], 0x14);
    EXPECT_EQ(extra[1], 0x08);
    std::string hex;
    // The config value is the whole extradata in upper-case hex, so the expected line is built
    // from what the encoder returned, whatever its length.
    for (int i = 0; i < extra_len; i++) {
        char two[3];
        snprintf(two, sizeof(two), "%02X", extra[i]);
        hex += two;
    }
    // The caller owns the returned line and must release it with delete[], which the unique_ptr
    // does.
    std::unique_ptr<char[]> line(enc.getAuxSDPLine(97));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line.get()), "a=fmtp:97 streamtype=5;profile-level-id=1;mode=AAC-hbr;sizelength=13;"
                                       "indexlength=3;indexdeltalength=3;config=" + hex);
    EXPECT_EQ(hex.substr(0, 4), "1408");

    CAudioEncoder g711;
    AudioEncoderParam q = param(8000, 1, AUDIO_CODEC_G711A, 8000, 1);
    ASSERT_EQ(g711.init(&q), 1);
    EXPECT_EQ(g711.getAuxSDPLine(97), nullptr);
}

TEST(AudioEncoder, CallbacksAreRegisteredOnce)
{
    Sink a, b;
    CAudioEncoder enc;
    enc.addCallback(keep, &a);
    // If the repeated pair were stored twice, a would receive 10 packets from the first 0.1 s
    // instead of 5.
    enc.addCallback(keep, &a);
    enc.addCallback(keep, &b);
    EXPECT_TRUE(enc.isCallbackExist(keep, &a));
    AudioEncoderParam p = param(8000, 1, AUDIO_CODEC_G711U, 8000, 1);
    ASSERT_EQ(enc.init(&p), 1);
    feed_sine(enc, 8000, 1, 1000, 0.1);
    EXPECT_EQ(a.packets.size(), 5u);
    EXPECT_EQ(b.packets.size(), 5u);
    // A registration is the function together with its user pointer: removing keep for a leaves
    // keep for b in place, so only b grows to 10.
    enc.delCallback(keep, &a);
    EXPECT_FALSE(enc.isCallbackExist(keep, &a));
    feed_sine(enc, 8000, 1, 1000, 0.1);
    EXPECT_EQ(a.packets.size(), 5u);
    EXPECT_EQ(b.packets.size(), 10u);
}

TEST(AudioEncoder, OversizedInputIsDroppedNotWrittenPastTheBuffer)
{
    Sink sink;
    CAudioEncoder enc;
    enc.addCallback(keep, &sink);
    EXPECT_EQ(enc.encode(nullptr, 0), 0); // not inited
    AudioEncoderParam p = param(8000, 1, AUDIO_CODEC_G711A, 8000, 1);
    ASSERT_EQ(enc.init(&p), 1);
    std::vector<int16_t> huge(70000, 100); // more than the 65536-sample buffer
    // The call is refused as a whole: no packets come out, not even for the part that would have
    // fitted.
    EXPECT_EQ(enc.encode(reinterpret_cast<unsigned char*>(huge.data()), static_cast<int>(huge.size() * 2)), 0);
    EXPECT_TRUE(sink.packets.empty());
    feed_sine(enc, 8000, 1, 1000, 0.1); // still usable afterwards
    // 800 samples give exactly 5 packets, so no full frame of the refused input was left in the
    // buffer.
    EXPECT_EQ(sink.packets.size(), 5u);

    CAudioEncoder bad;
    AudioEncoderParam q = param(8000, 1, AUDIO_CODEC_NONE, 8000, 1);
    // After a failed init the encoder must behave as if never inited, so encode still returns 0.
    EXPECT_EQ(bad.init(&q), 0);
    EXPECT_EQ(bad.encode(reinterpret_cast<unsigned char*>(huge.data()), 320), 0);
}

// Decodes the packets with the player's decoder into 16-bit samples.
std::vector<int16_t> decode_all(int codec, int rate, int channels, int bits, const Sink& sink)
{
    std::vector<int16_t> pcm;
    CAudioDecoder dec;
    EXPECT_EQ(dec.init(codec, rate, channels, bits), 1);
    // Reads data[0] as interleaved 16-bit samples, so each frame adds nb_samples times the channel
    // count.
    dec.setCallback(
        [](AVFrame* f, void* user) {
            auto* out = static_cast<std::vector<int16_t>*>(user);
            auto* s = reinterpret_cast<int16_t*>(f->data[0]);
            out->insert(out->end(), s, s + f->nb_samples * f->ch_layout.nb_channels);
        },
        &pcm);
    for (const auto& p : sink.packets)
        dec.decode(const_cast<unsigned char*>(p.data()), static_cast<int>(p.size()), 0);
    return pcm;
}

TEST(AudioEncoder, RoundTripKeepsTheTone)
{
    struct Case {
        const char* name;
        int codec, src_rate, src_channels, rate, channels, kbps, bits;
    };
    // Only G.726 passes bits to the decoder: 32 kbit/s at 8000 samples per second is 4 bits per
    // sample.
    const Case cases[] = {
        {"PCMA 8k", AUDIO_CODEC_G711A, 8000, 1, 8000, 1, 0, 0},
        {"PCMU from 48k stereo", AUDIO_CODEC_G711U, 48000, 2, 8000, 1, 0, 0},
        {"AAC 16k", AUDIO_CODEC_AAC, 16000, 1, 16000, 1, 0, 0},
        {"AAC 48k stereo", AUDIO_CODEC_AAC, 48000, 2, 48000, 2, 0, 0},
        {"G.722", AUDIO_CODEC_G722, 16000, 1, 16000, 1, 0, 0},
        {"G.726-32", AUDIO_CODEC_G726, 8000, 1, 8000, 1, 32, 4},
    };
    for (const Case& c : cases) {
        Sink sink; // outlives the encoder, whose end drains into it
        CAudioEncoder enc;
        enc.addCallback(keep, &sink);
        AudioEncoderParam p = param(c.src_rate, c.src_channels, c.codec, c.rate, c.channels, c.kbps);
        ASSERT_EQ(enc.init(&p), 1) << c.name;
        feed_sine(enc, c.src_rate, c.src_channels, 1000, 1.5);
        enc.uninit(); // drains the last packets
        std::vector<int16_t> pcm = decode_all(c.codec, c.rate, c.channels, c.bits, sink);
        // 1.5 s goes in and more than 1 s must come back. The slack covers codec delay, and
        // dominant_hz still gets its full one-second window.
        ASSERT_GT(pcm.size(), static_cast<size_t>(c.rate * c.channels)) << c.name;
        EXPECT_NEAR(vxtest::dominant_hz(pcm, c.channels, c.rate), 1000, 2) << c.name;
        // A sine of amplitude 12000 has an RMS of about 8485, so 3000 fails only on a clear loss
        // of level.
        EXPECT_GT(vxtest::rms(pcm), 3000) << c.name;
    }
}

} // namespace
