// How fast queued opens and Play all follow each other. One record of defaults;
// tests put in their own before the window is built.
#pragma once

#include <QString>
#include <QtGlobal>

struct LiveOpenPacing {
    int queueStartMs = 0;      // first open of the channel queue
    int resetCloseMs = 15;     // Play all: one tile closed per this interval
    int startSpacingMs = 250;  // between two successful starts
    int idleBatchMs = 5;       // Play all: next batch after one that started nothing
    int batchCandidates = 8;   // Play all: candidates tried in one batch at most
    int batchBudgetMs = 4;     // Play all: and only while the batch is younger than this
    bool recordSteps = false;  // keep every paced step (tests read them back)
    int startupRetryMs = 500;    // the startup view checks its channels this often
    int startupLimitMs = 20000;  // and opens with what is available after this long
    int noticeRefreshMs = 1000;  // the missing-channels notice while it shows

    // What new main windows use.
    static LiveOpenPacing& defaults()
    {
        static LiveOpenPacing pacing;
        return pacing;
    }
};

// One step the pacing took, stamped by the pacing code itself on the window's
// steady clock, so that spacing is judged from the decisions and not from when
// someone outside happened to notice them.
struct LivePacingStep {
    enum Kind { QueueOpen, PlayAllClose, PlayAllOpen };
    Kind kind = QueueOpen;
    int tile = -1;     // index on the wall
    QString address;   // the tile's stream address (before a close, after an open)
    qint64 atMs = 0;   // when the step was taken
};
