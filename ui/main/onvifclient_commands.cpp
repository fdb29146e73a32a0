// Device configuration commands not built yet: each one says so.
#include "ui/main/onvifclient.h"

// Generates one slot body per feature. QT_TRANSLATE_NOOP only marks the name for extraction under
// the context OnvifClient; tr looks it up when the slot runs, so that context must stay the class
// name or the translation is not found.
#define VX_UNAVAILABLE_SLOT(slot, feature)                                                         \
    void OnvifClient::slot()                                                                       \
    {                                                                                              \
        reportNotAvailable(tr(feature));                                                           \
    }
VX_UNAVAILABLE_SLOT(slotRecordingControl, QT_TRANSLATE_NOOP("OnvifClient", "Recording control"))
VX_UNAVAILABLE_SLOT(slotChannelManager, QT_TRANSLATE_NOOP("OnvifClient", "Channel manager"))
VX_UNAVAILABLE_SLOT(slotReceiverManager, QT_TRANSLATE_NOOP("OnvifClient", "Receiver manager"))
#undef VX_UNAVAILABLE_SLOT
