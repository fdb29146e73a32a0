// Refresh intervals of the live windows.
#include "ui/live/live_window_timing.h"

LiveWindowTiming& liveWindowTiming()
{
    static LiveWindowTiming timing;
    return timing;
}
