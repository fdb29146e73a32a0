// Runs the offline ONVIF schema validator (onvif-schema/validate.py, Debian's
// python3-lxml) on request text built by the kit.
#pragma once

#include "tests/common/test_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>

namespace vxtest {

// The validator's folder: $VX_ONVIF_SCHEMA_DIR, else the shared folder beside
// the work trees; "" when neither exists.
inline std::string onvif_schema_dir()
{
    std::string candidates[] = {getenv("VX_ONVIF_SCHEMA_DIR") ? getenv("VX_ONVIF_SCHEMA_DIR") : "",
        source_dir() + "/../../shared/onvif-schema", source_dir() + "/../shared/onvif-schema",
        "/work/shared/onvif-schema"};
    for (const std::string& dir : candidates) {
        struct stat st;
        if (!dir.empty() && stat((dir + "/validate.py").c_str(), &st) == 0)
            return dir;
    }
    return "";
}

// "valid", or the validator's error lines.
inline std::string onvif_schema_validate(const std::string& xml)
{
    std::string dir = onvif_schema_dir();
    TempDir tmp;
    std::string file = tmp.file("request.xml");
    FILE* f = fopen(file.c_str(), "wb");
    if (f == nullptr)
        return "cannot write " + file;
    fwrite(xml.data(), 1, xml.size(), f);
    fclose(f);
    std::string cmd = "/usr/bin/python3 '" + dir + "/validate.py' '" + file + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return "cannot run the validator";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? "valid" : out;
}

// Validates several documents in one run of the validator (it starts slowly):
// "valid", or the error lines of the documents that are not, each line naming
// the document's label.
inline std::string onvif_schema_validate_all(const std::vector<std::pair<std::string, std::string>>& docs)
{
    std::string dir = onvif_schema_dir();
    TempDir tmp;
    std::string cmd = "/usr/bin/python3 '" + dir + "/validate.py'";
    for (size_t i = 0; i < docs.size(); i++) {
        std::string file = tmp.file(std::to_string(i) + "-" + docs[i].first + ".xml");
        FILE* f = fopen(file.c_str(), "wb");
        if (f == nullptr)
            return "cannot write " + file;
        fwrite(docs[i].second.data(), 1, docs[i].second.size(), f);
        fclose(f);
        cmd += " '" + file + "'";
    }
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return "cannot run the validator";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? "valid" : out;
}

} // namespace vxtest
