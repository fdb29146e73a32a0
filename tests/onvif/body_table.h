// A table of request bodies for the service builder tests: golden text,
// well-formedness, bounds, and the schema check with named expected differences.
#pragma once

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vxtest {

struct BodyRow {
    std::string name;
    BodyFn fn;
    std::string root;
    std::string golden;
};

// Binds a builder to a copy of its request (null: the builder gets none).
template <class Req, class Fn> BodyFn bind_body(Fn fn, const Req& req)
{
    auto r = std::make_shared<Req>(req);
    return [fn, r](char* buf, int size) { return fn(buf, size, nullptr, r.get()); };
}

inline void check_golden_rows(const std::vector<BodyRow>& rows)
{
    for (const BodyRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body = build_body(row.fn);
        EXPECT_EQ(row.golden, body);
        expect_well_formed(body, row.root.c_str());
        expect_bounded(row.fn, body);
    }
}

// Every row validates except those named, which must not.
inline void check_schema_rows(const std::vector<BodyRow>& rows, const std::set<std::string>& expected_differences)
{
    if (!schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const BodyRow& row : rows)
        bodies.push_back({row.name, build_body(row.fn)});
    for (const auto& [name, err] : schema_errors(bodies)) {
        if (expected_differences.count(name))
            EXPECT_NE("", err) << name;
        else
            EXPECT_EQ("", err) << name;
    }
}

} // namespace vxtest
