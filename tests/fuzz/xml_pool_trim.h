// Fuzz targets that build XML trees give the node pool's kept blocks back when an
// input ends. The pool keeps freed nodes for the next parse, so an input would end
// with more allocations than frees; libFuzzer takes that for a possible leak and
// asks LeakSanitizer, which once (under load) missed the pool's thread-local list
// head and reported the kept blocks as leaked.
#pragma once

#include "base/xml_node_pool.h"

namespace vxfuzz {

struct TrimXmlPoolOnReturn {
    TrimXmlPoolOnReturn() = default;
    TrimXmlPoolOnReturn(const TrimXmlPoolOnReturn&) = delete;
    TrimXmlPoolOnReturn& operator=(const TrimXmlPoolOnReturn&) = delete;
    ~TrimXmlPoolOnReturn() { xml_node_pool_trim(); }
};

} // namespace vxfuzz
