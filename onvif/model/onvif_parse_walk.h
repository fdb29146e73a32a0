// Walks over repeated text elements shared by the service reply parsers.
#pragma once

#include "base/xml_node.h"

#include <cstdint>

// Walks the run of children named tag (same name, from the first one) and
// returns a mask with bit i set for each text equal to spellings[i] (ignoring
// case unless case_sensitive). A child without text ends the walk, or is passed
// over when skip_empty is set. Other texts are ignored.
uint32_t onvif_spelling_bits(XMLN* parent, const char* tag, const char* const* spellings, int count,
    int case_sensitive, int skip_empty);
