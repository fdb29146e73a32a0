// Destination pictures for libswscale and the RGB conversion of decoded frames.
// The scaler's vector code writes whole pixel groups (16 pixels for 4:2:0 and
// 4:2:2 sources) and may read and write a little past a line, so every line it
// writes starts 64-byte aligned and the block is padded past the last line.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;
struct SwsContext;

// Line alignment of every scaler destination, in bytes.
constexpr int PICTURE_LINE_ALIGN = 64;
// Bytes kept writable past the last line of a destination.
constexpr int PICTURE_TAIL_PADDING = 256;

// Bytes per line of a 32-bit RGB destination width pixels wide (a multiple of
// PICTURE_LINE_ALIGN), 0 for a width below 1.
int picture_rgb32_stride(int width);
// Bytes allocated for a 32-bit RGB destination: lines plus tail padding; 0 for a
// size below 1 × 1.
size_t picture_rgb32_bytes(int width, int height);
// A QImage of Format_RGB32 over an aligned, padded block of picture_rgb32_bytes
// (freed with the last copy of the image); a null image for a bad size or when
// memory is short.
QImage picture_rgb32_image(int width, int height);

// A small pool of destination blocks of one size for a presenter that converts
// every frame: images from picture_pool_image hand their block back to the pool
// when their last copy goes (the pool keeps up to its capacity and frees the rest),
// so a steady stream of pictures allocates nothing. The pool is shared with the
// images it lent, so they may outlive their presenter.
class PicturePool;
std::shared_ptr<PicturePool> picture_pool_create(int capacity);
// A Format_RGB32 image as picture_rgb32_image gives, its block taken from the pool
// (a new one when none of that size is free; blocks of another size are dropped).
QImage picture_pool_image(const std::shared_ptr<PicturePool>& pool, int width, int height);
// Blocks held by the pool now, for checks.
int picture_pool_free_blocks(const std::shared_ptr<PicturePool>& pool);

// Scales and converts frame into a 32-bit RGB destination of width × height whose
// lines are stride bytes apart (use picture_rgb32_stride and a block of
// picture_rgb32_bytes), with the frame's colour matrix and range; a reduction
// averages the area each destination pixel covers. *scaler is the
// caller's cached context. 1 on success, 0 when the frame cannot be converted.
int picture_scale_rgb32(SwsContext** scaler, const AVFrame& frame, int width, int height, uint8_t* dst, int stride);

// Colour matrix (an SWS_CS_* value) used for a frame's colour space and height.
int picture_colour_matrix(int av_colorspace, int height);
