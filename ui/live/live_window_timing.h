// Refresh intervals of the live windows (event centre, stream usage, source
// check); tests shorten them.
#pragma once

struct LiveWindowTiming {
    int eventCenterRefreshMs = 5000;
    int usageRefreshMs = 1000;
    int sourcePollMs = 400;
    int sourceConfirmMs = 1500;  // how long a confirmed video check stays running
    int sourceTimeoutMs = 20000; // how long a check waits for decoded video
};

// The process-wide intervals; tests assign and restore them.
LiveWindowTiming& liveWindowTiming();
