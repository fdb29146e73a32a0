// Fuzz targets over a parsed reply tree: the input parsed as the kit's callers pass
// text (its bytes and a NUL behind them), the tree handed to the target's parsers
// and freed again; the large reply records, kept outside the stack, cleared per input.
#pragma once

#include "base/xml_node.h"
#include "base/xml_parser.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vxfuzz {

// Clears a reply record kept outside the stack (too large for it) and returns it.
template <typename T> T* cleared(T* record)
{
    memset(static_cast<void*>(record), 0, sizeof(T));
    return record;
}

// Parses data[0, size) and, when that gives a tree, hands it to use and frees it.
template <typename Use> void with_tree(const uint8_t* data, size_t size, Use use)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    XMLN* root = xxx_hxml_parse(text.data(), static_cast<int>(size));
    if (root == nullptr)
        return;
    use(root);
    xml_node_del(root);
}

} // namespace vxfuzz
