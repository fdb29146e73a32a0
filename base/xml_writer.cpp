// XML writer for XMLN subtrees: elements with their attribute entries, text or
// children, one element per line (CR LF).
#include "base/xml_writer.h"

#include <cstring>

namespace {

// Appends bytes at pos while they fit with room for a NUL behind them.
struct Output {
    char* buf;
    int size;
    int pos;
    // Sticky: once one piece has not fitted, later ones are dropped too, even shorter ones, so the
    // buffer holds an unbroken prefix of the text.
    bool full;

    void put(const char* text, size_t len)
    {
        if (full)
            return;
        // Using >= keeps pos below size, which leaves a byte for the NUL: with size 10 and pos 6,
        // three bytes still fit and four do not.
        if (len >= static_cast<size_t>(size - pos)) {
            full = true;
            return;
        }
        memcpy(buf + pos, text, len);
        pos += static_cast<int>(len);
    }
    void put(const char* text) { put(text ? text : "", text ? strlen(text) : 0); }
};

// A CDATA entry that starts with a line feed is passed over; one with null or empty data still
// counts and gives an element with empty text.
bool is_written_text_entry(const XMLN* entry)
{
    return entry->type == NTYPE_CDATA && !(entry->data && entry->data[0] == '\n');
}

int text_len(const char* text)
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

// Recurses depth first. False means a null name somewhere in the subtree or a full buffer; what
// was already put stays in buf.
bool write_node(XMLN* node, Output& out)
{
    if (node == nullptr || node->name == nullptr)
        return false;
    out.put("<", 1);
    out.put(node->name);
    for (XMLN* entry = node->first_attr; entry; entry = entry->next) {
        if (entry->type == NTYPE_ATTRIB) {
            out.put(" ", 1);
            out.put(entry->name);
            out.put("=\"", 2);
            out.put(entry->data);
            out.put("\"", 1);
        } else if (is_written_text_entry(entry)) {
            // The element's text comes from this entry; children are not written.
            out.put(">", 1);
            out.put(entry->data);
            out.put("</", 2);
            out.put(node->name);
            out.put(">\r\n", 3);
            return !out.full;
        }
    }
    // Children win over the node's own data, which is written only when there are none.
    if (node->first_child) {
        out.put(">\r\n", 3);
        for (XMLN* child = node->first_child; child && !out.full; child = child->next) {
            if (!write_node(child, out))
                return false;
        }
        out.put("</", 2);
        out.put(node->name);
        out.put(">\r\n", 3);
    } else if (node->data) {
        out.put(">", 1);
        out.put(node->data);
        out.put("</", 2);
        out.put(node->name);
        out.put(">\r\n", 3);
    } else {
        out.put("/>\r\n", 4);
    }
    return !out.full;
}

} // namespace

// Must take the same branches as write_node, or the bound no longer holds. The constants cover the
// markup, the NUL and some spare.
int xml_calc_buf_len(XMLN* node)
{
    if (node == nullptr || node->name == nullptr)
        return -1;
    int name_len = text_len(node->name);
    int attrs_len = 0;
    for (XMLN* entry = node->first_attr; entry; entry = entry->next) {
        if (entry->type == NTYPE_ATTRIB) {
            // The 4 is the space, the equals sign and two quotes.
            attrs_len += text_len(entry->name) + text_len(entry->data) + 4;
        } else if (is_written_text_entry(entry)) {
            return 2 * name_len + attrs_len + text_len(entry->data) + 9;
        }
    }
    if (node->first_child) {
        int len = 2 * name_len + attrs_len + 14;
        for (XMLN* child = node->first_child; child; child = child->next) {
            int child_len = xml_calc_buf_len(child);
            if (child_len < 0)
                return -1;
            len += child_len;
        }
        return len;
    }
    if (node->data)
        return 2 * name_len + attrs_len + text_len(node->data) + 10;
    // For <a b="c"/> this gives 1 + 6 + 8 = 15; the writer needs 12 characters with CR LF, plus
    // the NUL.
    return name_len + attrs_len + 8;
}

int xml_write_buf(XMLN* node, char* buf, int size)
{
    if (node == nullptr || node->name == nullptr || buf == nullptr || size < 1)
        return -1;
    Output out{buf, size, 0, false};
    if (!write_node(node, out)) {
        // Even on failure buf is left terminated, holding the part that fitted.
        buf[out.pos] = '\0';
        return -1;
    }
    buf[out.pos] = '\0';
    return out.pos;
}
