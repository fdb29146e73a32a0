// XML tree of the kit: the XMLN node record, prefix-blind name matching and
// the node and attribute operations used by the reply parsers.
#pragma once

// One record type serves for element nodes and for their attribute entries.
// Every node and every attribute entry is its own heap block; `name` and
// `data` (unless `data_owned`) point into the parsed text, which must outlive
// the tree and stay unchanged.
typedef struct XMLN {
    int data_owned;          // `data` is a heap block freed with the node
    const char* name;        // as written, namespace prefix included
    int type;                // NTYPE_TAG, NTYPE_ATTRIB or NTYPE_CDATA
    const char* data;        // element text or attribute value; may be null
    int data_len;            // bytes in `data`
    int closed;              // the element's end (or "/>") has been read
    struct XMLN* parent;     // null for the root and attribute entries
    struct XMLN* first_child;
    struct XMLN* last_child;
    struct XMLN* prev;       // siblings, or neighbours in the attribute list
    struct XMLN* next;
    struct XMLN* first_attr;
    struct XMLN* last_attr;
} XMLN;

enum {
    NTYPE_TAG = 0,    // element
    NTYPE_ATTRIB = 1, // attribute entry
    NTYPE_CDATA = 2,  // text entry in an attribute list, read by the writer only
};

// 0 when a and b are equal ignoring ASCII case; otherwise the namespace prefix
// (up to and including the first colon) is dropped from each that has one and
// the remainders are compared ignoring case. Non-zero when either is null.
int soap_strcmp(const char* a, const char* b);

// Copies src without its namespace prefix into dst, at most n bytes, always
// NUL-terminated when n >= 1.
void soap_strncpy(char* dst, const char* src, int n);

// First child element whose name matches by soap_strcmp; null if none.
XMLN* xml_node_soap_get(XMLN* parent, const char* name);
// First child whose name equals name ignoring case, prefix included.
XMLN* xml_node_get(XMLN* parent, const char* name);

// Value of the first attribute entry whose name matches by soap_strcmp.
const char* xml_attr_get(XMLN* node, const char* name);
// That attribute entry itself.
XMLN* xml_attr_node_get(XMLN* node, const char* name);

// Links node as the last child of parent (parent may be null: no link).
inline void xml_node_link_child(XMLN* parent, XMLN* node)
{
    if (parent == nullptr)
        return;
    node->parent = parent;
    if (parent->last_child) {
        parent->last_child->next = node;
        node->prev = parent->last_child;
    } else {
        parent->first_child = node;
    }
    parent->last_child = node;
}

// Links attr as the last attribute entry of node.
inline void xml_attr_link(XMLN* node, XMLN* attr)
{
    if (node->last_attr) {
        node->last_attr->next = attr;
        attr->prev = node->last_attr;
    } else {
        node->first_attr = attr;
    }
    node->last_attr = attr;
}

// New zero-filled element holding the name pointer (not a copy), appended as
// the last child of parent when parent is given. Null (logged) when memory is short.
XMLN* xml_node_add(XMLN* parent, const char* name);
// New attribute entry appended to node's attribute list; null when an argument
// is null or memory is short.
XMLN* xml_attr_add(XMLN* node, const char* name, const char* value);
// Removes and frees the first attribute entry whose name equals name ignoring
// case, prefix included.
void xml_attr_del(XMLN* node, const char* name);
// Sets the node's text when node and data are given and len >= 1.
void xml_cdata_set(XMLN* node, const char* data, int len);

// Frees the node, its attribute entries and all its descendants, unlinking it
// from its siblings and parent first. Following siblings are not touched.
void xml_node_del(XMLN* node);
