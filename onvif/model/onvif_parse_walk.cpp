// Walks over repeated text elements shared by the service reply parsers.
#include "onvif/model/onvif_parse_walk.h"

#include <cstring>
#include <strings.h>

// Turns the texts of a run of equally named children into a bit mask by comparing each with a
// table of spellings, so that with {"On", "Off"} a lone "off" gives 2 unless case_sensitive is
// set.
uint32_t onvif_spelling_bits(XMLN* parent, const char* tag, const char* const* spellings, int count,
    int case_sensitive, int skip_empty)
{
    uint32_t mask = 0;
    for (XMLN* n = xml_node_soap_get(parent, tag); n != nullptr && soap_strcmp(n->name, tag) == 0;
         n = n->next) {
        if (n->data == nullptr || n->data[0] == '\0') {
            if (skip_empty)
                continue;
            break;
        }
        // The mask has 32 bits and a shift by 32 or more would be undefined, so spellings from
        // index 32 on are not compared.
        for (int i = 0; i < count && i < 32; i++) {
            int eq = case_sensitive ? strcmp(n->data, spellings[i]) : strcasecmp(n->data, spellings[i]);
            if (eq == 0)
                mask |= uint32_t(1) << i;
        }
    }
    return mask;
}
