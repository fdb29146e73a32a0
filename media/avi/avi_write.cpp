// AVI segment writer (RIFF AVI 1.0 with an idx1 index of absolute offsets).
#include "media/avi/avi_write.h"

#include "base/sys_log.h"
#include "media/codec/avc_util.h"
#include "media/codec/media_format.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Writes an AVI file chunk by chunk while a side file collects the index, and joins the two at
// close. avi_write_open creates both files and the setters describe the streams. avi_update_header
// must then reserve the header's place before the first chunk. Video, audio and parameter sets are
// appended through avi_write_chunk, which also records an index entry. Counters and arrival times
// kept in the context feed the header, which avi_end writes again in place, so its length must not
// change. ctx->lock serialises writing and closing; after a failure both files are closed and
// further writes are refused.
std::atomic<avi_clock_fn> g_avi_clock{nullptr};

uint32_t avi_now_ms()
{
    // A clock installed with avi_set_clock replaces the system's millisecond counter. The acquire
    // load pairs with the release store there, since the two may run on different threads.
    avi_clock_fn clock = g_avi_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : sys_os_get_ms();
}

// The time of the chunk being written: its arrival when the caller gave it.
uint32_t unit_time_ms(const avi_file_context* ctx)
{
    return ctx->unit_clock_set ? ctx->unit_clock_ms : avi_now_ms();
}

constexpr uint32_t kIndexEntryWords = 4;
constexpr uint32_t kIndexBufferEntries = 32;
constexpr uint32_t kKeyFlag = 0x10;
// Stands in the RIFF and movi size fields until avi_end knows the real sizes.
constexpr uint32_t kOpenSize = 0xFFFFFFFFu;

uint32_t even(uint32_t n)
{
    // Chunks start on even offsets: 5 becomes 6, while 6 stays 6.
    return (n + 1u) & ~1u;
}

uint32_t fourcc(const char* code)
{
    // The first character goes into the lowest byte, so put32 writes the code in reading order:
    // "H264" is 0x34363248 and lands on disk as 48 32 36 34.
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Little-endian writers into a byte buffer.
void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Builds the header in memory, so its length is known and it goes to the file in one write.
struct ByteWriter {
    std::vector<uint8_t> bytes;
    void u32(uint32_t v)
    {
        size_t at = bytes.size();
        bytes.resize(at + 4);
        put32(&bytes[at], v);
    }
    void fcc(const char* code) { u32(fourcc(code)); }
    void raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void pad_to_even()
    {
        // Tests the total length, which works as a pad for the last item because everything in
        // front of it has an even size.
        if (bytes.size() & 1u)
            bytes.push_back(0);
    }
};

bool is_h26x(const avi_file_context* ctx)
{
    return memcmp(ctx->v_fcc, "H264", 4) == 0 || memcmp(ctx->v_fcc, "H265", 4) == 0;
}

// Maps the stream's four-character code to the codec number avc_is_decodable_frame expects; an
// unlisted code gives VIDEO_CODEC_NONE.
int video_codec_of(const avi_file_context* ctx)
{
    if (memcmp(ctx->v_fcc, "H264", 4) == 0)
        return VIDEO_CODEC_H264;
    if (memcmp(ctx->v_fcc, "H265", 4) == 0)
        return VIDEO_CODEC_H265;
    if (memcmp(ctx->v_fcc, "JPEG", 4) == 0)
        return VIDEO_CODEC_JPEG;
    if (memcmp(ctx->v_fcc, "MP4V", 4) == 0)
        return VIDEO_CODEC_MP4;
    return VIDEO_CODEC_NONE;
}

// Closes both files after a failure; the side file stays on disk.
void avi_close_files(avi_file_context* ctx)
{
    if (ctx->file != nullptr) {
        fclose(ctx->file);
        ctx->file = nullptr;
    }
    if (ctx->idx_file != nullptr) {
        fclose(ctx->idx_file);
        ctx->idx_file = nullptr;
    }
}

void avi_fail(avi_file_context* ctx)
{
    // The flag is not cleared again, so later chunks are refused and avi_end returns -1 without
    // deleting the side file.
    ctx->failed = 1;
    avi_close_files(ctx);
}

void avi_measure_fps(avi_file_context* ctx)
{
    // Works only when no fixed rate was set, and waits for 100 pictures so that jitter in single
    // arrivals weighs little.
    if (!(ctx->flags & AVI_FLAG_CALC_FPS) || ctx->i_frame_video < 100)
        return;
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x100 is 512 ms. A zero span would divide by zero below.
    uint32_t span = ctx->i_time_video_last - ctx->i_time_video_first;
    if (span == 0)
        return;
    // The first and the last picture's arrival bound frames - 1 intervals. Kept in
    // thousandths: a 29.97 or 7.5 fps camera cut to whole frames would play slow.
    const uint64_t milli = (uint64_t(ctx->i_frame_video - 1) * 1000000u + span / 2) / span;
    // Capped at 1000 fps, the limit avi_set_video_rate_milli applies as well.
    ctx->fps_milli = uint32_t(std::min<uint64_t>(milli, 1000000u));
}

void avi_build_video_hdr(avi_file_context* ctx)
{
    // Measured again for each header, so the one written at close uses the span of the whole
    // recording and not just the first 100 pictures.
    avi_measure_fps(ctx);
    const uint32_t rate = avi_video_rate_milli(ctx);
    uint32_t code = fourcc(ctx->v_fcc);
    uint8_t* s = ctx->str_v;
    memset(s, 0, sizeof(ctx->str_v));
    put32(s + 0, fourcc("vids"));
    put32(s + 4, code);
    // Readers divide rate by scale: 29970 over 1000 is 29.97 fps.
    put32(s + 20, 1000);               // scale: the rate is in thousandths
    put32(s + 24, rate);               // rate
    put32(s + 28, 0);                  // start
    put32(s + 32, ctx->i_frame_video); // length
    put32(s + 36, 0x100000);           // suggested buffer size
    put32(s + 40, 0xFFFFFFFFu);        // quality
    put32(s + 44, 0);                  // sample size
    put16(s + 52, uint32_t(ctx->v_width));
    put16(s + 54, uint32_t(ctx->v_height));

    uint8_t* b = ctx->bmp;
    memset(b, 0, sizeof(ctx->bmp));
    put32(b + 0, 40);
    put32(b + 4, uint32_t(ctx->v_width));
    put32(b + 8, uint32_t(ctx->v_height));
    put16(b + 12, 1);
    put16(b + 14, 24);
    put32(b + 16, code);
    put32(b + 20, uint32_t(ctx->v_width) * uint32_t(ctx->v_height) * 3u);
}

void avi_build_audio_hdr(avi_file_context* ctx)
{
    const bool aac = ctx->a_fmt == AVI_WAVE_AAC;
    // Falls back to one channel, because the count is a divisor below.
    const uint32_t channels = ctx->a_chns > 0 ? uint32_t(ctx->a_chns) : 1u;
    const uint32_t sample_size = aac ? 768u * channels : channels;
    uint8_t* s = ctx->str_a;
    memset(s, 0, sizeof(ctx->str_a));
    put32(s + 0, fourcc("auds"));
    put32(s + 4, 1);
    put32(s + 20, aac ? 1024u : 1u);
    put32(s + 24, uint32_t(ctx->a_rate));
    // The length is in units of the scale above: frames of 1024 samples for AAC, otherwise bytes
    // per channel, so 16000 bytes of stereo count as 8000.
    put32(s + 32, aac ? ctx->i_frame_audio : ctx->i_audio_len / channels);
    put32(s + 36, 12288);
    put32(s + 40, 0xFFFFFFFFu);
    // AAC frames vary in size: a sample size of 0 makes each chunk one frame of
    // 1024 samples for the readers (a byte-based size would stall the timestamps).
    put32(s + 44, aac ? 0u : sample_size);

    uint32_t avg = aac ? channels * uint32_t(ctx->a_rate) / 8u : channels * uint32_t(ctx->a_rate);
    uint32_t span_ms = ctx->i_time_audio_last - ctx->i_time_audio_first;
    // After more than five seconds the measured byte rate replaces the nominal one: 48000 bytes
    // over 6000 ms give 48000 / 6 = 8000 bytes per second.
    if (ctx->i_audio_len > 0 && span_ms > 5000)
        avg = ctx->i_audio_len / (span_ms / 1000u);

    uint8_t* w = ctx->wave;
    put16(w + 0, ctx->a_fmt);
    put16(w + 2, channels);
    put32(w + 4, uint32_t(ctx->a_rate));
    put32(w + 8, avg);
    put16(w + 12, sample_size);
    put16(w + 14, aac ? 16u : (ctx->a_fmt == AVI_WAVE_G722 ? 4u : 8u));
    put16(w + 16, uint32_t(ctx->a_extra_len > 0 ? ctx->a_extra_len : 0));
}

void avi_build_main_hdr(avi_file_context* ctx)
{
    uint8_t* h = ctx->avih;
    memset(h, 0, sizeof(ctx->avih));
    // 25000 thousandths give 1000000000 / 25000 = 40000 microseconds. avi_video_rate_milli does
    // not return 0, so the division is defined.
    put32(h + 0, uint32_t(1000000000ull / avi_video_rate_milli(ctx))); // microseconds per frame
    put32(h + 4, 0xFFFFFFFFu);
    put32(h + 8, 0);
    put32(h + 12, 0x910);
    put32(h + 16, ctx->i_frame_video);
    put32(h + 20, 0);
    put32(h + 24, (ctx->flags & AVI_FLAG_AUDIO) ? 2u : 1u);
    put32(h + 28, 0x100000);
    put32(h + 32, uint32_t(ctx->v_width));
    put32(h + 36, uint32_t(ctx->v_height));
}

// Writes the layout's items 1 to 6 at the start of the file, then returns to its end.
int avi_write_header(avi_file_context* ctx)
{
    if (ctx->file == nullptr)
        return -1;
    log_ios_print(LL_DEBUG, "%s, enter...\r\n", __FUNCTION__);

    // The stream headers come first: building the video one may update the measured rate, which
    // the main header then uses too.
    if (ctx->flags & AVI_FLAG_VIDEO)
        avi_build_video_hdr(ctx);
    if (ctx->flags & AVI_FLAG_AUDIO)
        avi_build_audio_hdr(ctx);
    avi_build_main_hdr(ctx);

    const uint32_t v_extra = ctx->v_extra_len > 0 ? uint32_t(ctx->v_extra_len) : 0u;
    const uint32_t a_extra = ctx->a_extra_len > 0 ? uint32_t(ctx->a_extra_len) : 0u;
    // 68 is the "hdrl" code (4) plus the avih chunk (8 + 56). A video list adds 8 + 116 and an
    // audio list 8 + 94, plus their padded extra data.
    uint32_t hdrl = 68;
    if (ctx->flags & AVI_FLAG_VIDEO)
        hdrl += 124 + even(v_extra);
    if (ctx->flags & AVI_FLAG_AUDIO)
        hdrl += 102 + even(a_extra);

    ByteWriter w;
    w.fcc("RIFF");
    // The RIFF size leaves out its own 8-byte chunk head; i_riff is still 0 while the file is
    // being recorded.
    w.u32(ctx->i_riff != 0 ? ctx->i_riff - 8 : kOpenSize);
    w.fcc("AVI ");
    w.fcc("LIST");
    w.u32(hdrl);
    w.fcc("hdrl");
    w.fcc("avih");
    w.u32(56);
    w.raw(ctx->avih, sizeof(ctx->avih));
    if (ctx->flags & AVI_FLAG_VIDEO) {
        w.fcc("LIST");
        // 116 is "strl" (4), strh (8 + 56) and strf (8 + 40). With 37 bytes of extra data the list
        // grows by 38, while the strf size below is 77: the pad byte counts in the list but not in
        // the chunk.
        w.u32(116 + even(v_extra));
        w.fcc("strl");
        w.fcc("strh");
        w.u32(56);
        w.raw(ctx->str_v, sizeof(ctx->str_v));
        w.fcc("strf");
        w.u32(40 + v_extra);
        w.raw(ctx->bmp, sizeof(ctx->bmp));
        if (v_extra > 0)
            w.raw(ctx->v_extra, v_extra);
        w.pad_to_even();
    }
    if (ctx->flags & AVI_FLAG_AUDIO) {
        w.fcc("LIST");
        // 94 is "strl" (4), strh (8 + 56) and strf (8 + 18).
        w.u32(94 + even(a_extra));
        w.fcc("strl");
        w.fcc("strh");
        w.u32(56);
        w.raw(ctx->str_a, sizeof(ctx->str_a));
        w.fcc("strf");
        w.u32(18 + a_extra);
        w.raw(ctx->wave, sizeof(ctx->wave));
        if (a_extra > 0)
            w.raw(ctx->a_extra, a_extra);
        w.pad_to_even();
    }
    w.fcc("LIST");
    // i_movi is the offset just behind the "movi" code, whose 4 bytes belong to the list size.
    // With i_movi 224 and the chunks ending at 1224, the size is 1004.
    w.u32(ctx->i_movi_end != 0 ? ctx->i_movi_end - ctx->i_movi + 4 : kOpenSize);
    w.fcc("movi");

    if (fseek(ctx->file, 0, SEEK_SET) != 0 || fwrite(w.bytes.data(), 1, w.bytes.size(), ctx->file) != w.bytes.size()) {
        log_ios_print(LL_ERROR, "%s, ret[-1] err[%d] [%s]!!!\r\n", __FUNCTION__, errno, strerror(errno));
        avi_fail(ctx);
        return -1;
    }
    // Doubles as the offset of the first chunk. A video stream alone, without extra data, gives 12
    // + 8 + 192 + 12 = 224.
    const uint32_t movi = uint32_t(w.bytes.size());
    if (ctx->i_movi != 0 && ctx->i_movi != movi) {
        // The stream parameters changed after the first write: the header no
        // longer fits in front of the chunks.
        log_ios_print(LL_ERROR, "%s, header size changed [%u] != [%u]!!!\r\n", __FUNCTION__, movi, ctx->i_movi);
        avi_fail(ctx);
        return -1;
    }
    ctx->i_movi = movi;
    // Back to the end, since avi_write_chunk takes the current position as the place of the next
    // chunk.
    if (fseek(ctx->file, 0, SEEK_END) != 0) {
        avi_fail(ctx);
        return -1;
    }
    return 0;
}

// Adds one entry to the index buffer; a full buffer goes to the side file in one block.
int avi_write_idx(avi_file_context* ctx, const char* code, uint32_t flags, uint32_t offset, uint32_t size)
{
    uint32_t* e = &ctx->idx_buf[ctx->i_idx_buf];
    e[0] = fourcc(code);
    e[1] = flags;
    e[2] = offset;
    e[3] = size;
    // The buffer is written as bytes: keep it little-endian on any host.
    for (int i = 0; i < 4; i++) {
        uint8_t le[4];
        put32(le, e[i]);
        memcpy(&e[i], le, 4);
    }
    // i_idx_buf counts 32-bit words waiting in memory, i_idx counts entries of the whole file;
    // avi_end checks the side file's length against the latter.
    ctx->i_idx_buf += kIndexEntryWords;
    ctx->i_idx++;
    // 32 entries of 4 words fill the buffer, so the side file grows in blocks of 512 bytes.
    if (ctx->i_idx_buf >= kIndexBufferEntries * kIndexEntryWords) {
        size_t bytes = ctx->i_idx_buf * sizeof(uint32_t);
        if (ctx->idx_file == nullptr || fwrite(ctx->idx_buf, 1, bytes, ctx->idx_file) != bytes)
            return -1;
        ctx->i_idx_buf = 0;
    }
    return 0;
}

// Appends one chunk ("00dc" or "01wb") with its pad byte and index entry.
// Returns the position after it, or -1 (the files are then closed).
int avi_write_chunk(avi_file_context* ctx, const char* code, const uint8_t* data, uint32_t len, uint32_t index_flags)
{
    if (ctx->failed || ctx->file == nullptr)
        return -1;
    long at = ftell(ctx->file);
    // Keeps room for the index that avi_end appends: its 8-byte head and 16 bytes per entry, this
    // chunk's included. With 99 entries so far that is 8 + 16 * 100 = 1608 bytes. Without it a
    // file could fill up and have no space left for its index.
    const uint64_t index_reserve = 8ull + 16ull * (uint64_t(ctx->i_idx) + 1ull);
    if (at < 0 || uint64_t(at) + 8ull + even(len) + index_reserve > AVI_MAX_FILE_BYTES) {
        log_ios_print(LL_ERROR, "%s, [%s] would pass the AVI size limit!!!\r\n", __FUNCTION__, ctx->path);
        avi_fail(ctx);
        return -1;
    }
    uint8_t head[8];
    memcpy(head, code, 4);
    // The size field holds the true length; the pad byte is written but not counted, so readers
    // round up by themselves.
    put32(head + 4, len);
    static const uint8_t zero = 0;
    int ret = int(fwrite(head, 1, 8, ctx->file));
    if (ret == 8 && len > 0)
        ret = int(fwrite(data, 1, len, ctx->file)) == int(len) ? 8 : -1;
    if (ret == 8 && (len & 1u))
        ret = fwrite(&zero, 1, 1, ctx->file) == 1 ? 8 : -1;
    // Indexed after the data is written, with the absolute offset of the chunk head rather than
    // one relative to "movi".
    if (ret == 8 && avi_write_idx(ctx, code, index_flags, uint32_t(at), len) != 0)
        ret = -1;
    if (ret != 8 || ferror(ctx->file)) {
        // Saved before logging, which could change errno.
        int err = errno;
        log_ios_print(LL_ERROR, "%s, ret[%d] err[%d] [%s]!!!\r\n", __FUNCTION__, ret, err, strerror(err));
        avi_fail(ctx);
        return -1;
    }
    // For a chunk of 5 bytes at offset 224 this is 224 + 8 + 6 = 238.
    return int(uint32_t(at) + 8u + even(len));
}

int avi_write_video_frame(avi_file_context* ctx, const uint8_t* data, int len, uint32_t ts, int key)
{
    int pos = avi_write_chunk(ctx, "00dc", data, uint32_t(len), key ? kKeyFlag : 0u);
    if (pos < 0)
        return -1;
    const int codec = video_codec_of(ctx);
    // A player gives every video chunk a frame slot, parameter sets included.
    ctx->i_chunk_video++;
    // For H.264 and H.265 only chunks with a decodable picture count as frames; for the other
    // codecs each chunk does.
    if (!is_h26x(ctx) || avc_is_decodable_frame(data, len, codec)) {
        // Remembers how many chunks precede the first picture: after an SPS and a PPS the first
        // picture is chunk 3, and the lead is 2.
        if (ctx->i_frame_video == 0)
            ctx->i_chunk_video_lead = ctx->i_chunk_video - 1;
        ctx->i_frame_video++;
        // The times span the pictures: parameter sets written at the start, long
        // before the first key picture arrives, would lower the measured rate.
        uint32_t now = unit_time_ms(ctx);
        if (!ctx->video_chunk_seen) {
            ctx->video_chunk_seen = 1;
            ctx->i_time_video_first = now;
        }
        ctx->i_time_video_last = now;
    }
    ctx->v_last_ts = ts;
    return pos;
}

} // namespace

uint32_t avi_clock_ms()
{
    return avi_now_ms();
}

void avi_set_clock(avi_clock_fn clock)
{
    g_avi_clock.store(clock, std::memory_order_release);
}

avi_file_context* avi_write_open(const char* path)
{
    // A path that would not fit is refused rather than cut, because avi_end derives the side
    // file's name from the stored copy.
    if (path == nullptr || strlen(path) >= sizeof(avi_file_context::path)) {
        log_ios_print(LL_ERROR, "%s, fopen [%s] failed!!!\r\n", __FUNCTION__, path != nullptr ? path : "");
        return nullptr;
    }
    // Zeroed memory is the starting state the rest relies on: offsets of 0 mean "not written yet"
    // and a rate of 0 means "not known".
    auto* ctx = static_cast<avi_file_context*>(calloc(1, sizeof(avi_file_context)));
    if (ctx == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc fail!!!\r\n", __FUNCTION__);
        return nullptr;
    }
    ctx->flags = AVI_FLAG_OPEN;
    snprintf(ctx->path, sizeof(ctx->path), "%s", path);
    ctx->file = fopen(path, "wb+");
    if (ctx->file == nullptr) {
        log_ios_print(LL_ERROR, "%s, fopen [%s] failed!!!\r\n", __FUNCTION__, path);
        free(ctx);
        return nullptr;
    }
    char idx_path[sizeof(ctx->path) + 8];
    snprintf(idx_path, sizeof(idx_path), "%s.idx", path);
    // Opened for reading too, since avi_end copies the entries back out of it.
    ctx->idx_file = fopen(idx_path, "wb+");
    if (ctx->idx_file == nullptr) {
        log_ios_print(LL_ERROR, "%s, fopen [%s] failed!!!\r\n", __FUNCTION__, idx_path);
        fclose(ctx->file);
        free(ctx);
        return nullptr;
    }
    ctx->lock = sys_os_create_mutex();
    return ctx;
}

void avi_set_video_info(avi_file_context* ctx, int fps, int width, int height, const char fcc[4])
{
    if (ctx == nullptr || fcc == nullptr)
        return;
    ctx->v_width = width;
    ctx->v_height = height;
    memcpy(ctx->v_fcc, fcc, 4);
    ctx->v_fcc[4] = '\0';
    ctx->flags |= AVI_FLAG_VIDEO;
    // Limited to 1000 before the multiplication, which keeps the product within 32 bits; zero or
    // less asks for the rate to be measured.
    avi_set_video_rate_milli(ctx, fps > 0 ? uint32_t(std::min(fps, 1000)) * 1000u : 0u);
}

uint32_t avi_video_rate_milli(const avi_file_context* ctx)
{
    // 25 fps stands in while no rate was given or measured, which also protects the divisions by
    // the rate.
    return ctx->fps_milli != 0 ? ctx->fps_milli : 25000u;
}

void avi_set_video_rate_milli(avi_file_context* ctx, uint32_t fps_milli)
{
    if (ctx == nullptr)
        return;
    ctx->fps_milli = std::min(fps_milli, 1000000u);
    // A rate of 0 turns measuring on. The flag stays set once a rate has been measured, so later
    // headers can refine it; a rate given by the caller clears it.
    if (ctx->fps_milli == 0)
        ctx->flags |= AVI_FLAG_CALC_FPS;
    else
        ctx->flags &= ~uint32_t(AVI_FLAG_CALC_FPS);
}

static void avi_replace_copy(uint8_t** slot, int32_t* slot_len, const uint8_t* data, int len)
{
    // Empty input keeps the copy already stored. Otherwise the context owns the new copy until it
    // is replaced or avi_write_close frees it.
    if (data == nullptr || len <= 0)
        return;
    free(*slot);
    *slot = static_cast<uint8_t*>(malloc(size_t(len)));
    if (*slot == nullptr) {
        *slot_len = 0;
        return;
    }
    memcpy(*slot, data, size_t(len));
    *slot_len = len;
}

void avi_set_video_extra_info(avi_file_context* ctx, const uint8_t* data, int len)
{
    if (ctx != nullptr)
        avi_replace_copy(&ctx->v_extra, &ctx->v_extra_len, data, len);
}

void avi_set_audio_extra_info(avi_file_context* ctx, const uint8_t* data, int len)
{
    if (ctx != nullptr)
        avi_replace_copy(&ctx->a_extra, &ctx->a_extra_len, data, len);
}

void avi_set_audio_info(avi_file_context* ctx, int channels, int sample_rate, uint16_t format_tag)
{
    if (ctx == nullptr)
        return;
    ctx->a_chns = channels;
    ctx->a_rate = sample_rate;
    ctx->a_fmt = format_tag;
    ctx->flags |= AVI_FLAG_AUDIO;
}

int avi_update_header(avi_file_context* ctx)
{
    if (ctx == nullptr)
        return -1;
    sys_os_mutex_enter(ctx->lock);
    log_ios_print(LL_DEBUG, "%s, enter...\r\n", __FUNCTION__);
    int ret = avi_write_header(ctx);
    sys_os_mutex_leave(ctx->lock);
    return ret;
}

int avi_write_nalu(avi_file_context* ctx, const uint8_t* vps, int vps_len, const uint8_t* sps, int sps_len,
                   const uint8_t* pps, int pps_len)
{
    if (ctx == nullptr)
        return 0;
    sys_os_mutex_enter(ctx->lock);
    int written = 0;
    // The sets go in once per file. After that this function writes nothing and returns 0.
    if (!(ctx->flags & AVI_FLAG_PARAM_SETS)) {
        struct Unit {
            const uint8_t* data;
            int len;
        };
        Unit units[3] = {};
        int count = 0;
        if (memcmp(ctx->v_fcc, "H264", 4) == 0) {
            units[count++] = {sps, sps_len};
            units[count++] = {pps, pps_len};
        } else if (memcmp(ctx->v_fcc, "H265", 4) == 0) {
            // H.265 needs the VPS in front of the SPS and PPS; for H.264 the vps argument is
            // ignored.
            units[count++] = {vps, vps_len};
            units[count++] = {sps, sps_len};
            units[count++] = {pps, pps_len};
        }
        for (int i = 0; i < count; i++) {
            if (units[i].data == nullptr || units[i].len <= 0)
                continue;
            // Written without the key flag, so the index does not offer a parameter set as a place
            // to start decoding.
            if (avi_write_video_frame(ctx, units[i].data, units[i].len, 0, 0) < 0)
                break;
            written++;
        }
        if (written > 0)
            ctx->flags |= AVI_FLAG_PARAM_SETS;
    }
    sys_os_mutex_leave(ctx->lock);
    return written > 0 ? 1 : 0;
}

int avi_write_video(avi_file_context* ctx, const uint8_t* data, int len, uint32_t ts, int key)
{
    if (ctx == nullptr || data == nullptr || len <= 0)
        return ctx == nullptr ? -1 : 0;
    sys_os_mutex_enter(ctx->lock);
    int ret = 0;
    // Tries until a first rate is found; from then on fps_milli is not 0 and only header writes or
    // avi_calc_fps measure again.
    if (ctx->fps_milli == 0)
        avi_measure_fps(ctx);
    if (ctx->failed || ctx->file == nullptr) {
        ret = -1;
    } else if (is_h26x(ctx)) {
        // Parameter sets first, then nothing until the first key picture. A chunk
        // of parameter sets alone is written but does not end the wait.
        const char* fn = memcmp(ctx->v_fcc, "H264", 4) == 0 ? "avi_write_h264" : "avi_write_h265";
        // Two conditions open the gate: avi_write_nalu has stored parameter sets, and a key
        // picture has been written or this chunk is marked key. A chunk held back returns 0 and is
        // not an error.
        bool write = (ctx->flags & AVI_FLAG_PARAM_SETS) && ((ctx->flags & AVI_FLAG_KEY_FRAME) || key);
        if (write) {
            if (avi_write_video_frame(ctx, data, len, ts, key) < 0) {
                log_ios_print(LL_ERROR, "%s, avi_write_video_frame failed\r\n", fn);
                ret = -1;
            } else if (key && avc_is_decodable_frame(data, len, video_codec_of(ctx))) {
                ctx->flags |= AVI_FLAG_KEY_FRAME;
            }
        }
    } else {
        // Each picture of the other codecs is written at once. The result is then the file
        // position after the chunk, whereas the H.264 and H.265 branch returns 0 on success.
        ret = avi_write_video_frame(ctx, data, len, ts, key);
    }
    sys_os_mutex_leave(ctx->lock);
    return ret;
}

int avi_write_audio(avi_file_context* ctx, const uint8_t* data, int len)
{
    if (ctx == nullptr || data == nullptr || len <= 0)
        return ctx == nullptr ? -1 : 0;
    sys_os_mutex_enter(ctx->lock);
    int ret;
    if (ctx->failed || ctx->file == nullptr) {
        // A file that has failed reports -1, unlike audio that is merely held back, which gives 0.
        ret = -1;
    } else if ((ctx->flags & AVI_FLAG_VIDEO) && is_h26x(ctx) && !(ctx->flags & AVI_FLAG_KEY_FRAME)) {
        ret = 0; // held back until the first key picture
    } else {
        if (ctx->a_fmt == AVI_WAVE_AAC && len >= 2 && data[0] == 0xFF && data[1] >= 0xF0) {
            data += 7; // ADTS header
            len -= 7;
        }
        // A header without any frame data is nothing to write.
        ret = len <= 0 ? 0 : avi_write_chunk(ctx, "01wb", data, uint32_t(len), kKeyFlag);
        if (ret < 0) {
            log_ios_print(LL_ERROR, "%s, ret[%d]!!!\r\n", __FUNCTION__, ret);
        } else if (ret > 0) {
            ctx->i_frame_audio++;
            // Counts the bytes stored, not the pad byte; avi_build_audio_hdr derives length and
            // byte rate from it.
            ctx->i_audio_len += uint32_t(len);
            uint32_t now = unit_time_ms(ctx);
            if (ctx->i_frame_audio == 1)
                ctx->i_time_audio_first = now;
            ctx->i_time_audio_last = now;
        }
    }
    sys_os_mutex_leave(ctx->lock);
    return ret;
}

void avi_calc_fps(avi_file_context* ctx)
{
    if (ctx != nullptr)
        avi_measure_fps(ctx);
}

uint32_t avi_get_file_length(avi_file_context* ctx)
{
    if (ctx == nullptr || ctx->file == nullptr)
        return 0;
    // The position equals the length, because header writes return to the end of the file and
    // chunks are appended there.
    long at = ftell(ctx->file);
    return at > 0 ? uint32_t(at) : 0u;
}

uint32_t avi_get_media_time(avi_file_context* ctx)
{
    if (ctx == nullptr)
        return 0;
    // The span from first to last arrival, so a single picture gives 0. The longer of the two
    // streams is returned, and audio counts only when the file has an audio stream.
    uint32_t video = ctx->video_chunk_seen ? ctx->i_time_video_last - ctx->i_time_video_first : 0u;
    uint32_t audio = ctx->i_frame_audio > 0 ? ctx->i_time_audio_last - ctx->i_time_audio_first : 0u;
    return (ctx->flags & AVI_FLAG_AUDIO) && audio > video ? audio : video;
}

int avi_file_failed(avi_file_context* ctx)
{
    return ctx == nullptr || ctx->failed || ctx->file == nullptr || ferror(ctx->file) ? 1 : 0;
}

// Appends idx1 from the side file and rewrites the header with the final sizes.
// 0 when the file is finished and the side file deleted; -1 otherwise (the side
// file is then kept).
static int avi_end(avi_file_context* ctx)
{
    // Nothing can be completed after a failure; the side file then remains next to the AVI file.
    if (ctx->file == nullptr || ctx->failed)
        return -1;
    if (ctx->i_movi == 0 && avi_write_header(ctx) != 0)
        return -1; // never written: the header goes first
    char idx_path[sizeof(ctx->path) + 8];
    snprintf(idx_path, sizeof(idx_path), "%s.idx", ctx->path);

    int ok = fseek(ctx->file, 0, SEEK_END) == 0;
    long end = ok ? ftell(ctx->file) : -1;
    ok = ok && end > 0;
    const uint32_t idx_bytes = ctx->i_idx * 16u;
    if (ok) {
        // Taken before idx1 is written, so the movi list ends where the index begins.
        ctx->i_movi_end = uint32_t(end);
        uint8_t head[8];
        memcpy(head, "idx1", 4);
        put32(head + 4, idx_bytes);
        ok = fwrite(head, 1, 8, ctx->file) == 8;
    }
    // Brings the side file up to date: with 40 entries, 32 are already there as 512 bytes and the
    // other 8 add 128.
    if (ok && ctx->i_idx_buf > 0) {
        size_t bytes = ctx->i_idx_buf * sizeof(uint32_t);
        ok = ctx->idx_file != nullptr && fwrite(ctx->idx_buf, 1, bytes, ctx->idx_file) == bytes;
        ctx->i_idx_buf = 0;
    }
    if (ok) {
        long side_len = -1;
        // Flushing and seeking are also what stdio requires between writing a stream and reading
        // it.
        if (ctx->idx_file != nullptr && fflush(ctx->idx_file) == 0 && fseek(ctx->idx_file, 0, SEEK_END) == 0)
            side_len = ftell(ctx->idx_file);
        // 40 entries must make 640 bytes. A length that differs would give an idx1 chunk that
        // contradicts the size already written in its head.
        if (side_len != long(idx_bytes)) {
            log_ios_print(LL_ERROR, "%s, idx real len[%d] != idx file len[%d],idx_fix_off[%d]!!!\r\n", __FUNCTION__,
                          int(idx_bytes), int(side_len), int(ctx->i_movi_end));
            ok = 0;
        }
    }
    if (ok) {
        ok = fseek(ctx->idx_file, 0, SEEK_SET) == 0;
        uint8_t block[512];
        size_t n;
        while (ok && (n = fread(block, 1, sizeof(block), ctx->idx_file)) > 0)
            ok = fwrite(block, 1, n, ctx->file) == n;
        ok = ok && !ferror(ctx->idx_file);
        if (!ok)
            log_ios_print(LL_ERROR, "%s, write idx into avi file failed!!!\r\n", __FUNCTION__);
    }
    if (ok) {
        long length = ftell(ctx->file);
        ok = length > 0;
        if (ok) {
            // Now that i_movi_end and i_riff are known, this second header replaces the open sizes
            // and carries the final counters and rate.
            ctx->i_riff = uint32_t(length);
            ok = avi_write_header(ctx) == 0;
        }
    }
    // The side file goes only when everything reached the disk: a file that cannot
    // be flushed keeps it, for managed and plain segments alike.
    if (ok && ctx->file != nullptr) {
        ok = fflush(ctx->file) == 0 && !ferror(ctx->file);
        // Managed files are also forced from the system's cache to the device before the side file
        // may go.
        if (ok && (ctx->flags & AVI_FLAG_MANAGED))
            ok = fsync(fileno(ctx->file)) == 0;
        if (!ok)
            log_ios_print(LL_ERROR, "%s, flush [%s] failed err[%d] [%s]!!!\r\n", __FUNCTION__, ctx->path, errno,
                          strerror(errno));
    }
    if (!ok) {
        avi_fail(ctx);
        return -1;
    }
    fclose(ctx->idx_file);
    ctx->idx_file = nullptr;
    // Closing can still report a write error, so the side file is deleted only after it has
    // succeeded.
    int closed = fclose(ctx->file);
    ctx->file = nullptr;
    if (closed != 0) {
        log_ios_print(LL_ERROR, "%s, close [%s] failed!!!\r\n", __FUNCTION__, ctx->path);
        return -1;
    }
    unlink(idx_path);
    return 0;
}

int avi_write_close(avi_file_context* ctx)
{
    if (ctx == nullptr)
        return -1;
    // Waits for a write in progress. The context and its mutex are freed below, so no other thread
    // may use ctx once closing has begun.
    sys_os_mutex_enter(ctx->lock);
    int ret = avi_end(ctx);
    // Needed when avi_end returned early with a file still open; after success both pointers are
    // already null.
    avi_close_files(ctx);
    free(ctx->idx);
    free(ctx->v_extra);
    free(ctx->a_extra);
    sys_os_mutex_leave(ctx->lock);
    sys_os_destroy_sig_mutex(ctx->lock);
    free(ctx);
    return ret;
}
