// The recording operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"

ONVIF_IMPL_TABLE(trc)
ONVIF_IMPL_TABLE_END
