// The audio device layer, the shared capture instances and the playback ring
// buffer, on the scripted backend.
#include "media/audio/audio_backend_fake.h"
#include "media/audio/audio_capture.h"
#include "media/audio/audio_play.h"
#include "media/audio/avf_audio.h"
#include "media/codec/media_format.h"
#include "tests/media/audio_tone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Puts the fake backend under the device layer for one test. With manual pacing, audio moves only
// when the test pumps input or pulls output, so block and byte counts are exact.
class AudioDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.setPacing(FakeAudioBackend::PACE_MANUAL);
        audio_backend_install(&fake);
    }
    // The backend is taken out before the fake member is destroyed, so the device layer keeps no
    // pointer to a dead object.
    void TearDown() override { audio_backend_install(nullptr); }

    void devices(const std::vector<std::string>& names)
    {
        std::vector<AudioDeviceInfo> list;
        for (const std::string& n : names) {
            AudioDeviceInfo d;
            d.name = n;
            // One input channel is enough for the entry to count as a capture device.
            d.input_channels = 1;
            list.push_back(d);
        }
        fake.setDevices(list);
    }

    FakeAudioBackend fake;
};

std::vector<std::string> numbered(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; i++)
        names.push_back("Mic " + std::to_string(i));
    return names;
}

TEST_F(AudioDevices, EnumerationSkipsOutputsAndBlankNamesAndTrimsNames)
{
    // Of the four system entries only 1 and 3 remain, renumbered 0 and 1: entry 0 has no input,
    // and the name of entry 2 is blank.
    std::vector<AudioDeviceInfo> list(4);
    list[0].name = "Speakers";
    list[0].input_channels = 0;
    list[1].name = "USB Mic  ";
    list[1].input_channels = 1;
    list[2].name = "   ";
    list[2].input_channels = 2;
    list[3].name = "Line In";
    list[3].input_channels = 2;
    fake.setDevices(list);

    EXPECT_EQ(avf_audio_device_nums(), 2);
    EXPECT_EQ(CMAudioCapture::getDeviceNums(), 2);
    char name[32];
    ASSERT_EQ(CMAudioCapture::getDeviceName(0, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "USB Mic");
    ASSERT_EQ(CMAudioCapture::getDeviceName(1, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "Line In");
    EXPECT_EQ(CMAudioCapture::getDeviceName(2, name, sizeof(name)), 0);
    // A short destination gets a cut, terminated name.
    char small[4];
    // Four bytes hold three characters and the NUL.
    ASSERT_EQ(avf_audio_device_get_name(0, small, sizeof(small)), 1);
    EXPECT_STREQ(small, "USB");
    EXPECT_EQ(avf_audio_get_deviceid(1), 4); // system entry 3, plus one
    // Ids start at one, which leaves 0 to mean that there is no such device.
    EXPECT_EQ(avf_audio_get_deviceid(2), 0);
}

TEST_F(AudioDevices, NameLookupRules)
{
    // The two look-ups report a miss differently: the device layer returns the device count, the
    // capture layer -1. The capture layer also gives -1 for a device that exists at index 8 or
    // above, as with "Mic 9" among ten.
    struct Case {
        int devices;
        const char* name;
        int avf_index;     // the device layer's answer
        int capture_index; // what the capture look-up reports
    };
    const Case cases[] = {
        {3, "usb mic", 0, 0},      // case and trailing spaces ignored (device 0 renamed below)
        {3, "Mic 2 ", 2, 2},
        {3, "no such mic", 3, -1}, // the number of devices: nothing opens there
        {10, "no such mic", 10, -1},
        {9, "no such mic", 9, -1}, // never microphone 0
        {10, "Mic 9", 9, -1},      // beyond the 8 shared instances
        {10, "Mic 7", 7, 7},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = numbered(c.devices);
        // Only device 0 gets this name, so "usb mic" matches it only if case and the trailing
        // space are ignored.
        names[0] = "USB Mic ";
        devices(names);
        EXPECT_EQ(avf_audio_device_get_index(c.name), c.avf_index) << c.devices << " " << c.name;
        EXPECT_EQ(CMAudioCapture::getDeviceIndex(c.name), c.capture_index) << c.devices << " " << c.name;
    }
}

TEST_F(AudioDevices, SharedInstancesAreCountedAndCappedAtEight)
{
    devices(numbered(10));
    EXPECT_EQ(avf_audio_device_nums(), 10);
    EXPECT_EQ(CMAudioCapture::getDeviceNums(), 8);
    // Index 8 is a real device here, but it lies past the last shared instance, 7.
    EXPECT_EQ(CMAudioCapture::getInstance(8), nullptr);
    EXPECT_EQ(CMAudioCapture::getInstance(-1), nullptr);

    // Each getInstance adds a reference and each freeInstance drops one; the last one deletes the
    // object. After that a and b must not be used, so the test fetches a new pointer, whose count
    // starts at 1 again.
    CAudioCapture* a = CMAudioCapture::getInstance(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(a->deviceIndex(), 3);
    CAudioCapture* b = CMAudioCapture::getInstance(3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount(), 2);
    a->freeInstance(3);
    // Read through b: the object outlives the release made through a.
    EXPECT_EQ(b->refCount(), 1);
    b->freeInstance(3); // deletes it
    CAudioCapture* c = CMAudioCapture::getInstance(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->refCount(), 1);
    c->freeInstance(3);
}

TEST_F(AudioDevices, BadFormatsFailBeforeAnyDeviceOpens)
{
    devices(numbered(1));
    CAudioCapture* cap = CMAudioCapture::getInstance(0);
    ASSERT_NE(cap, nullptr);
    // Three channels are refused, and so is a rate of 40 Hz, where a 20 ms block would not hold
    // even one sample (40 / 50 = 0.8).
    EXPECT_EQ(cap->initCapture(AUDIO_CODEC_G711A, 8000, 3, 0), 0);
    EXPECT_EQ(cap->initCapture(AUDIO_CODEC_G711A, 40, 1, 0), 0);
    EXPECT_EQ(fake.openInputs(), 0);
    // Without a successful initCapture there is nothing to start.
    EXPECT_EQ(cap->startCapture(), 0);
    cap->freeInstance(0);

    // A device that is not alive or is hogged does not open either.
    std::vector<AudioDeviceInfo> list(2);
    list[0].name = "Gone";
    list[0].input_channels = 1;
    list[0].alive = false;
    list[1].name = "Busy";
    list[1].input_channels = 1;
    list[1].hogged = true;
    fake.setDevices(list);
    EXPECT_EQ(avf_audio_init(0, 8000, 1), nullptr);
    EXPECT_EQ(avf_audio_init(1, 8000, 1), nullptr);
    // Index 2 is just past the list of two devices.
    EXPECT_EQ(avf_audio_init(2, 8000, 1), nullptr);
    EXPECT_EQ(fake.openInputs(), 0);
}

// What keep_block received. The mutex covers callbacks from another thread; the test reads without
// it, but only after avf_audio_uninit.
struct Blocks {
    std::mutex mu;
    std::vector<int> sizes;
    std::vector<int16_t> samples;
};

int keep_block(avf_audio_data* d, void* user)
{
    auto* b = static_cast<Blocks*>(user);
    std::lock_guard<std::mutex> lock(b->mu);
    b->sizes.push_back(d->samples);
    // samples counts per channel and linesize counts bytes: a stereo block of 320 has 320 * 2 * 2
    // = 1280.
    EXPECT_EQ(d->linesize[0], d->samples * d->channels * 2);
    auto* s = reinterpret_cast<int16_t*>(d->data[0]);
    b->samples.insert(b->samples.end(), s, s + d->samples * d->channels);
    return 0;
}

TEST_F(AudioDevices, CaptureIsCutInto20msBlocks)
{
    devices(numbered(1));
    // A 441-frame delivery holds one 320-frame block and leaves 121 frames, which must be kept for
    // the next block rather than dropped.
    fake.setChunkFrames(441); // deliveries that do not line up with blocks
    fake.setSine(1000, 10000);
    // The device has one input channel but is opened with two, so the mono source has to be copied
    // to both.
    AVFAudioContext* ctx = avf_audio_init(0, 16000, 2);
    ASSERT_NE(ctx, nullptr);
    Blocks blocks;
    avf_audio_set_callback(ctx, keep_block, &blocks);
    fake.pumpInput(16000); // one second
    avf_audio_uninit(ctx);
    // At 16 kHz 20 ms are 320 frames, and 16000 / 320 gives 50 blocks with nothing left over.
    ASSERT_EQ(blocks.sizes.size(), 50u);
    for (int s : blocks.sizes)
        EXPECT_EQ(s, 320);
    EXPECT_EQ(vxtest::dominant_hz(blocks.samples, 2, 16000), 1000);
    // Both channels carry the source, sample for sample.
    for (size_t i = 0; i + 1 < blocks.samples.size(); i += 2)
        ASSERT_EQ(blocks.samples[i], blocks.samples[i + 1]);
}

struct Packets {
    std::mutex mu;
    std::vector<int> sizes;
    std::vector<int> samples;
};

// Notes only the sizes; the packet's bytes are not looked at.
void keep_packet(unsigned char*, int len, int samples, void* user)
{
    auto* p = static_cast<Packets*>(user);
    std::lock_guard<std::mutex> lock(p->mu);
    p->sizes.push_back(len);
    p->samples.push_back(samples);
}

TEST_F(AudioDevices, CaptureFeedsTheEncoderOnlyWhileCapturing)
{
    devices(numbered(2));
    CAudioCapture* cap = CMAudioCapture::getInstance(1);
    ASSERT_NE(cap, nullptr);
    Packets packets;
    cap->addCallback(keep_packet, &packets);
    ASSERT_EQ(cap->initCapture(AUDIO_CODEC_G711U, 8000, 1, 0), 1);
    // A repeated init succeeds without opening the device again, so the fake still counts one
    // input.
    EXPECT_EQ(cap->initCapture(AUDIO_CODEC_G711U, 8000, 1, 0), 1); // already open
    EXPECT_EQ(fake.openInputs(), 1);
    // These 1600 frames would make ten packets. Finding exactly ten after the second pump shows
    // that none were queued before startCapture.
    fake.pumpInput(1600); // not capturing yet: dropped
    EXPECT_TRUE(packets.sizes.empty());
    ASSERT_EQ(cap->startCapture(), 1);
    EXPECT_TRUE(cap->isCapturing());
    fake.pumpInput(1600);
    ASSERT_EQ(packets.sizes.size(), 10u);
    for (size_t i = 0; i < packets.sizes.size(); i++) {
        // 20 ms at 8 kHz are 160 samples, and G.711 uses one byte for each.
        EXPECT_EQ(packets.sizes[i], 160);
        EXPECT_EQ(packets.samples[i], 160);
    }
    cap->stopCapture();
    EXPECT_FALSE(cap->isCapturing());
    // Stopping also closes the device, which is why startCapture alone fails afterwards.
    EXPECT_EQ(fake.openInputs(), 0);
    EXPECT_EQ(cap->startCapture(), 0); // needs a new initCapture
    // The callback is removed by the same function and user pointer it was added with, while
    // packets still exists.
    cap->delCallback(keep_packet, &packets);
    cap->freeInstance(1);
}

TEST_F(AudioDevices, RingBufferKeepsWholeFramesAndDropsTheOldest)
{
    CMAudioPlay play;
    ASSERT_EQ(play.startPlay(8000, 1), 1);
    // 200 ms at 8 kHz would be only 1600 frames, or 3200 bytes, so the minimum of 2048 frames
    // applies.
    ASSERT_EQ(play.capacity(), 4096); // 2048 frames: more than 200 ms at 8 kHz
    std::vector<uint8_t> data(10000);
    // The pattern repeats only every 256 bytes, so data read back from a slightly wrong offset
    // does not match.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i * 7 + 3);

    // The fifth byte is half a sample and is dropped, not kept for later; the next write therefore
    // starts at offset 4.
    play.playAudio(data.data(), 5); // mono: 4 bytes are whole frames
    EXPECT_EQ(play.buffered(), 4);
    play.playAudio(data.data() + 4, 3996);
    EXPECT_EQ(play.buffered(), 4000);
    // 4000 + 200 - 4096 = 104, so what remains starts at byte 104 of the data.
    play.playAudio(data.data() + 4000, 200); // 104 bytes too many: the oldest go
    EXPECT_EQ(play.buffered(), 4096);
    std::vector<uint8_t> out(4096);
    // Reading everything empties the buffer, so the next write starts from nothing.
    EXPECT_EQ(play.playCallback(out.data(), 4096), 4096);
    EXPECT_EQ(0, memcmp(out.data(), data.data() + 104, 4096));

    play.playAudio(data.data(), 6000); // more than the capacity: the newest 4096
    EXPECT_EQ(play.buffered(), 4096);
    EXPECT_EQ(play.playCallback(out.data(), 4096), 4096);
    EXPECT_EQ(0, memcmp(out.data(), data.data() + 6000 - 4096, 4096));

    play.playAudio(data.data(), 100);
    // The 0xEE filling shows that the callback itself writes the zeros. It returns 100, the bytes
    // of real sound, not the 300 it filled.
    std::vector<uint8_t> pulled(300, 0xEE);
    EXPECT_EQ(play.playCallback(pulled.data(), 300), 100); // completed with silence
    EXPECT_EQ(0, memcmp(pulled.data(), data.data(), 100));
    for (size_t i = 100; i < 300; i++)
        ASSERT_EQ(pulled[i], 0);

    play.stopPlay();
    // After stopPlay new data is ignored. The callback returns 0 but still writes silence:
    // pulled[0] held 3, the first pattern byte, before the call.
    play.playAudio(data.data(), 100);
    EXPECT_EQ(play.playCallback(pulled.data(), 300), 0);
    EXPECT_EQ(pulled[0], 0);
}

TEST_F(AudioDevices, RingCapacityAndFrameCutByFormat)
{
    struct Case {
        int rate, channels, capacity, written, kept;
    };
    // Capacity is 200 ms in bytes: 48 kHz stereo gives 9600 frames * 2 channels * 2 bytes = 38400.
    // A stereo frame is 4 bytes, so of 7 bytes 4 are kept and of 3 none.
    const Case cases[] = {
        {8000, 1, 4096, 5, 4},
        {48000, 2, 2 * 9600 * 2, 7, 4},
        {16000, 1, 6400, 3, 2},  // 200 ms
        {44100, 2, 2 * 8820 * 2, 3, 0},
    };
    for (const Case& c : cases) {
        CMAudioPlay play;
        ASSERT_EQ(play.startPlay(c.rate, c.channels), 1);
        EXPECT_EQ(play.capacity(), c.capacity) << c.rate;
        uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        play.playAudio(bytes, c.written);
        EXPECT_EQ(play.buffered(), c.kept) << c.rate;
        EXPECT_EQ(fake.outputRate(), c.rate);
        EXPECT_EQ(fake.outputChannels(), c.channels);
    }
    // Each player went out of scope without stopPlay, so its destructor must have closed the
    // output.
    EXPECT_EQ(fake.openOutputs(), 0);
}

TEST_F(AudioDevices, OutputPullsThroughTheVolume)
{
    CMAudioPlay play;
    EXPECT_EQ(play.getVolume(), 0); // no output yet
    ASSERT_EQ(play.startPlay(8000, 1), 1);
    EXPECT_EQ(play.getVolume(), 255);
    std::vector<int16_t> tone(800, 1000);
    play.playAudio(reinterpret_cast<unsigned char*>(tone.data()), 1600);
    // 51 / 255 is one fifth, which turns samples of 1000 into 200.
    play.setVolume(51); // one fifth
    EXPECT_EQ(play.getVolume(), 51);
    // The pull is counted in bytes: 400 are 200 mono samples, so s[199] is the last at the low
    // volume and s[200] the first at full volume.
    fake.pullOutput(400);
    play.setVolume(999); // clamped
    EXPECT_EQ(play.getVolume(), 255);
    fake.pullOutput(400);
    // Set after the last pull, so it changes only the reported volume, which is clamped to 0.
    play.setVolume(-5);
    EXPECT_EQ(play.getVolume(), 0);
    std::vector<uint8_t> out = fake.output();
    ASSERT_EQ(out.size(), 800u);
    auto* s = reinterpret_cast<const int16_t*>(out.data());
    EXPECT_EQ(s[0], 200);
    EXPECT_EQ(s[199], 200);
    EXPECT_EQ(s[200], 1000);

    // With no output to open, startPlay must fail and leave the player in the stopped state.
    fake.setOutputAvailable(false);
    CMAudioPlay none;
    EXPECT_EQ(none.startPlay(8000, 1), 0);
    EXPECT_FALSE(none.isPlaying());
    EXPECT_EQ(avf_audio_play_init(0, 1), nullptr);
    EXPECT_EQ(avf_audio_play_init(8000, 9), nullptr);
}

} // namespace
