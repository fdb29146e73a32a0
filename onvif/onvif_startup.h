// Start-up of the onvif layer over the kit's start-up.
//
// The WS-Security header code sits below the operations in this layer, so it
// cannot call the clock read itself: it owns a re-read hook, and this start-up
// registers the real GetSystemDateAndTime there. The application, the tools and
// the tests that use camera clocks call it once before their first ONVIF call.
#pragma once

// Idempotent; call it before ONVIF calls run on other threads (it writes the
// hook they read). 1 when the kit started and the hook is in place.
int onvif_startup();
