// The events operations bound to their request bodies and reply parsers.
#include "onvif/onvif_op_impl.h"

ONVIF_IMPL_TABLE(tev)
ONVIF_IMPL_TABLE_END
