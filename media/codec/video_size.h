// Picture size of a video frame: H.264/H.265 SPS, MPEG-4 video object layer, JPEG SOF0.
#pragma once

// Stores the picture size found in a frame of video_codec (VideoCodecType) into
// width and height; leaves them as they were when none is found. Returns 1 when a
// size was stored, 0 when none was found, -1 for a null frame, a frame shorter
// than 5 bytes or an unknown code.
int avc_parse_video_size(int video_codec, const unsigned char* frame, int len, int* width, int* height);

// Largest picture accepted anywhere a decoded picture is used: the highest levels
// of H.264 and H.265 (6.2) allow 35,651,584 luma samples and a side of at most
// sqrt(8 × that) = 16,888 pixels; no camera sends more.
constexpr int VIDEO_PICTURE_SIDE_MAX = 16888;
constexpr long long VIDEO_PICTURE_AREA_MAX = 35651584;

// True for a picture size of at least 1 × 1 within the limits above.
bool video_picture_size_ok(int width, int height);
