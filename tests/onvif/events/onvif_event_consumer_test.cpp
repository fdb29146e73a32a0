// Consumer paths: their form, the random token, and which paths are accepted
// through a subscription's life.
#include "onvif/events/onvif_event_consumer.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// Exercises the life of consumer paths, the URLs a camera posts its notifications to. Issuing
// writes a path with index, time and random token into the caller's buffer and makes it acceptable
// at once as pending; confirm makes it the current path and retires the one before, discard drops
// the pending one, and revoke ends the device's paths. Acceptance is asked with the request target
// alone, so the issued paths are shared state across devices, and the tests revoke what they
// issued.
TEST(EventConsumer, PathsCarryIndexTimeAndAFreshToken)
{
    ONVIF_DEVICE d{};
    std::set<std::string> tokens;
    for (int i = 0; i < 20; i++) {
        char path[ONVIF_CONSUMER_PATH_MAX];
        ASSERT_EQ(onvif_consumer_issue(&d, 12, 1700000123, path, sizeof(path)), 1);
        std::cmatch m;
        ASSERT_TRUE(std::regex_match(path, m, std::regex("/subscription12/1700000123/([0-9a-f]{32})"))) << path;
        tokens.insert(m[1].str());
        int index = -1;
        EXPECT_EQ(sscanf(path, "/subscription%d", &index), 1); // the application's scan
        EXPECT_EQ(index, 12);
    }
    EXPECT_EQ(tokens.size(), 20u);
    onvif_consumer_revoke(&d);
}

TEST(EventConsumer, RefusesWhatDoesNotFit)
{
    ONVIF_DEVICE d{};
    // Too short on purpose: "/subscription1/1700000000/" is 26 characters, and 32 token digits
    // plus the terminator bring the need to 59 bytes.
    char small[40];
    EXPECT_EQ(onvif_consumer_issue(&d, 1, 1700000000, small, sizeof(small)), 0);
    EXPECT_EQ(onvif_consumer_issue(nullptr, 1, 1700000000, small, sizeof(small)), 0);
    char path[ONVIF_CONSUMER_PATH_MAX];
    EXPECT_EQ(onvif_consumer_issue(&d, 1, 1700000000, path, 0), 0);
}

TEST(EventConsumer, AcceptsOnlyIssuedPathsOfLiveSubscriptions)
{
    ONVIF_DEVICE a{}, b{};
    char first[ONVIF_CONSUMER_PATH_MAX], second[ONVIF_CONSUMER_PATH_MAX], other[ONVIF_CONSUMER_PATH_MAX];
    ASSERT_EQ(onvif_consumer_issue(&a, 1, 100, first, sizeof(first)), 1);
    ASSERT_EQ(onvif_consumer_issue(&b, 2, 100, other, sizeof(other)), 1);
    // Pending: a camera may notify before its Subscribe reply arrives.
    EXPECT_EQ(onvif_consumer_accepts(first), 1);
    onvif_consumer_confirm(&a);
    onvif_consumer_confirm(&b);
    std::string with_query = std::string(first) + "?x=1";
    std::string with_version = std::string(first) + " HTTP/1.1";
    std::string token_changed = first;
    // Swaps the last hex digit for a different one. Length and form stay valid, so only a
    // comparison of the token itself can refuse it.
    token_changed.back() = token_changed.back() == '0' ? '1' : '0';
    std::string cut = std::string(first).substr(0, strlen(first) - 1);
    // A query or an HTTP version may follow the path, since a raw request line carries both. One
    // digit less or more is refused, so a matching prefix is not enough.
    struct Case {
        std::string target;
        int accepted;
    } cases[] = {
        {first, 1},
        {with_query, 1},
        {with_version, 1},
        {other, 1},
        {token_changed, 0},
        {cut, 0},
        {std::string(first) + "0", 0},
        {"/subscription1/100", 0},
        {"/subscription1", 0},
        {"/", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onvif_consumer_accepts(c.target.c_str()), c.accepted) << c.target;
    // Checked outside the table because a std::string target cannot be built from null.
    EXPECT_EQ(onvif_consumer_accepts(nullptr), 0);

    // A new subscription of a: both paths work until it is confirmed, then only the new one.
    ASSERT_EQ(onvif_consumer_issue(&a, 1, 200, second, sizeof(second)), 1);
    EXPECT_EQ(onvif_consumer_accepts(first), 1);
    EXPECT_EQ(onvif_consumer_accepts(second), 1);
    onvif_consumer_confirm(&a);
    EXPECT_EQ(onvif_consumer_accepts(first), 0);
    EXPECT_EQ(onvif_consumer_accepts(second), 1);

    // A failed re-subscription keeps the current path only.
    char third[ONVIF_CONSUMER_PATH_MAX];
    ASSERT_EQ(onvif_consumer_issue(&a, 1, 300, third, sizeof(third)), 1);
    onvif_consumer_discard(&a);
    EXPECT_EQ(onvif_consumer_accepts(third), 0);
    EXPECT_EQ(onvif_consumer_accepts(second), 1);

    // Device a has only its confirmed path left here, so this shows that revoke also ends a
    // current path and not just a pending one.
    onvif_consumer_revoke(&a);
    EXPECT_EQ(onvif_consumer_accepts(second), 0);
    EXPECT_EQ(onvif_consumer_accepts(other), 1); // b's subscription is untouched
    onvif_consumer_revoke(&b);
    EXPECT_EQ(onvif_consumer_accepts(other), 0);
}

} // namespace
