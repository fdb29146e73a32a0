// The child and run readers of the descriptor-row reply parsers.
#include "onvif/model/onvif_parse_rows.h"

#include "onvif/model/onvif_parse_common.h"

#include <cstdint>

// Moves one element of a SOAP reply, or one run of elements, into a reply record through the
// offsets and function pointers of a descriptor row. onvif_read_child writes at the record address
// plus row.offset in the way row.into names, while onvif_read_run gets a list node per element and
// has the row fill it. A missing element is no error: the record simply keeps what it held.
int onvif_read_child(XMLN* response, void* res, const ONVIF_CHILD_ROW& row)
{
    char* field = static_cast<char*>(res) + row.offset;
    switch (row.into) {
    case OnvifInto::Record: {
        XMLN* node = xml_node_soap_get(response, row.element);
        if (node != nullptr)
            row.read(node, field);
        break;
    }
    case OnvifInto::Text: {
        const char* text = onvif_child_text(response, row.element);
        if (text != nullptr)
            onvif_copy_text(field, int(row.bound), text);
        break;
    }
    case OnvifInto::Bool: {
        const char* text = onvif_child_text(response, row.element);
        if (text != nullptr)
            *reinterpret_cast<uint8_t*>(field) = uint8_t(parse_Bool(text));
        break;
    }
    }
    // Runs even when the child was absent, so row.result then judges the record as the caller left
    // it.
    return row.result != nullptr ? row.result(res) : 1;
}

int onvif_read_run(XMLN* response, void* res, const ONVIF_RUN_ROW& row)
{
    void* head = static_cast<char*>(res) + row.head;
    // An element of another name ends the run, so matching elements after it are not read.
    for (XMLN* n = xml_node_soap_get(response, row.element); n != nullptr && soap_strcmp(n->name, row.element) == 0;
         n = n->next) {
        void* node = row.add(head);
        if (node != nullptr)
            row.fill(n, node);
    }
    return 1;
}
