// Meta-type registration of the relay's argument.
#include "app/run_on_ui_thread.h"

namespace {
const int kRegistered = qRegisterMetaType<ONVIF_DEVICE*>("ONVIF_DEVICE*");
} // namespace
