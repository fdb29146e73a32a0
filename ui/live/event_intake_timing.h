// The waits of camera event intake, settable by tests, and the poll back-off's
// own record of the waits it chose (read by tests instead of a wall clock).
#pragma once

#include <QList>

struct EventIntakeTiming {
    int pullTimeoutS = 5;     // PullMessages Timeout
    int pullLimit = 10;       // PullMessages MessageLimit
    int retryFirstMs = 1000;  // first wait after a failed PullMessages
    int retryMaxMs = 30000;   // the wait doubles up to this
    int gotoHoldMs = 5000;    // a goto-preset action holds its device this long
    bool recordRetries = false;
};

EventIntakeTiming& eventIntakeTiming();

// The back-off waits chosen since the last take, in order (only while recordRetries).
void recordPollRetry(int waitMs);
QList<int> takePollRetries();

// The next back-off wait after previousMs (0: none yet).
int nextPollRetryMs(int previousMs, const EventIntakeTiming& timing);
