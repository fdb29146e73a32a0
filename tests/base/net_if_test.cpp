// The computer's interfaces, local networks, gateway and DNS server files.
#include "base/net_if.h"

#include "base/net_addr.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Returns the interface entries, or an empty vector on failure. A result of 0 means the buffer was
// too small and `size` now holds the bytes needed, so the call is repeated once at that size; only
// 1 counts as success.
std::vector<IF_INFO_ENTRY> read_table()
{
    int size = 15000;
    std::vector<unsigned char> buffer(size);
    int r = get_ifinfo_table(buffer.data(), &size);
    if (r == 0) {
        buffer.resize(size);
        r = get_ifinfo_table(buffer.data(), &size);
    }
    std::vector<IF_INFO_ENTRY> entries;
    if (r != 1)
        return entries;
    uint32_t n;
    memcpy(&n, buffer.data(), 4);
    for (uint32_t i = 0; i < n; i++) {
        IF_INFO_ENTRY e;
        // The size of a table with i entries is also the offset of entry i, so i = 0 gives the
        // place just after the count header. memcpy avoids relying on the alignment of the byte
        // buffer.
        memcpy(&e, buffer.data() + IF_INFO_TABLE_SIZE(static_cast<int>(i)), sizeof(e));
        entries.push_back(e);
    }
    return entries;
}

TEST(NetIf, TableListsLoopbackWithItsPrefix)
{
    auto entries = read_table();
    bool found = false;
    for (const auto& e : entries) {
        EXPECT_TRUE(e.family == AF_INET || e.family == AF_INET6);
        EXPECT_LT(strlen(e.addr), sizeof(e.addr));
        if (e.family == AF_INET && strcmp(e.addr, "127.0.0.1") == 0) {
            EXPECT_EQ(8, e.prefix_len);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(NetIf, SmallBufferGivesCountZeroAndTheSizeNeeded)
{
    size_t entries = read_table().size();
    ASSERT_GT(entries, 0u);
    unsigned char buffer[4];
    // The fill pattern shows that the zero count is really written.
    memset(buffer, 0xAA, sizeof(buffer));
    int size = 4;
    EXPECT_EQ(0, get_ifinfo_table(buffer, &size));
    uint32_t count;
    memcpy(&count, buffer, 4);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(IF_INFO_TABLE_SIZE(static_cast<int>(entries)), size);

    // Room for exactly one entry: one is written, the rest reported.
    std::vector<unsigned char> one(IF_INFO_TABLE_SIZE(1));
    size = static_cast<int>(one.size());
    // The count gives the entries written and the result says whether the table is complete: with
    // three interfaces entries, one is stored and the call still returns 0.
    EXPECT_EQ(entries == 1 ? 1 : 0, get_ifinfo_table(one.data(), &size));
    memcpy(&count, one.data(), 4);
    EXPECT_EQ(1u, count);
}

TEST(NetIf, LocalNetworkTable)
{
    const std::pair<const char*, int> cases[] = {
        {"127.0.0.1", 1}, {"::1", 1}, {"127.0.0.9", 1}, // 127/8 on lo
        {"203.0.113.77", 0}, {"not-an-address", 0}, {"", 0},
    };
    for (const auto& [text, local] : cases)
        EXPECT_EQ(local, is_local_ip_net(text)) << text;
    EXPECT_EQ(0, is_local_ip_net(nullptr));
}

TEST(NetIf, LocalIpFallsBackToLoopbackText)
{
    char buffer[64] = "";
    get_local_ip(AF_INET, buffer, sizeof(buffer));
    EXPECT_EQ(1, is_ipv4_address(buffer));
    // An unsupported family must leave the caller's text untouched.
    snprintf(buffer, sizeof(buffer), "keep");
    get_local_ip(AF_UNIX, buffer, sizeof(buffer));
    EXPECT_STREQ("keep", buffer);
}

TEST(NetIf, GatewayFromRouteFile)
{
    vxtest::TempDir dir;
    std::string path = dir.file("route");
    std::ofstream(path) << "Iface\tDestination\tGateway \tFlags\n"
                        << "eth0\t0002A8C0\t00000000\t0001\n"
                        << "eth0\t00000000\t0101A8C0\t0003\n";
    const char* gw = get_default_gateway_from(path.c_str());
    ASSERT_NE(nullptr, gw);
    EXPECT_STREQ("192.168.1.1", gw);

    std::ofstream(path, std::ios::trunc) << "Iface\tDestination\tGateway\n"
                                         << "eth0\t0002A8C0\t00000000\n";
    EXPECT_EQ(nullptr, get_default_gateway_from(path.c_str()));
    EXPECT_EQ(nullptr, get_default_gateway_from(dir.file("missing").c_str()));
}

TEST(NetIf, DnsServerFromResolvFile)
{
    vxtest::TempDir dir;
    std::string path = dir.file("resolv.conf");
    // The first nameserver line holds no address and is passed over. The next must match despite
    // its leading blanks, capitals, tab and trailing comment, and it wins over the later one.
    std::ofstream(path) << "# comment\n"
                        << "search example\n"
                        << "nameserver not-an-ip\n"
                        << "  NameServer\t192.0.2.53  # first literal\n"
                        << "nameserver 192.0.2.54\n";
    EXPECT_STREQ("192.0.2.53", get_dns_server_from(path.c_str()));
    std::ofstream(path, std::ios::trunc) << "nameserver fe80::1%eth0\n";
    EXPECT_STREQ("fe80::1%eth0", get_dns_server_from(path.c_str()));
    // The keyword must match as a whole word, not as a prefix. Finding no server gives an empty
    // string, whereas the gateway look-up gives null.
    std::ofstream(path, std::ios::trunc) << "nameservers 192.0.2.1\n";
    EXPECT_STREQ("", get_dns_server_from(path.c_str()));
    EXPECT_STREQ("", get_dns_server_from(dir.file("missing").c_str()));
}

} // namespace
