// Reply dispatch of the ONVIF operations and the binding registry built from the
// binding table.
#include "onvif/core/onvif_dispatch.h"

#include "onvif/core/onvif_op_impl.h"

#include <array>
#include <atomic>

namespace {

using ImplIndex = std::array<const ONVIF_OP_IMPL*, ONVIF_ACTION_COUNT + 1>;

// Resolves an operation number to its body builder and reply parser, and runs that parser on a
// SOAP Body. onvif_op_impl looks at g_overrides first and falls back to the index built from
// onvif_impl_table, so a replaced or unbound operation changes for request building, availability
// and reply handling at once. onvif_rly_handler then joins that binding with the operation's table
// row.
const ImplIndex& table_index()
{
    // Built on the first call; C++ makes other threads wait until the initialisation is done.
    static const ImplIndex index = [] {
        ImplIndex built{};
        // The row with eActionNull ends the loop, and the first of two rows for one number wins.
        for (const ONVIF_OP_IMPL* row = onvif_impl_table; row->action != eActionNull; row++) {
            uint32_t n = uint32_t(row->action);
            if (n <= uint32_t(ONVIF_ACTION_COUNT) && built[n] == nullptr)
                built[n] = row;
        }
        return built;
    }();
    return index;
}

// Null means no override. Only the pointer is stored, so an overriding row must outlive its use.
std::array<std::atomic<const ONVIF_OP_IMPL*>, ONVIF_ACTION_COUNT + 1> g_overrides{};
// The override that stands for "not bound".
const ONVIF_OP_IMPL k_unbound = {eActionNull, nullptr, nullptr, nullptr};

} // namespace

const ONVIF_OP_IMPL* onvif_op_impl(eOnvifAction action)
{
    uint32_t n = uint32_t(action);
    if (n == 0 || n > uint32_t(ONVIF_ACTION_COUNT))
        return nullptr;
    // Pairs with the release store, so a row filled in before it was installed is seen complete.
    const ONVIF_OP_IMPL* over = g_overrides[n].load(std::memory_order_acquire);
    // Recognised by its address, not its contents.
    if (over == &k_unbound)
        return nullptr;
    return over != nullptr ? over : table_index()[n];
}

int onvif_op_impl_override(eOnvifAction action, const ONVIF_OP_IMPL* impl)
{
    uint32_t n = uint32_t(action);
    if (n == 0 || n > uint32_t(ONVIF_ACTION_COUNT))
        return 0;
    g_overrides[n].store(impl, std::memory_order_release);
    return 1;
}

int onvif_op_impl_unbind(eOnvifAction action)
{
    return onvif_op_impl_override(action, &k_unbound);
}

int onvif_op_available(eOnvifAction action)
{
    return onvif_op_impl(action) != nullptr ? 1 : 0;
}

int onvif_rly_handler(XMLN* body, eOnvifAction action, ONVIF_DEVICE* /*device*/, void* reply)
{
    const ONVIF_OP_INFO* info = onvif_op_info(action);
    const ONVIF_OP_IMPL* impl = onvif_op_impl(action);
    if (info == nullptr || impl == nullptr || body == nullptr)
        return 0;
    // The element is found by local name: a StopResponse satisfies PTZ, imaging
    // and provisioning Stop alike.
    XMLN* response = xml_node_soap_get(body, info->response);
    if (response == nullptr)
        return 0;
    if (info->reply == ONVIF_REPLY_CHECKED || reply == nullptr)
        return 1;
    if (impl->parse == nullptr)
        return 0;
    // Runs only once the response element is found, so a reply without it leaves the caller's
    // record as it was.
    if (impl->reset != nullptr)
        impl->reset(reply);
    return impl->parse(response, reply);
}
