// How fast queued opens and Play all follow each other. One record of defaults;
// tests put in their own before the window is built.
#pragma once

struct LiveOpenPacing {
    int queueStartMs = 0;      // first open of the channel queue
    int resetCloseMs = 15;     // Play all: one tile closed per this interval
    int startSpacingMs = 250;  // between two successful starts
    int idleBatchMs = 5;       // Play all: next batch after one that started nothing
    int batchCandidates = 8;   // Play all: candidates tried in one batch at most
    int batchBudgetMs = 4;     // Play all: and only while the batch is younger than this

    // What new main windows use.
    static LiveOpenPacing& defaults()
    {
        static LiveOpenPacing pacing;
        return pacing;
    }
};
