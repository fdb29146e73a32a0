// Block allocator of XMLN nodes: every node and attribute entry is its own
// zero-filled block that can be freed on its own; freed blocks are kept per
// thread (up to a bound) and handed out again, since a parse allocates one
// block per element and attribute and the tree is usually freed soon after.
#pragma once

#include "base/xml_node.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define XML_NODE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XML_NODE_POOL_ASAN 1
#endif
#endif

#ifdef XML_NODE_POOL_ASAN
#include <sanitizer/asan_interface.h>
// Kept blocks are poisoned, so a use after xml_node_del is still reported.
#define XML_NODE_POOL_POISON(node) ASAN_POISON_MEMORY_REGION((node), sizeof(XMLN))
#define XML_NODE_POOL_UNPOISON(node) ASAN_UNPOISON_MEMORY_REGION((node), sizeof(XMLN))
#else
#define XML_NODE_POOL_POISON(node) ((void)0)
#define XML_NODE_POOL_UNPOISON(node) ((void)0)
#endif

// The calling thread's kept blocks, linked through `next`. Plain data so that
// reaching it costs no initialisation check; blocks still kept when a thread
// ends are freed by a guard object that the first kept block registers.
struct XmlNodePoolState {
    XMLN* head;
    int count;
    int guard_registered;
};
extern thread_local XmlNodePoolState t_xml_node_pool;

#define XML_NODE_POOL_MAX_KEPT 4096

// Registers the thread-exit guard (once per thread).
void xml_node_pool_register_guard();

// A zero-filled block, or null when memory is short.
inline XMLN* xml_node_alloc()
{
    XmlNodePoolState& pool = t_xml_node_pool;
    XMLN* node = pool.head;
    if (node == nullptr)
        return static_cast<XMLN*>(calloc(1, sizeof(XMLN)));
    XML_NODE_POOL_UNPOISON(node);
    pool.head = node->next;
    pool.count--;
    // Field by field: a memset of this size may become a slow "rep stos".
    node->data_owned = 0;
    node->name = nullptr;
    node->type = 0;
    node->data = nullptr;
    node->data_len = 0;
    node->closed = 0;
    node->parent = nullptr;
    node->first_child = nullptr;
    node->last_child = nullptr;
    node->prev = nullptr;
    node->next = nullptr;
    node->first_attr = nullptr;
    node->last_attr = nullptr;
    return node;
}

// Gives a block back (its owned data is the caller's business).
inline void xml_node_release(XMLN* node)
{
    XmlNodePoolState& pool = t_xml_node_pool;
    if (pool.count >= XML_NODE_POOL_MAX_KEPT) {
        free(node);
        return;
    }
    if (!pool.guard_registered)
        xml_node_pool_register_guard();
    node->next = pool.head;
    pool.head = node;
    pool.count++;
    XML_NODE_POOL_POISON(node);
}

// Frees the calling thread's kept blocks.
void xml_node_pool_trim();
