// Checks request bodies of the media builders: well-formed XML (the kit's
// parser) and, in one batch, the offline ONVIF schema validator
// (/work/shared/onvif-schema/validate.py with Debian's python3-lxml).
#pragma once

#include "tests/base/xml_test_util.h"
#include "tests/common/test_util.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace vxtest {

// The body inside a SOAP 1.2 envelope declaring the media prefixes.
inline std::string media_envelope(const std::string& body)
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
           "xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\" "
           "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"><s:Body>" +
        body + "</s:Body></s:Envelope>";
}

// 1 when the kit's parser reads the enveloped body into a tree.
inline bool media_body_well_formed(const std::string& body)
{
    ParsedXml xml(media_envelope(body));
    return xml.root() != nullptr;
}

inline std::string media_schema_dir()
{
    const char* env = getenv("VX_ONVIF_SCHEMA_DIR");
    std::string candidates[] = {env ? env : "", source_dir() + "/../../shared/onvif-schema",
        "/work/shared/onvif-schema"};
    for (const std::string& dir : candidates) {
        struct stat st;
        if (!dir.empty() && stat((dir + "/validate.py").c_str(), &st) == 0)
            return dir;
    }
    return "";
}

// Validates each named body; returns name -> "valid" or the validator's lines.
// Empty when the validator is not there.
inline std::map<std::string, std::string> media_schema_validate(
    const std::vector<std::pair<std::string, std::string>>& bodies)
{
    std::map<std::string, std::string> result;
    std::string dir = media_schema_dir();
    if (dir.empty())
        return result;
    TempDir tmp;
    std::string cmd = "/usr/bin/python3 '" + dir + "/validate.py'";
    std::map<std::string, std::string> file_to_name;
    int i = 0;
    for (const auto& [name, body] : bodies) {
        std::string file = tmp.file("b" + std::to_string(i++) + ".xml");
        FILE* f = fopen(file.c_str(), "wb");
        if (f == nullptr)
            continue;
        std::string xml = media_envelope(body);
        fwrite(xml.data(), 1, xml.size(), f);
        fclose(f);
        cmd += " '" + file + "'";
        file_to_name[file] = name;
        result[name] = "";
    }
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return {};
    std::string out;
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    // Lines are "FILE: valid" or "FILE:LINE: message".
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        for (const auto& [file, name] : file_to_name) {
            if (line.compare(0, file.size(), file) == 0 && line.size() > file.size() && line[file.size()] == ':') {
                std::string rest = line.substr(file.size() + 1);
                if (rest == " valid")
                    result[name] = "valid";
                else
                    result[name] += rest + "\n";
            }
        }
    }
    return result;
}

} // namespace vxtest
