// Checks shared by the service request-builder tests: well-formedness with the
// kit's parser, the builders' bounds, and validation against the ONVIF schema
// (python3-lxml through the offline kit in ../shared/onvif-schema).
#pragma once

#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "tests/common/test_util.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace vxtest {

// A builder bound to its request: writes into buf (size bytes), returns the length or -1.
using BodyFn = std::function<int(char* buf, int size)>;

inline std::string build_body(const BodyFn& fn, int size = 8192)
{
    std::vector<char> buf(size_t(size), '\x7f');
    int n = fn(buf.data(), size);
    if (n < 0)
        return "<overflow>";
    EXPECT_EQ(size_t(n), strlen(buf.data()));
    return std::string(buf.data(), size_t(n));
}

// The body parses as one element whose name is root.
inline void expect_well_formed(const std::string& body, const char* root)
{
    std::vector<char> text(body.begin(), body.end());
    text.push_back('\0');
    XMLN* tree = xxx_hxml_parse(text.data(), int(body.size()));
    ASSERT_NE(nullptr, tree) << body;
    EXPECT_STREQ(root, tree->name);
    xml_node_del(tree);
}

// For every size from 0 to the body's length the builder returns -1 and writes
// nothing at or past the size it was given; at length + 1 it fits.
inline void expect_bounded(const BodyFn& fn, const std::string& body)
{
    const int len = int(body.size());
    std::vector<char> buf(size_t(len) + 64);
    for (int size = 0; size <= len; size += (size < 64 ? 1 : 7)) {
        memset(buf.data(), '\x7f', buf.size());
        EXPECT_EQ(-1, fn(buf.data(), size)) << "size " << size;
        for (size_t i = size_t(size); i < buf.size(); i++)
            ASSERT_EQ('\x7f', buf[i]) << "size " << size << " wrote at " << i;
    }
    memset(buf.data(), '\x7f', buf.size());
    EXPECT_EQ(len, fn(buf.data(), len + 1));
    EXPECT_EQ(body, std::string(buf.data(), size_t(len)));
}

inline bool schema_kit_present()
{
    struct stat st;
    return !onvif_schema_dir().empty() && stat("/usr/bin/python3", &st) == 0;
}

// Validates each body (inside a SOAP 1.2 envelope declaring the ONVIF prefixes)
// against the ONVIF schema in one validator run, which compiles the schemas
// once for all; returns name -> error text ("" when valid).
inline std::map<std::string, std::string> schema_errors(
    std::vector<std::pair<std::string, std::string>> bodies)
{
    // The validator names the file on each verdict only when given several.
    if (bodies.size() == 1)
        bodies.push_back({"__second", bodies[0].second});
    TempDir dir;
    std::string cmd = "/usr/bin/python3 '" + onvif_schema_dir() + "/validate.py'";
    for (const auto& [name, body] : bodies) {
        std::ofstream f(dir.file(name + ".xml"));
        f << "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
             " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
             " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
             " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
             " xmlns:tan=\"http://www.onvif.org/ver20/analytics/wsdl\""
             " xmlns:trc=\"http://www.onvif.org/ver10/recording/wsdl\""
             " xmlns:tse=\"http://www.onvif.org/ver10/search/wsdl\""
             " xmlns:trp=\"http://www.onvif.org/ver10/replay/wsdl\""
             " xmlns:trv=\"http://www.onvif.org/ver10/receiver/wsdl\""
             " xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\""
             " xmlns:tpv=\"http://www.onvif.org/ver10/provisioning/wsdl\""
             " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
             " xmlns:pt=\"http://www.onvif.org/ver10/pacs\""
             " xmlns:tac=\"http://www.onvif.org/ver10/accesscontrol/wsdl\""
             " xmlns:tdc=\"http://www.onvif.org/ver10/doorcontrol/wsdl\""
             " xmlns:tth=\"http://www.onvif.org/ver10/thermal/wsdl\""
             " xmlns:tcr=\"http://www.onvif.org/ver10/credential/wsdl\""
             " xmlns:tar=\"http://www.onvif.org/ver10/accessrules/wsdl\""
             " xmlns:tsc=\"http://www.onvif.org/ver10/schedule/wsdl\">"
             "<s:Body>"
          << body << "</s:Body></s:Envelope>";
        cmd += " " + dir.file(name + ".xml");
    }
    cmd += " 2>&1";
    std::map<std::string, std::string> errors;
    for (const auto& [name, body] : bodies)
        errors[name] = "no verdict";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return errors;
    char line[4096];
    while (fgets(line, sizeof(line), p)) {
        std::string l(line);
        for (auto& [name, err] : errors) {
            std::string path = dir.file(name + ".xml");
            if (l.rfind(path + ":", 0) != 0)
                continue;
            std::string rest = l.substr(path.size() + 1);
            if (rest.find("valid") == 1 && rest.find("invalid") == std::string::npos)
                err = err == "no verdict" ? "" : err;
            else
                err = (err == "no verdict" ? "" : err) + rest;
        }
    }
    pclose(p);
    errors.erase("__second");
    return errors;
}

// One row of a builder table: the body its builder writes, the root element,
// and, for an expected difference from the schema, a text its error holds.
struct BodyRow {
    const char* name;
    BodyFn fn;
    std::string root;
    std::string golden;
    std::string schema_error = "";
};

// Every row writes its golden text, well-formed and within its bounds.
inline void expect_golden_rows(const std::vector<BodyRow>& rows, int size = 8192)
{
    for (const BodyRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body = build_body(row.fn, size);
        EXPECT_EQ(row.golden, body);
        expect_well_formed(body, row.root.c_str());
        expect_bounded(row.fn, body);
    }
}

// Every row validates, or fails with its expected difference.
inline void expect_schema_rows(const std::vector<BodyRow>& rows, int size = 8192)
{
    std::vector<std::pair<std::string, std::string>> bodies;
    std::map<std::string, std::string> expected;
    for (const BodyRow& row : rows) {
        bodies.push_back({row.name, build_body(row.fn, size)});
        expected[row.name] = row.schema_error;
    }
    for (const auto& [name, err] : schema_errors(bodies)) {
        if (expected[name].empty())
            EXPECT_EQ("", err) << name;
        else
            EXPECT_NE(err.find(expected[name]), std::string::npos) << name << ": " << err;
    }
}

// A builder bound to a copy of its request record.
template <class Req, class Fn> BodyFn bind_body(Fn fn, const Req& req)
{
    return [fn, r = req](char* buf, int size) mutable { return fn(buf, size, nullptr, &r); };
}

} // namespace vxtest
