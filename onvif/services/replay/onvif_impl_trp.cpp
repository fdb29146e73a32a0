// The replay operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"

ONVIF_IMPL_TABLE(trp)
ONVIF_IMPL_TABLE_END
