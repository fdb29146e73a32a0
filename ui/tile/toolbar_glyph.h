// Toolbar icons painted from vector shapes on a 24×24 design grid, so the tile's
// toolbar needs no image files. The fifteen icons are painted once per process, at
// device pixel ratios 1, 2 and 3 in the Normal and Disabled modes, and released
// when the application object goes away.
#pragma once

#include <QIcon>

enum class Glyph : int {
    Play = 0,
    Pause = 1,
    Stop = 2,
    Microphone = 3,
    MicrophoneOn = 4,
    Snapshot = 5,
    Record = 6,
    RecordPending = 7,
    Recording = 8,
    Volume = 9,
    Muted = 10,
    StreamDetails = 11,
    LocalPlayback = 12,
    MotionAlertOff = 13,
    MotionAlertOn = 14,
};

constexpr int kGlyphCount = 15;

// Paints one icon: six pixmaps of 18×ratio pixels (ratios 1..3, Normal and Disabled).
QIcon drawToolbarIcon(Glyph glyph);

// The shared icon of glyph, built with the whole set on the first request (thread
// safe). The reference stays valid until the application object is destroyed; a
// glyph outside the set, or a request without an application, gives a null icon.
const QIcon& toolbarIcon(Glyph glyph);
