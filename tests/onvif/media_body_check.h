// Checks request bodies of the media builders: well-formed XML (the kit's
// parser) and, in one batch, the offline ONVIF schema validator
// (/work/shared/onvif-schema/validate.py with Debian's python3-lxml).
#pragma once

#include "tests/base/xml_test_util.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// A builder bound to its request: writes into buf (size bytes), returns the length or -1.
using MediaBuilder = std::function<int(char* buf, int size)>;

// One golden row: the builder's body must equal `expected` ("<refused>" for -1);
// schema_valid false names a deliberate difference from the ONVIF schema.
struct MediaBodyCase {
    const char* name;
    MediaBuilder build;
    std::string expected;
    bool schema_valid;
};

// Runs a builder into a large zeroed buffer; "<refused>" when it returns -1.
inline std::string media_run(const MediaBuilder& build, int* len_out = nullptr)
{
    static char buf[16384];
    memset(buf, 0, sizeof(buf));
    int len = build(buf, int(sizeof(buf)));
    if (len_out)
        *len_out = len;
    if (len < 0)
        return "<refused>";
    EXPECT_EQ(size_t(len), strlen(buf));
    return std::string(buf, size_t(len));
}

// Every row: its golden text, well-formed, then all bodies through the schema
// validator in one batch (skipped when the validator is not available).
inline void expect_media_golden_bodies(const std::vector<MediaBodyCase>& all)
{
    std::vector<std::pair<std::string, std::string>> for_schema;
    for (const MediaBodyCase& c : all) {
        SCOPED_TRACE(c.name);
        std::string body = media_run(c.build);
        EXPECT_EQ(c.expected, body);
        if (body != "<refused>") {
            EXPECT_TRUE(media_body_well_formed(body));
            for_schema.emplace_back(c.name, body);
        }
    }
    auto verdicts = media_schema_validate(for_schema);
    if (verdicts.empty())
        GTEST_SKIP() << "ONVIF schema validator not available";
    for (const MediaBodyCase& c : all) {
        auto it = verdicts.find(c.name);
        if (it == verdicts.end())
            continue;
        SCOPED_TRACE(c.name);
        if (c.schema_valid)
            EXPECT_EQ("valid", it->second);
        else
            EXPECT_NE("valid", it->second) << "expected a deliberate schema difference";
    }
}

} // namespace vxtest
