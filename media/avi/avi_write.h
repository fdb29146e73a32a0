// AVI segment writer: one RIFF "AVI " file with a header list, a video stream
// ("00dc" chunks), at most one audio stream ("01wb") and an "idx1" index at the end.
// While a file is written its index entries go to a side file "<path>.idx"; at close
// the side file is appended as idx1 and deleted, so a segment whose side file still
// exists was not finished. All sizes and offsets are 32-bit: a file stays below 2 GiB
// (the writer refuses a chunk that would cross it).
#pragma once

#include "base/sys_os.h"

#include <cstdint>
#include <cstdio>

// Context flags.
enum : uint32_t {
    AVI_FLAG_OPEN = 0x2,
    AVI_FLAG_AUDIO = 0x8,        // audio stream present
    AVI_FLAG_VIDEO = 0x10,       // video stream present
    AVI_FLAG_MEM_INDEX = 0x20,   // in-memory index (not built: the side file is used)
    AVI_FLAG_CALC_FPS = 0x40,    // frame rate unknown: measure it
    AVI_FLAG_PARAM_SETS = 0x80,  // parameter sets written
    AVI_FLAG_KEY_FRAME = 0x100,  // first key frame written
    AVI_FLAG_MANAGED = 0x200,    // managed segment: flush and check before the side index goes
};

// WAVE format tags of the audio stream.
enum : uint16_t {
    AVI_WAVE_ALAW = 6,
    AVI_WAVE_MULAW = 7,
    AVI_WAVE_G726 = 100,
    AVI_WAVE_AAC = 255,
    AVI_WAVE_G722 = 655,
};

// Largest file the writer produces: every offset and size fits a signed 32-bit value.
constexpr uint32_t AVI_MAX_FILE_BYTES = 0x7FFFFFFFu;

// One open file. Allocated and freed by the writer; the recorder reads the counters
// and stream parameters under its own lock.
struct avi_file_context {
    uint32_t flags;
    uint8_t avih[56];        // main header as last written
    uint8_t str_v[56];       // video stream header
    uint8_t bmp[40];         // video format (bitmap information header)
    uint8_t str_a[56];       // audio stream header
    uint8_t wave[18];        // audio format (wave format with extra size)
    FILE* file;              // the AVI file; null once closed (finished or failed)
    char path[256];
    SYS_MUTEX lock;
    uint32_t fps_milli;      // frame rate in frames per 1000 s, as the headers carry it; 0 = unknown
    char v_fcc[5];           // "H264", "H265", "JPEG" or "MP4V"
    int32_t v_width;
    int32_t v_height;
    uint8_t* v_extra;        // owned copy
    int32_t v_extra_len;
    int32_t a_rate;
    uint16_t a_fmt;
    int32_t a_chns;
    uint8_t* a_extra;        // owned copy
    int32_t a_extra_len;
    uint32_t i_movi;         // offset just after "movi"; 0 until the header was written
    uint32_t i_movi_end;     // offset of "idx1"; 0 until finished
    uint32_t i_riff;         // file length after the index; 0 until finished
    uint32_t i_frame_video;  // frames counted as pictures
    uint32_t i_chunk_video;  // video chunks written: the file's timeline, one frame slot each
    uint32_t i_chunk_video_lead; // video chunks before the first picture (parameter sets)
    uint32_t i_frame_audio;  // audio chunks written
    uint32_t i_audio_len;    // audio payload bytes written
    uint32_t v_last_ts;
    uint32_t i_time_video_first;
    uint32_t i_time_video_last;
    uint32_t i_time_audio_first;
    uint32_t i_time_audio_last;
    uint32_t i_idx_max;
    uint32_t i_idx;          // index entries written (side file and buffer)
    uint32_t* idx;           // in-memory index (unused)
    FILE* idx_file;          // the side index file; null once closed
    uint32_t idx_buf[128];   // up to 32 pending index entries
    uint32_t i_idx_buf;      // words used in idx_buf
    int failed;              // a write failed: every later write fails too
    int video_chunk_seen;    // the first video time is set (at the first picture)
    // When set, the chunk being written arrived at unit_clock_ms (avi_clock_ms, read
    // when it arrived): a writer that writes queued units in batches still measures
    // the rates from arrival. Else the clock is read at the write.
    int unit_clock_set;
    uint32_t unit_clock_ms;
};

// Allocates a context and creates the AVI file and "<path>.idx" (both "wb+").
// Null (logged) on failure; nothing is written yet. Paths of 256 bytes or more are refused.
avi_file_context* avi_write_open(const char* path);
// Stream parameters; must not change after the first header write.
void avi_set_video_info(avi_file_context* ctx, int fps, int width, int height, const char fcc[4]);
// The video rate in frames per 1000 s (a measured rate carried to the next file); 0 measures it.
void avi_set_video_rate_milli(avi_file_context* ctx, uint32_t fps_milli);
// The rate the headers carry, in frames per 1000 s: the set or measured one, 25 fps while unknown.
uint32_t avi_video_rate_milli(const avi_file_context* ctx);
void avi_set_video_extra_info(avi_file_context* ctx, const uint8_t* data, int len);
void avi_set_audio_info(avi_file_context* ctx, int channels, int sample_rate, uint16_t format_tag);
void avi_set_audio_extra_info(avi_file_context* ctx, const uint8_t* data, int len);
// Writes the header at the start of the file; 0, or -1 (null context, closed file,
// failed write: the file is then closed).
int avi_update_header(avi_file_context* ctx);
// Writes the parameter sets (each with its start code) once per file: H.264 SPS then
// PPS, H.265 VPS, SPS, PPS, each as its own chunk. 1 when any was written.
int avi_write_nalu(avi_file_context* ctx, const uint8_t* vps, int vps_len, const uint8_t* sps, int sps_len,
                   const uint8_t* pps, int pps_len);
// One video frame. H.264/H.265 frames before the parameter sets and before the first
// key picture are dropped. Result: H.264/H.265 0 (written or dropped), other codecs
// the file position after the chunk; negative when the file failed.
int avi_write_video(avi_file_context* ctx, const uint8_t* data, int len, uint32_t ts, int key);
// One audio payload (AAC: an ADTS header is stripped). The position after the chunk,
// 0 when held back (no key picture yet), -1 on failure.
int avi_write_audio(avi_file_context* ctx, const uint8_t* data, int len);
// Measures the frame rate from the video chunks' arrival times (at least 100 frames).
void avi_calc_fps(avi_file_context* ctx);
// Finishes the file (idx1 from the side file, final header), frees the context.
// When finishing fails the side file is kept, marking the segment unfinished.
// Returns 0 when the file was finished, -1 otherwise.
int avi_write_close(avi_file_context* ctx);
// Current length of the AVI file; 0 for a null context or a closed file.
uint32_t avi_get_file_length(avi_file_context* ctx);
// Milliseconds from the first to the last video chunk (or the audio span when longer).
uint32_t avi_get_media_time(avi_file_context* ctx);
// 1 when the file is closed or carries an error (nothing more can be written).
int avi_file_failed(avi_file_context* ctx);

// The millisecond clock of chunk arrival times (sys_os_get_ms by default); tests
// replace it so that frame rates and durations need no real waiting. Null restores it.
typedef uint32_t (*avi_clock_fn)();
void avi_set_clock(avi_clock_fn clock);
// The clock the rates are measured with (the one set above, else the system's), in ms.
uint32_t avi_clock_ms();
