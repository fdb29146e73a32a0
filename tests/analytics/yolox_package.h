// Model packages for the detector's tests: generated YOLOX-shaped graphs, and tiny
// hand-written graphs whose head is a MemoryData table.
#pragma once

#include "tests/common/child_run.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace yoloxtest {

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string floatBytes(const std::vector<float>& values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Runs the generator into temp/name; the folder holds yolox.param, yolox.bin and model.json.
inline std::string generatePackage(const vxtest::TempDir& temp, const std::string& name,
                                   std::vector<std::string> options)
{
    const std::string dir = temp.file(name);
    std::vector<std::string> argv = {"/usr/bin/python3", vxtest::source_dir() + "/tests/analytics/gen_yolox_ncnn.py",
                                     "--out", dir};
    argv.insert(argv.end(), options.begin(), options.end());
    const vxtest::ChildRun run = vxtest::run_child(argv, 120000);
    EXPECT_EQ(run.status, 0) << run.err;
    return dir;
}

// A graph whose head is a table of rows x columns floats, ignoring the picture.
struct TablePackage {
    std::string param;
    std::string weights;
};

inline TablePackage writeTablePackage(const std::string& dir, const std::string& name, int rows, int columns,
                                      const std::vector<float>& values)
{
    TablePackage p{dir + "/" + name + ".param", dir + "/" + name + ".bin"};
    writeFile(p.param, "7767517\n2 2\nInput images 0 1 images\nMemoryData head 0 1 output 0=" +
                           std::to_string(columns) + " 1=" + std::to_string(rows) + "\n");
    writeFile(p.weights, floatBytes(values));
    return p;
}

} // namespace yoloxtest
