// Exact box reduction of 8-bit 4:2:0 pictures by a power of two: each output pixel
// is the rounded mean of the factor × factor source pixels it covers. A wall tile
// shows a camera's picture at a quarter or less of its size; averaging whole blocks
// first leaves libswscale only a small remaining step, which costs far less than its
// area filter over the full picture and gives the same averages.
#pragma once

struct AVFrame;

// The largest factor (2, 4 or 8) by which a source of src_width × src_height in
// av_pix_fmt may be box-reduced before scaling to width × height: the reduced
// picture is the target itself or at least twice its size on both sides, and both
// source sides are multiples of twice the factor (so the chroma planes divide
// exactly). 1 when no box step applies (not 8-bit 4:2:0, a target above a quarter
// of the source and not half of it, or sides that do not divide).
int picture_box_factor(int src_width, int src_height, int av_pix_fmt, int width, int height);

// Writes the box reduction of src by factor into dst, whose format, width and
// height must be src's format and size divided by factor, with buffers allocated.
// 1 on success, 0 (nothing written) when the frames do not fit that description.
int picture_box_reduce(const AVFrame& src, int factor, AVFrame* dst);
