// Block allocator of XMLN nodes: per-thread kept blocks and their release.
#include "base/xml_node_pool.h"

thread_local XmlNodePoolState t_xml_node_pool = {nullptr, 0, 0};

namespace {

// Frees what the thread still keeps when it ends.
struct PoolGuard {
    ~PoolGuard()
    {
        xml_node_pool_trim();
        t_xml_node_pool.count = XML_NODE_POOL_MAX_KEPT; // later releases go straight to free
    }
};

} // namespace

void xml_node_pool_register_guard()
{
    static thread_local PoolGuard guard;
    (void)&guard; // constructing it registers its destructor for this thread
    t_xml_node_pool.guard_registered = 1;
}

void xml_node_pool_trim()
{
    XmlNodePoolState& pool = t_xml_node_pool;
    while (pool.head) {
        XML_NODE_POOL_UNPOISON(pool.head);
        XMLN* next = pool.head->next;
        free(pool.head);
        pool.head = next;
    }
    pool.count = 0;
}
