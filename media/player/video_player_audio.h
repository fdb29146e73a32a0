// The player's live audio: the audio thread that hands decoded PCM to the
// output in arrival order and publishes the audio presentation time the video
// thread synchronises to.
#pragma once

// The audio thread's entry; arg is the CVideoPlayer.
void* AudioPlayThread(void* arg);
