// The intervals and limits of the recording replay window, in one record so that
// tests run them short.
#pragma once

struct ReplayTiming {
    int remotePollMs = 1000;     // remote path: one poll a second
    int remotePolls = 14;        // remote path: the tick after these ends the search
    int lanPollMs = 750;         // LAN job: pause between polls
    int lanSearchLimitMs = 15000;
    int maxRecordings = 16;
    int copyTimeoutMs = 5000;    // LAN copies: time-out when the device's is 0 or 5000+
};
