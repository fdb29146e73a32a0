// Writes an XMLN subtree back as text (for free-form XML kept as text: event
// topic sets, item contents, reference parameters). Nothing is escaped: names,
// values and texts go out byte for byte, entity references as parsed.
#pragma once

#include "base/xml_node.h"

// Upper bound of what xml_write_buf writes for the subtree, NUL included;
// -1 when node or its name is null.
int xml_calc_buf_len(XMLN* node);

// Writes the subtree and a NUL into buf; returns the characters written (NUL not
// counted), or -1 when node or its name is null or the text does not fit in size
// bytes with its NUL. Never writes past size.
int xml_write_buf(XMLN* node, char* buf, int size);
