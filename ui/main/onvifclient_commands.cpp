// Device configuration commands not built yet: each one says so.
#include "ui/main/onvifclient.h"

#define VX_UNAVAILABLE_SLOT(slot, feature)                                                         \
    void OnvifClient::slot()                                                                       \
    {                                                                                              \
        reportNotAvailable(tr(feature));                                                           \
    }
VX_UNAVAILABLE_SLOT(slotRecordingReplay, QT_TRANSLATE_NOOP("OnvifClient", "Recording replay"))
#undef VX_UNAVAILABLE_SLOT
