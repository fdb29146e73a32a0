// The one search for a device's recordings, used by the replay window and by
// vx-onvif: FindRecordings, GetRecordingSearchResults polled until the search
// completes or a limit is reached, then EndSearch whatever ended the loop.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/search/tse_res.h"

#include <atomic>
#include <functional>
#include <vector>

struct OnvifRecordingSearchLimits {
    int max_recordings = 16;
    int limit_ms = 15000;
    int poll_ms = 750;
    int keep_alive_s = 10;
};

struct OnvifRecordingSearchResult {
    bool started = false;   // a usable search token came back
    bool completed = false; // the last poll said Completed
    bool ended = false;     // EndSearch was sent
    int polls = 0;
    // Each non-empty token once, in the order found, at most max_recordings.
    std::vector<onvif_RecordingInformation> found;
};

// stop (may be null) is read with acquire order before each step and each poll: a
// stop ends the loop at its next check and EndSearch still goes out. sleep_ms
// waits between polls (tests replace it; default: a real sleep that wakes early
// on stop).
OnvifRecordingSearchResult onvif_recording_search(ONVIF_DEVICE* device, const OnvifRecordingSearchLimits& limits,
    const std::atomic<bool>* stop = nullptr, const std::function<void(int)>& sleep_ms = {});

// Copies a search token into a request field of field_size bytes: only a token of
// 1 to field_size - 1 bytes with no zero byte fits; 0 otherwise (nothing copied).
int onvif_copy_search_token(const char* token, size_t token_size, char* field, size_t field_size);
