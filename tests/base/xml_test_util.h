// A parsed XML text for the tests: owns the writable buffer and the tree.
#pragma once

#include "base/xml_node.h"
#include "base/xml_parser.h"

#include <string>
#include <string_view>
#include <vector>

namespace vxtest {

class ParsedXml {
public:
    explicit ParsedXml(std::string_view text) : buf_(text.begin(), text.end())
    {
        buf_.push_back('\0');
        root_ = xxx_hxml_parse(buf_.data(), static_cast<int>(text.size()));
    }
    ~ParsedXml() { xml_node_del(root_); }
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;

    XMLN* root() const { return root_; }
    const std::vector<char>& buffer() const { return buf_; }

private:
    std::vector<char> buf_;
    XMLN* root_ = nullptr;
};

} // namespace vxtest
