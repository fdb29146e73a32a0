// The kit's XML parser: a streaming parser that works in place (NUL bytes are
// written behind names, values and texts) and reports start tags, end tags and
// text through callbacks, and the tree builder that turns those into XMLN nodes.
// It accepts what devices send in practice; it is not a conforming XML processor.
#pragma once

#include "base/xml_node.h"

#define HXML_MAX_STACK_DEPTH 1024 // name stack slots; at most 1023 elements open at once
#define HXML_MAX_ATTR_NUM 200     // attribute table slots: 100 (name, value) pairs, 99 used

typedef void (*hxml_start_element_cb)(void* user_data, const char* name, const char** attrs);
typedef void (*hxml_end_element_cb)(void* user_data, const char* name);
typedef void (*hxml_char_data_cb)(void* user_data, const char* text, int len);

// Parser state; lives with the caller, nothing of it is on the heap.
typedef struct {
    char* text_start;
    char* text_end; // one past the last byte
    char* cursor;
    char* name_stack[HXML_MAX_STACK_DEPTH]; // [1] root ... [depth] innermost; [0] null
    int depth;
    char* attrs[HXML_MAX_ATTR_NUM]; // pairs for the start tag being read, null-terminated
    void* user_data;
    hxml_start_element_cb on_start_element; // null callbacks are skipped
    hxml_end_element_cb on_end_element;
    hxml_char_data_cb on_char_data;
} HXML_CTX;

// Parses text[0, len) (followed by a NUL) in place into a tree. Returns the root,
// or null: without failure when the text holds no element, else after logging
// and freeing the partial tree. The tree points into text; free it with xml_node_del.
XMLN* xxx_hxml_parse(char* text, int len);

// Skips leading whitespace and one "<?...?>" declaration, then runs the element loop.
// 0 or -1.
int hxml_parse(HXML_CTX* ctx);
// Moves the cursor past a leading declaration: 0, or -1 when the text has none.
int hxml_parse_header(HXML_CTX* ctx);
// The element loop: 0 once the root has closed (or the text ended with none open), else -1.
int hxml_parse_element(HXML_CTX* ctx);
// Start tag with the cursor at its name: 2 left open, 3 empty-element tag, -1 failure.
int hxml_parse_element_start(HXML_CTX* ctx);
// End tag with the cursor after "</": 0, or -1 (no open element, malformed, name mismatch).
int hxml_parse_element_end(HXML_CTX* ctx);
// Attributes of a start tag: 2 when it ended with ">", 3 with "/>", -1 failure.
int hxml_parse_attr(HXML_CTX* ctx);

// Tree builder callbacks; user_data is the address of the current-node pointer.
void stream_startElement(void* user_data, const char* name, const char** attrs);
void stream_endElement(void* user_data, const char* name);
void stream_charData(void* user_data, const char* text, int len);
