// Binds an ONVIF operation for the length of a test, so the road of an
// operation whose service is not built yet can be exercised end to end.
#pragma once

#include "onvif/core/onvif_op_impl.h"

namespace vxtest {

class BindOp {
public:
    explicit BindOp(eOnvifAction action, onvif_body_fn body = nullptr, onvif_parse_fn parse = nullptr,
        onvif_reset_fn reset = nullptr)
        : impl_{action, body, parse, reset}
    {
        onvif_op_impl_override(action, &impl_);
    }
    ~BindOp() { onvif_op_impl_override(impl_.action, nullptr); }
    BindOp(const BindOp&) = delete;
    BindOp& operator=(const BindOp&) = delete;

private:
    ONVIF_OP_IMPL impl_;
};

} // namespace vxtest
