// Picture size of a video frame: H.264/H.265 SPS, MPEG-4 video object layer, JPEG SOF0.
#pragma once

// Stores the picture size found in a frame of video_codec (VideoCodecType) into
// width and height; leaves them as they were when none is found. Returns 1 when a
// size was stored, 0 when none was found, -1 for a null frame, a frame shorter
// than 5 bytes or an unknown code.
int avc_parse_video_size(int video_codec, const unsigned char* frame, int len, int* width, int* height);
