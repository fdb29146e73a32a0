// Address rules: IPv4/IPv6 literals with zones, URI host formatting, masks.
#include "base/net_addr.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace {

// One row gives a text and the exact values, 1 or 0, expected from the IPv4 and IPv6 checks. The
// text is a std::string so that rows can be built from repeated characters.
struct LiteralCase {
    std::string text;
    int ipv4;
    int ipv6;
};

TEST(NetAddr, LiteralClassificationTable)
{
    // The two zones sit on either side of the length limit: 64 characters are accepted, 65
    // refused.
    const std::string zone64(64, 'z');
    const std::string zone65(65, 'z');
    // The rows fix these rules: an IPv4 literal needs four parts of at most 255, a zone needs at
    // least one character and may hold neither a slash nor a space, and brackets count only as a
    // pair. The last row is 48 characters long, more than any plain IPv6 text needs.
    const LiteralCase cases[] = {
        {"192.168.1.10", 1, 0},
        {"255.255.255.255", 1, 0},
        {"256.1.1.1", 0, 0},
        {"1.2.3", 0, 0},
        {"cam.local", 0, 0},
        {"", 0, 0},
        {"::1", 0, 1},
        {"fe80::1%en0", 0, 1},
        {"fe80::1%eth0.100_a~b-c", 0, 1},
        {"fe80::1%4", 0, 1},
        {"fe80::1%" + zone64, 0, 1},
        {"fe80::1%" + zone65, 0, 0},
        {"fe80::1%", 0, 0},
        {"fe80::1%en/0", 0, 0},
        {"fe80::1%en 0", 0, 0},
        {"[fe80::1%en0]", 0, 1},
        {"[2001:db8::5]", 0, 1},
        {"[2001:db8::5", 0, 0},
        {"2001:db8::5]", 0, 0},
        {"fe80::zz", 0, 0},
        {"%en0", 0, 0},
        {std::string(46, '1') + "::", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.ipv4, is_ipv4_address(c.text.c_str()));
        EXPECT_EQ(c.ipv6, is_ipv6_address(c.text.c_str()));
        // The combined check must agree with the two single ones, giving 1 when either of them
        // matches.
        EXPECT_EQ(c.ipv4 || c.ipv6 ? 1 : 0, is_ip_address(c.text.c_str()));
    }
    EXPECT_EQ(0, is_ipv4_address(nullptr));
    EXPECT_EQ(0, is_ipv6_address(nullptr));
}

TEST(NetAddr, SplitGivesAddressAndZonePointer)
{
    const char* text = "fe80::1%en0";
    struct in6_addr addr;
    const char* zone = nullptr;
    ASSERT_EQ(1, split_ipv6_literal(text, &addr, &zone));
    // The address part takes 7 characters and the percent sign sits at index 7, so the zone starts
    // at index 8. The pointer leads into the caller's text and is no copy, so it is valid only as
    // long as that text.
    EXPECT_EQ(text + 8, zone);
    EXPECT_EQ(0xFE, addr.s6_addr[0]);
    EXPECT_EQ(1, addr.s6_addr[15]);
    // zone still points at the old en0 here, so this call has to reset it to null when the literal
    // has none.
    ASSERT_EQ(1, split_ipv6_literal("::1", &addr, &zone));
    EXPECT_EQ(nullptr, zone);
}

TEST(NetAddr, DecodeUriScopeTable)
{
    // In a URI the percent sign before a zone is written %25, so %254 means zone 4, not zone 254.
    // Rows that do not decode to a valid literal must come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"fe80::1%25en0", "fe80::1%en0"},
        {"fe80::1%254", "fe80::1%4"},
        {"fe80::1%25", "fe80::1%25"},         // nothing after the escape
        {"cam%25x", "cam%25x"},               // not an IPv6 literal
        {"fe80::1%25en/0", "fe80::1%25en/0"}, // invalid zone
        {"192.168.1.1", "192.168.1.1"},
    };
    for (const auto& [in, out] : cases) {
        // The text is decoded in place, so each row is first copied into a writable buffer.
        char buffer[128];
        snprintf(buffer, sizeof(buffer), "%s", in.c_str());
        decode_ipv6_uri_scope(buffer);
        EXPECT_EQ(out, buffer) << in;
    }
    decode_ipv6_uri_scope(nullptr);
}

// size is the capacity told to the formatter, which may be smaller than the real buffer; text is
// what the buffer must hold afterwards, even when result is 0.
struct FormatCase {
    const char* host;
    int keep_zone;
    int size;
    int result;
    const char* text;
};

TEST(NetAddr, FormatUriHostTable)
{
    // The bracketed form with its escaped zone has 15 characters, so it needs 16 with the NUL. At
    // size 15 the closing bracket is lost and the result is 0; at size 5 only "192." remains. Cut
    // text is still terminated.
    const FormatCase cases[] = {
        {"fe80::1%en0", 1, 64, 1, "[fe80::1%25en0]"},
        {"fe80::1%en0", 0, 64, 1, "[fe80::1]"},
        {"2001:db8::5", 1, 64, 1, "[2001:db8::5]"},
        {"192.168.1.10", 1, 64, 1, "192.168.1.10"},
        {"camera.example", 0, 64, 1, "camera.example"},
        {"fe80::1%en0", 1, 15, 0, "[fe80::1%25en0"},  // cut
        {"fe80::1%en0", 1, 16, 1, "[fe80::1%25en0]"}, // exactly fits
        {"192.168.1.10", 0, 5, 0, "192."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " size " + std::to_string(c.size));
        char buffer[64];
        EXPECT_EQ(c.result, format_uri_host(c.host, buffer, c.size, c.keep_zone));
        EXPECT_STREQ(c.text, buffer);
    }
    char buffer[8];
    // A null host, a null buffer and a zero size are each answered with 0.
    EXPECT_EQ(0, format_uri_host(nullptr, buffer, 8, 1));
    EXPECT_EQ(0, format_uri_host("a", nullptr, 8, 1));
    EXPECT_EQ(0, format_uri_host("a", buffer, 0, 1));
}

// after is the whole host text expected once the call returns; in the rows with result 0 it equals
// host, as a refused call must leave the text alone.
struct InheritCase {
    const char* host;
    const char* reference;
    int size;
    int result;
    const char* after;
};

TEST(NetAddr, InheritScopeTable)
{
    // The zone comes from the reference and replaces one the host already has, so en0 becomes en1.
    // Only link-local hosts take it: febf::1 is the upper edge of fe80::/10 and still qualifies.
    const InheritCase cases[] = {
        {"fe80::1", "fe80::99%en1", 64, 1, "fe80::1%en1"},
        {"fe80::1%en0", "fe80::99%en1", 64, 1, "fe80::1%en1"},
        {"febf::1", "fe80::99%en1", 64, 1, "febf::1%en1"},
        {"2001:db8::1", "fe80::99%en1", 64, 0, "2001:db8::1"}, // global address
        {"fe80::1", "fe80::99", 64, 0, "fe80::1"},             // reference without zone
        {"fe80::1", "192.168.1.1", 64, 0, "fe80::1"},
        {"192.168.1.5", "fe80::99%en1", 64, 0, "192.168.1.5"},
        {"fe80::1", "fe80::99%en1", 11, 0, "fe80::1"},         // needs 12 with the NUL
        {"fe80::1", "fe80::99%en1", 12, 1, "fe80::1%en1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.reference);
        // The host is rewritten in place, so each row gets its own writable copy.
        char host[64];
        snprintf(host, sizeof(host), "%s", c.host);
        EXPECT_EQ(c.result, inherit_ipv6_scope(host, c.size, c.reference));
        EXPECT_STREQ(c.after, host);
    }
}

TEST(NetAddr, LoopbackAndLinkLocal)
{
    struct sockaddr_in v4 = {};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.5", &v4.sin_addr);
    EXPECT_EQ(1, is_local_address(reinterpret_cast<sockaddr*>(&v4)));
    EXPECT_EQ(0, is_linklocal_address(reinterpret_cast<sockaddr*>(&v4)));
    inet_pton(AF_INET, "169.254.3.4", &v4.sin_addr);
    EXPECT_EQ(0, is_local_address(reinterpret_cast<sockaddr*>(&v4)));
    EXPECT_EQ(1, is_linklocal_address(reinterpret_cast<sockaddr*>(&v4)));

    struct sockaddr_in6 v6 = {};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::1", &v6.sin6_addr);
    EXPECT_EQ(1, is_local_address(reinterpret_cast<sockaddr*>(&v6)));
    inet_pton(AF_INET6, "fe80::7", &v6.sin6_addr);
    EXPECT_EQ(1, is_linklocal_address(reinterpret_cast<sockaddr*>(&v6)));
    // Just past fe80::/10: the top ten bits of fec0 differ from those of fe80, so a test of the
    // first byte alone would wrongly accept it.
    inet_pton(AF_INET6, "fec0::7", &v6.sin6_addr);
    EXPECT_EQ(0, is_linklocal_address(reinterpret_cast<sockaddr*>(&v6)));

    struct sockaddr other = {};
    // A family that is neither IPv4 nor IPv6 gets 0 from both checks.
    other.sa_family = AF_UNIX;
    EXPECT_EQ(0, is_local_address(&other));
    EXPECT_EQ(0, is_linklocal_address(&other));
}

struct NetworkCase {
    const char* a;
    const char* b;
    int prefix;
    int same;
};

TEST(NetAddr, SameNetworkTable)
{
    // With 31 bits only the last bit is ignored: 2 and 3 (binary 10 and 11) share a network, while
    // 1 and 2 (01 and 10) do not.
    const NetworkCase v4cases[] = {
        {"10.0.0.1", "10.0.1.1", 16, 1},
        {"10.0.0.1", "10.0.1.1", 24, 0},
        {"10.0.0.1", "10.0.0.1", 0, 1},
        {"10.0.0.1", "10.0.0.2", 0, 0}, // 0 compares all bits
        {"10.0.0.1", "10.0.0.2", 31, 0},
        {"10.0.0.2", "10.0.0.3", 31, 1},
        {"10.0.0.1", "10.0.0.2", 32, 0},
    };
    for (const auto& c : v4cases) {
        struct in_addr a, b;
        inet_pton(AF_INET, c.a, &a);
        inet_pton(AF_INET, c.b, &b);
        // The addresses are passed in network byte order, just as inet_pton stored them.
        EXPECT_EQ(c.same, is_same_ipv4_network(a.s_addr, b.s_addr, c.prefix)) << c.a << " " << c.b << "/" << c.prefix;
    }
    // The third groups 1 and 2 differ only in bits 47 and 48, so a prefix of 48 separates them and
    // 46 does not. Prefix 0 matches any pair here, unlike the IPv4 check, where 0 compares the
    // full address.
    const NetworkCase v6cases[] = {
        {"2001:db8:1::1", "2001:db8:1::2", 64, 1},
        {"2001:db8:1::1", "2001:db8:2::1", 48, 0},
        {"2001:db8:1::1", "2001:db8:2::1", 46, 1},
        {"2001:db8::1", "2001:db8::1", 128, 1},
        {"2001:db8::1", "2001:db8::3", 127, 0},
        {"2001:db8::2", "2001:db8::3", 127, 1},
        {"2001:db8::1", "3001:db8::1", 0, 1},
    };
    for (const auto& c : v6cases) {
        struct in6_addr a, b;
        inet_pton(AF_INET6, c.a, &a);
        inet_pton(AF_INET6, c.b, &b);
        EXPECT_EQ(c.same, is_same_ipv6_network(&a, &b, c.prefix)) << c.a << " " << c.b << "/" << c.prefix;
    }
}

TEST(NetAddr, MaskLengthAndMaskTextTable)
{
    const std::pair<const char*, int> lengths[] = {
        {"255.255.255.0", 24}, {"255.255.0.0", 16}, {"255.255.255.255", 32}, {"0.0.0.0", 0},
        {"128.0.0.0", 1},      {"255.254.0.0", 15}, {"ffff:ffff:ffff:ffff::", 64},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 128}, {"::", 0}, {"fffe::", 15}, {"not-a-mask", 0},
    };
    for (const auto& [text, bits] : lengths)
        EXPECT_EQ(bits, get_mask_length(text)) << text;

    // IPv4 prefix 0 yields the full mask, in line with the IPv4 network check, while IPv6 prefix 0
    // yields the empty mask. Twelve bits fill three hex digits, hence fff0.
    const std::tuple<int, int, const char*> masks[] = {
        {AF_INET, 24, "255.255.255.0"}, {AF_INET, 0, "255.255.255.255"}, {AF_INET, 32, "255.255.255.255"},
        {AF_INET, 1, "128.0.0.0"},      {AF_INET6, 64, "ffff:ffff:ffff:ffff::"},
        {AF_INET6, 0, "::"},            {AF_INET6, 12, "fff0::"},
    };
    for (const auto& [family, prefix, text] : masks) {
        char buffer[64] = "unchanged";
        // Compares pointers, not text: the function returns the caller's own buffer.
        EXPECT_EQ(buffer, get_mask_by_length(family, prefix, buffer, sizeof(buffer)));
        EXPECT_STREQ(text, buffer) << prefix;
    }
    char buffer[64] = "unchanged";
    // An unsupported family writes nothing, so the preset text has to survive.
    get_mask_by_length(AF_UNIX, 8, buffer, sizeof(buffer));
    EXPECT_STREQ("unchanged", buffer);

    struct sockaddr_in mask = {};
    mask.sin_family = AF_INET;
    inet_pton(AF_INET, "255.255.240.0", &mask.sin_addr);
    // 240 is binary 11110000, so the length is 8 + 8 + 4 = 20.
    EXPECT_EQ(20, get_mask_length_by_sockaddr(reinterpret_cast<sockaddr*>(&mask)));
}

TEST(NetAddr, SockaddrPortAndText)
{
    struct sockaddr_in6 v6 = {};
    v6.sin6_family = AF_INET6;
    // Stored in network byte order; the port read back below is expected in host order.
    v6.sin6_port = htons(8443);
    inet_pton(AF_INET6, "2001:db8::9", &v6.sin6_addr);
    char buffer[64] = "x";
    EXPECT_EQ(8443, get_sockaddr_port(reinterpret_cast<sockaddr*>(&v6)));
    EXPECT_STREQ("2001:db8::9", get_sockaddr_ip(reinterpret_cast<sockaddr*>(&v6), buffer, sizeof(buffer)));

    struct sockaddr_in v4 = {};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(80);
    inet_pton(AF_INET, "192.0.2.7", &v4.sin_addr);
    EXPECT_EQ(80, get_sockaddr_port(reinterpret_cast<sockaddr*>(&v4)));
    EXPECT_STREQ("192.0.2.7", get_sockaddr_ip(reinterpret_cast<sockaddr*>(&v4), buffer, sizeof(buffer)));

    struct sockaddr other = {};
    other.sa_family = AF_UNIX;
    // Overwrites the address left by the IPv4 call, so an untouched buffer can be told from a
    // stale result.
    snprintf(buffer, sizeof(buffer), "keep");
    EXPECT_EQ(0, get_sockaddr_port(&other));
    EXPECT_STREQ("keep", get_sockaddr_ip(&other, buffer, sizeof(buffer)));
}

} // namespace
