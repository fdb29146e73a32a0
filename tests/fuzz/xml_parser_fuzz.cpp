// Fuzz target: the in-place XML parser, the tree walk of the reply parsers and
// the writer's length bound.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "base/xml_writer.h"
#include "tests/fuzz/xml_pool_trim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Visits every node the way the reply parsers do, and checks the links.
void walk(XMLN* node, int depth)
{
    if (depth > 1100)
        abort(); // the parser allows at most 1023 open elements
    XMLN* prev = nullptr;
    for (XMLN* child = node->first_child; child; child = child->next) {
        if (child->parent != node || child->prev != prev)
            abort();
        (void)xml_node_soap_get(node, child->name);
        for (XMLN* attr = child->first_attr; attr; attr = attr->next) {
            if (attr->data == nullptr || attr->data_len != static_cast<int>(strlen(attr->data)))
                abort();
            (void)xml_attr_get(child, attr->name);
        }
        walk(child, depth + 1);
        prev = child;
    }
    if (prev != node->last_child)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    if (size > 1 << 20)
        return 0;
    // Exactly size bytes and the NUL the parser's callers put behind them.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    XMLN* root = xxx_hxml_parse(text.data(), static_cast<int>(size));
    if (root == nullptr)
        return 0;
    walk(root, 1);

    int bound = xml_calc_buf_len(root);
    if (bound < 1)
        abort();
    std::vector<char> out(static_cast<size_t>(bound) + 8);
    int written = xml_write_buf(root, out.data(), bound);
    if (written < 0 || written >= bound || out[written] != '\0')
        abort(); // the bound must always hold the text and its NUL

    // Deleting a middle subtree first keeps the rest of the tree freeable.
    if (root->first_child && root->first_child->next)
        xml_node_del(root->first_child->next);
    xml_node_del(root);
    return 0;
}
