// The player's media path: payloads into the decoders, decoded frames into the
// taps, the snapshot and the queue, and the video thread that paces the queue
// into the presentation slot.
#pragma once

struct AVFrame;

// Decoder callbacks; user is the CVideoPlayer.
void VideoDecoderCallback(AVFrame* frame, void* user);
void AudioDecoderCallback(AVFrame* frame, void* user);
// The video thread's entry; arg is the CVideoPlayer.
void* VideoPlayThread(void* arg);
