// XML tree of the kit: node and attribute operations and prefix-blind name matching.
#include "base/xml_node.h"

#include "base/sys_log.h"
#include "base/xml_node_pool.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// func_name goes only into the log line, so a failed allocation is reported under the public
// function that asked for it. The block arrives zero-filled, so callers set just the fields that
// differ from zero or null.
XMLN* new_node(const char* func_name)
{
    XMLN* node = xml_node_alloc();
    if (node == nullptr)
        log_ios_print(LL_ERROR, "%s, memory alloc fail!!!\r\n", func_name);
    return node;
}

// Text is freed only when data_owned is set, and before the release, because the block may be
// reused or freed after that. The name is left alone: it points into the parsed text.
inline void free_node(XMLN* node)
{
    if (node->data_owned)
        free(const_cast<char*>(node->data));
    xml_node_release(node);
}

// Returns a pointer into the same string, so a result equal to name means there was no colon. Only
// the first prefix goes: "a:b:c" gives "b:c".
const char* strip_prefix(const char* name)
{
    const char* colon = strchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace

int soap_strcmp(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return 1;
    int result = strcasecmp(a, b);
    if (result == 0)
        return 0;
    const char* a_local = strip_prefix(a);
    const char* b_local = strip_prefix(b);
    // Without a prefix on either side a second comparison would repeat the first. With one,
    // "a:Body" and "b:body" both reduce to their local part and match.
    if (a_local == a && b_local == b)
        return result;
    return strcasecmp(a_local, b_local);
}

void soap_strncpy(char* dst, const char* src, int n)
{
    if (dst == nullptr || n < 1)
        return;
    // Emptied before src is checked, so a null src still leaves a valid empty string.
    dst[0] = '\0';
    if (src == nullptr)
        return;
    const char* local = strip_prefix(src);
    // One byte is held back for the NUL: "s:Body" with n = 4 gives "Bod", and n = 1 gives an empty
    // string.
    size_t len = strnlen(local, static_cast<size_t>(n) - 1);
    memcpy(dst, local, len);
    dst[len] = '\0';
}

XMLN* xml_node_soap_get(XMLN* parent, const char* name)
{
    if (parent == nullptr || name == nullptr)
        return nullptr;
    for (XMLN* child = parent->first_child; child; child = child->next) {
        if (child->type == NTYPE_TAG && soap_strcmp(child->name, name) == 0)
            return child;
    }
    return nullptr;
}

XMLN* xml_node_get(XMLN* parent, const char* name)
{
    if (parent == nullptr || name == nullptr)
        return nullptr;
    for (XMLN* child = parent->first_child; child; child = child->next) {
        if (child->name && strcasecmp(child->name, name) == 0)
            return child;
    }
    return nullptr;
}

XMLN* xml_attr_node_get(XMLN* node, const char* name)
{
    if (node == nullptr || name == nullptr)
        return nullptr;
    for (XMLN* attr = node->first_attr; attr; attr = attr->next) {
        // The type test passes over text entries, which share this list.
        if (attr->type == NTYPE_ATTRIB && soap_strcmp(attr->name, name) == 0)
            return attr;
    }
    return nullptr;
}

const char* xml_attr_get(XMLN* node, const char* name)
{
    XMLN* attr = xml_attr_node_get(node, name);
    return attr ? attr->data : nullptr;
}

XMLN* xml_node_add(XMLN* parent, const char* name)
{
    XMLN* node = new_node("xml_node_add");
    if (node == nullptr)
        return nullptr;
    node->name = name;
    node->type = NTYPE_TAG;
    xml_node_link_child(parent, node);
    return node;
}

XMLN* xml_attr_add(XMLN* node, const char* name, const char* value)
{
    if (node == nullptr || name == nullptr || value == nullptr)
        return nullptr;
    XMLN* attr = new_node("xml_attr_add");
    if (attr == nullptr)
        return nullptr;
    attr->type = NTYPE_ATTRIB;
    attr->name = name;
    attr->data = value;
    // value must be NUL-terminated, as its length is measured here.
    attr->data_len = static_cast<int>(strlen(value));
    xml_attr_link(node, attr);
    return attr;
}

void xml_attr_del(XMLN* node, const char* name)
{
    if (node == nullptr || name == nullptr)
        return;
    XMLN* attr = node->first_attr;
    // The prefix counts here, unlike in xml_attr_get: "id" does not remove an entry named "x:id".
    while (attr && !(attr->name && strcasecmp(attr->name, name) == 0))
        attr = attr->next;
    if (attr == nullptr)
        return;
    // Removing the sole entry takes both else branches and leaves first_attr and last_attr null.
    if (attr->prev)
        attr->prev->next = attr->next;
    else
        node->first_attr = attr->next;
    if (attr->next)
        attr->next->prev = attr->prev;
    else
        node->last_attr = attr->prev;
    free_node(attr);
}

void xml_cdata_set(XMLN* node, const char* data, int len)
{
    if (node == nullptr || data == nullptr || len < 1)
        return;
    node->data = data;
    node->data_len = len;
}

void xml_node_del(XMLN* node)
{
    if (node == nullptr)
        return;

    // Only the neighbours are changed; node keeps its own next pointer, so the walk below must not
    // follow it.
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    if (node->parent) {
        if (node->parent->first_child == node)
            node->parent->first_child = node->next;
        if (node->parent->last_child == node)
            node->parent->last_child = node->prev;
    }

    // Post-order walk without recursion, so a deep tree cannot exhaust the
    // stack: from the deepest first child, free a node once its children are
    // gone, then go on to its next sibling's deepest first child, or up.
    XMLN* cur = node;
    while (cur->first_child)
        cur = cur->first_child;
    for (;;) {
        XMLN* following = nullptr;
        // For node itself following stays null, which ends the loop before its siblings or parent
        // are reached.
        if (cur != node) {
            if (cur->next) {
                following = cur->next;
                while (following->first_child)
                    following = following->first_child;
            } else {
                // The last sibling leads up to the parent, whose children are all freed by then.
                // With children A (holding A1) and B, the order is A1, A, B, node.
                following = cur->parent;
            }
        }
        for (XMLN* attr = cur->first_attr; attr;) {
            XMLN* next = attr->next;
            free_node(attr);
            attr = next;
        }
        // following was chosen beforehand because cur's links cannot be read after this.
        free_node(cur);
        if (following == nullptr)
            break;
        cur = following;
    }
}
