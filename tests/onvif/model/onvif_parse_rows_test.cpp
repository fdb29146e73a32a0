// The two descriptor-row readers: one child element into the reply record or
// a field of it (a record reader, text cut to its field, a boolean, the
// support bit as the result), and one list node per element of a run.
#include "onvif/model/onvif_parse_rows.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Records of a pretend service "tst", named as the rows expect.
struct tst_Inner {
    int reads;
    int value;
};

// Counts its calls in reads, so a test can tell a reader that ran from one that did not, and once
// from twice. A missing v attribute gives -1, which differs from the 0 of a zeroed record.
int parse_Inner(XMLN* node, tst_Inner* inner)
{
    inner->reads++;
    const char* v = xml_attr_get(node, "v");
    inner->value = v ? atoi(v) : -1;
    return 1;
}

// Both members share one 32-bit word, so reading support must not disturb the call count beside
// it.
struct tst_Caps_RES {
    uint32_t support : 1;
    uint32_t reads : 31;
};

// Only the exact lower-case text "true" sets the bit. The null test must come first, because
// strcmp needs two valid strings.
void parse_TstCaps(XMLN* node, tst_Caps_RES* caps)
{
    caps->reads++;
    const char* v = xml_attr_get(node, "Supported");
    caps->support = v != nullptr && strcmp(v, "true") == 0;
}

// The reply record is the inner record itself, so parse_Inner can fill it directly, without a
// field in between.
typedef tst_Inner tst_Get_RES;

// The first and last bytes are guards around the fields that the rows write. A test sets them to
// 'x' and checks that they survive.
struct tst_Mixed_RES {
    char before;
    tst_Inner Inner;
    char Token[8];
    uint8_t Reboot;
    char after;
};
// The Mixed, Token and Reboot rows each need a record type of their own name; the aliases let all
// three work on one layout, and so on one object.
typedef tst_Mixed_RES tst_Token_RES;
typedef tst_Mixed_RES tst_Reboot_RES;

struct _ItemList {
    _ItemList* next;
    tst_Inner Item;
};

// With 2 the first two calls get a node and the third gets null. Calls use the count up, so it has
// to be set again before each case.
int g_refuse_after = 1000; // onvif_add_Item hands out at most this many nodes

// Appends at the tail, so list order is document order. The caller owns the nodes and releases
// them with free_items.
_ItemList* onvif_add_Item(_ItemList** head)
{
    if (g_refuse_after-- <= 0)
        return nullptr;
    // Zeroed memory gives the node a null next, which is what ends the walk below and the loops
    // over the list.
    auto* node = static_cast<_ItemList*>(calloc(1, sizeof(_ItemList)));
    // Walking the links rather than the nodes makes an empty list no special case: tail is then
    // head itself, and the same store sets the first node.
    _ItemList** tail = head;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = node;
    return node;
}

struct tst_List_RES {
    int before;
    _ItemList* Items;
};

// Each row defines one parser, parse_tst_Get and so on, taking the reply element and the record.
// It names the child element to look for and how that child is stored; the last row takes the list
// field and the node member instead.
ONVIF_CHILD_PARSER(tst, Get, "Inner", ONVIF_INTO_RECORD(parse_Inner))
ONVIF_CHILD_PARSER(tst, Caps, "Capabilities", ONVIF_INTO_CAPS(parse_TstCaps))
ONVIF_CHILD_PARSER(tst, Mixed, "Inner", ONVIF_INTO_FIELD(Inner, parse_Inner))
ONVIF_CHILD_PARSER(tst, Token, "Token", ONVIF_INTO_TEXT(Token))
ONVIF_CHILD_PARSER(tst, Reboot, "Reboot", ONVIF_INTO_BOOL(Reboot))
ONVIF_RUN_PARSER(tst, List, "Item", Items, Item, parse_Inner)

namespace {

using vxtest::ParsedXml;

// The elements carry the prefix t while the rows name them without one, so each lookup has to
// match on the local name.
std::string reply(const std::string& inner)
{
    return "<t:Reply xmlns:t=\"urn:t\">" + inner + "</t:Reply>";
}

// Takes next before freeing the node, since the link is gone afterwards. An empty list is fine.
void free_items(_ItemList* node)
{
    while (node != nullptr) {
        _ItemList* next = node->next;
        free(node);
        node = next;
    }
}

// Reads each reply twice, once into a whole record and once into a field of a larger one, and
// expects the same value both ways. A missing child is no error: the result stays 1 and the record
// stays zero.
TEST(OnvifParseRows, ChildIntoTheRecordOrAField)
{
    struct Case {
        const char* name;
        std::string xml;
        int value; // of the record (or field) read; 0: not read
    } cases[] = {
        {"present", reply("<t:Inner v=\"7\"/>"), 7},
        {"first of two", reply("<t:Inner v=\"3\"/><t:Inner v=\"4\"/>"), 3},
        {"after another element", reply("<t:Other v=\"9\"/><t:Inner v=\"5\"/>"), 5},
        {"absent", reply("<t:Other v=\"9\"/>"), 0},
        {"empty reply", reply(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml xml(c.xml);
        ASSERT_NE(xml.root(), nullptr);
        tst_Get_RES whole = {};
        EXPECT_EQ(parse_tst_Get(xml.root(), &whole), 1);
        EXPECT_EQ(whole.value, c.value);
        // Catches a reader that runs for both elements of "first of two", even if the value came
        // out right.
        EXPECT_EQ(whole.reads, c.value != 0 ? 1 : 0);

        tst_Mixed_RES mixed;
        memset(&mixed, 0, sizeof(mixed));
        // Has to follow the memset, which would clear the guards.
        mixed.before = mixed.after = 'x';
        EXPECT_EQ(parse_tst_Mixed(xml.root(), &mixed), 1);
        EXPECT_EQ(mixed.Inner.value, c.value);
        EXPECT_EQ(mixed.before, 'x');
        EXPECT_EQ(mixed.after, 'x');
        EXPECT_STREQ(mixed.Token, "");
    }
}

// Two rows return 0 for different reasons: the element says false, or there is no element. Only
// the read count, 1 against 0, tells them apart.
TEST(OnvifParseRows, CapabilitiesReturnTheirSupportBit)
{
    struct Case {
        const char* name;
        std::string xml;
        int result;
        int reads;
    } cases[] = {
        {"supported", reply("<t:Capabilities Supported=\"true\"/>"), 1, 1},
        {"not supported", reply("<t:Capabilities Supported=\"false\"/>"), 0, 1},
        {"no element", reply(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml xml(c.xml);
        tst_Caps_RES caps = {};
        EXPECT_EQ(parse_tst_Caps(xml.root(), &caps), c.result);
        EXPECT_EQ(int(caps.reads), c.reads);
    }
}

// Token has 8 bytes, so 7 characters and the NUL fit: "123456789012" is stored as "1234567". Empty
// text leaves the old token, and an absent element leaves either field as it was.
TEST(OnvifParseRows, TextIsCutToItsFieldAndBooleansRead)
{
    struct Case {
        const char* name;
        std::string xml;
        const char* token;
        int reboot;
    } cases[] = {
        {"short", reply("<t:Token>T1</t:Token><t:Reboot>true</t:Reboot>"), "T1", 1},
        {"exactly fits", reply("<t:Token>1234567</t:Token><t:Reboot>false</t:Reboot>"), "1234567", 0},
        {"too long", reply("<t:Token>123456789012</t:Token><t:Reboot>TRUE</t:Reboot>"), "1234567", 1},
        {"empty text, not true", reply("<t:Token></t:Token><t:Reboot>1</t:Reboot>"), "keep", 0},
        {"absent", reply(""), "keep", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml xml(c.xml);
        tst_Mixed_RES res;
        memset(&res, 0, sizeof(res));
        // Presets that no element in the table would produce, so finding "keep" or 9 afterwards
        // proves that nothing was written.
        strcpy(res.Token, "keep");
        res.Reboot = 9;
        res.after = 'x';
        // Both parsers work on the same record, and the checks come after the second, so neither
        // may touch the other's field.
        EXPECT_EQ(parse_tst_Token(xml.root(), &res), 1);
        EXPECT_EQ(parse_tst_Reboot(xml.root(), &res), 1);
        EXPECT_STREQ(res.Token, c.token);
        EXPECT_EQ(res.Reboot, c.reboot);
        EXPECT_EQ(res.after, 'x');
    }
}

// A run starts at the first Item and ends at the first sibling of another name, so 1, Other, 3
// gives only "1 ". When no node can be had, the nodes already added stay and the result is still
// 1.
TEST(OnvifParseRows, RunAppendsOneNodePerElement)
{
    struct Case {
        const char* name;
        std::string xml;
        int allowed; // nodes onvif_add_Item hands out
        std::string values;
    } cases[] = {
        {"three", reply("<t:Item v=\"1\"/><t:Item v=\"2\"/><t:Item v=\"3\"/>"), 1000, "1 2 3 "},
        {"run ends at another element", reply("<t:Item v=\"1\"/><t:Other/><t:Item v=\"3\"/>"), 1000, "1 "},
        {"run starts later", reply("<t:Other/><t:Item v=\"2\"/><t:Item v=\"3\"/>"), 1000, "2 3 "},
        {"none", reply("<t:Other/>"), 1000, ""},
        {"no node to be had", reply("<t:Item v=\"1\"/><t:Item v=\"2\"/><t:Item v=\"3\"/>"), 2, "1 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml xml(c.xml);
        g_refuse_after = c.allowed;
        // The 42 sits just ahead of the list head and must survive, which shows that the row
        // addresses the right field.
        tst_List_RES res = {42, nullptr};
        EXPECT_EQ(parse_tst_List(xml.root(), &res), 1);
        std::string values;
        for (_ItemList* n = res.Items; n != nullptr; n = n->next)
            values += std::to_string(n->Item.value) + " ";
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(res.before, 42);
        free_items(res.Items);
    }
    // The count is global and the last case leaves it used up; a later test that adds items would
    // get none.
    g_refuse_after = 1000;
}

} // namespace

namespace {

// Inside an element parser: the first child of that name, or nothing.
TEST(OnvifParseRows, ChildIntoReadsTheFirstChildOnly)
{
    struct Case {
        const char* name;
        std::string xml;
        int value; // -2: the reader did not run
    } cases[] = {
        {"present", reply("<t:Inner v=\"6\"/>"), 6},
        {"first of two", reply("<t:Inner v=\"1\"/><t:Inner v=\"2\"/>"), 1},
        {"without the attribute", reply("<t:Inner/>"), -1},
        {"absent", reply("<t:Outer v=\"3\"/>"), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml xml(c.xml);
        // Starts at -2 because parse_Inner itself yields -1 for a missing attribute; -2 can
        // therefore only mean that it never ran.
        tst_Inner inner = {0, -2};
        // Unlike the generated parsers above, this call reports an absent child with 0.
        EXPECT_EQ(onvif_child_into(xml.root(), "Inner", parse_Inner, &inner), c.value == -2 ? 0 : 1);
        EXPECT_EQ(inner.value, c.value);
        EXPECT_EQ(inner.reads, c.value == -2 ? 0 : 1);
    }
}

} // namespace
