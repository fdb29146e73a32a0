// XML tree operations: prefix-blind matching, building, attribute lists and deletion.
#include "base/xml_node.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the child names in order and checks the links on the way: each prev must be the node
// just visited and each parent must be node. After the loop the last visited child must equal
// last_child, so for an empty list last_child has to be null as well.
std::vector<std::string> child_names(const XMLN* node)
{
    std::vector<std::string> names;
    const XMLN* prev = nullptr;
    for (const XMLN* c = node->first_child; c; c = c->next) {
        EXPECT_EQ(prev, c->prev);
        EXPECT_EQ(node, c->parent);
        names.push_back(c->name);
        prev = c;
    }
    EXPECT_EQ(prev, node->last_child);
    return names;
}

// Does the same walk as child_names over the attribute list, but leaves parent unchecked.
std::vector<std::string> attr_names(const XMLN* node)
{
    std::vector<std::string> names;
    const XMLN* prev = nullptr;
    for (const XMLN* a = node->first_attr; a; a = a->next) {
        EXPECT_EQ(prev, a->prev);
        names.push_back(a->name);
        prev = a;
    }
    EXPECT_EQ(prev, node->last_attr);
    return names;
}

TEST(XmlNode, SoapStrcmp)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"s:Body", "s:Body", true},
        {"S:BODY", "s:body", true},
        {"SOAP-ENV:Body", "s:Body", true},
        {"Body", "s:Body", true},
        {"s:Body", "Body", true},
        {"body", "BODY", true},
        {"s:Body", "s:Header", false},
        {"Body", "Header", false},
        {"a:b:Body", "Body", false}, // only the first colon counts
        {"a:b:Body", "x:b:Body", true},
        {"tt:Name", "Name2", false},
        {"", "", true},
    };
    // Both names lose everything up to their first colon and are then compared without regard to
    // case. "a:b:Body" becomes "b:Body", which differs from "Body" but equals what is left of
    // "x:b:Body".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(c.equal, soap_strcmp(c.a, c.b) == 0);
    }
    // Null never equals a real name, on either side.
    EXPECT_NE(0, soap_strcmp(nullptr, "a"));
    EXPECT_NE(0, soap_strcmp("a", nullptr));
    // Without colons the plain comparison's order is kept.
    EXPECT_LT(soap_strcmp("abc", "abd"), 0);
}

TEST(XmlNode, SoapStrncpyDropsPrefixAndBounds)
{
    char buf[8];
    soap_strncpy(buf, "tt:Token", sizeof(buf));
    EXPECT_STREQ("Token", buf);
    // The size counts the terminator, so 8 bytes hold 7 characters and "NoPrefixLongName" is cut
    // to "NoPrefi".
    soap_strncpy(buf, "NoPrefixLongName", sizeof(buf));
    EXPECT_STREQ("NoPrefi", buf);
    soap_strncpy(buf, nullptr, sizeof(buf));
    EXPECT_STREQ("", buf);
    char one[1] = {'x'};
    // A size of 1 has room for the terminator only.
    soap_strncpy(one, "a:b", 1);
    EXPECT_EQ('\0', one[0]);
}

TEST(XmlNode, BuildAndFind)
{
    XMLN* root = xml_node_add(nullptr, "tt:Root");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->parent);
    XMLN* a = xml_node_add(root, "tt:A");
    XMLN* b = xml_node_add(root, "B");
    XMLN* c = xml_node_add(root, "tt:A");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ((std::vector<std::string>{"tt:A", "B", "tt:A"}), child_names(root));

    // Two children are named "tt:A", and the lookup returns the earlier one.
    EXPECT_EQ(a, xml_node_soap_get(root, "A"));
    EXPECT_EQ(a, xml_node_soap_get(root, "x:a"));
    EXPECT_EQ(b, xml_node_soap_get(root, "q:B"));
    // xml_node_get also ignores case but compares the prefix, so "TT:a" finds the node and a bare
    // "A" does not.
    EXPECT_EQ(a, xml_node_get(root, "TT:a"));
    EXPECT_EQ(nullptr, xml_node_get(root, "A"));
    EXPECT_EQ(nullptr, xml_node_soap_get(root, "C"));
    EXPECT_EQ(nullptr, xml_node_soap_get(nullptr, "A"));
    EXPECT_EQ(nullptr, xml_node_soap_get(root, nullptr));

    // The lists of like elements are walked through next while the name matches.
    int count = 0;
    // The walk goes on past B to the end of the siblings, so the name is tested at each step: a
    // and c count, B does not.
    for (XMLN* n = xml_node_soap_get(root, "A"); n; n = n->next) {
        if (soap_strcmp(n->name, "A") == 0)
            count++;
    }
    EXPECT_EQ(2, count);

    const char text[] = "hello";
    // The node stores the pointer itself and makes no copy, so the text must live as long as the
    // node uses it.
    xml_cdata_set(b, text, 5);
    EXPECT_EQ(text, b->data);
    EXPECT_EQ(5, b->data_len);
    xml_cdata_set(b, "other", 0); // len below 1 changes nothing
    EXPECT_EQ(text, b->data);
    xml_cdata_set(nullptr, text, 5);

    xml_node_del(root);
}

TEST(XmlNode, AttributeListKeepsEnds)
{
    XMLN* node = xml_node_add(nullptr, "n");
    ASSERT_NE(nullptr, node);
    // A null value or a null node adds nothing; the count of 4 further down confirms it.
    EXPECT_EQ(nullptr, xml_attr_add(node, "x", nullptr));
    EXPECT_EQ(nullptr, xml_attr_add(nullptr, "x", "1"));
    XMLN* first = xml_attr_add(node, "a:one", "1");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(NTYPE_ATTRIB, first->type);
    EXPECT_EQ(1, first->data_len);
    xml_attr_add(node, "two", "22");
    xml_attr_add(node, "three", "333");
    xml_attr_add(node, "four", "4444");
    EXPECT_STREQ("1", xml_attr_get(node, "one"));
    EXPECT_STREQ("1", xml_attr_get(node, "b:ONE"));
    EXPECT_EQ(first, xml_attr_node_get(node, "one"));
    EXPECT_EQ(nullptr, xml_attr_get(node, "five"));

    // Lookup ignores the prefix but deletion compares the full name, still without case: "one"
    // leaves "a:one" in place and "A:ONE" removes it.
    xml_attr_del(node, "one"); // prefix included: no match
    EXPECT_EQ(4u, attr_names(node).size());
    xml_attr_del(node, "A:ONE"); // first
    EXPECT_EQ((std::vector<std::string>{"two", "three", "four"}), attr_names(node));
    xml_attr_del(node, "four"); // last
    EXPECT_EQ((std::vector<std::string>{"two", "three"}), attr_names(node));
    // Appending right after the tail was removed shows that last_attr moved back to "three".
    xml_attr_add(node, "five", "5");
    xml_attr_del(node, "three"); // middle
    EXPECT_EQ((std::vector<std::string>{"two", "five"}), attr_names(node));
    xml_attr_del(node, "two");
    xml_attr_del(node, "five");
    EXPECT_EQ(nullptr, node->first_attr);
    EXPECT_EQ(nullptr, node->last_attr);
    xml_attr_del(node, "five");
    xml_node_del(node);
}

TEST(XmlNode, DeleteUnlinksFromParentAndSiblings)
{
    // Victims 0, 1 and 2 are the first, middle and last child, so first_child, the inner links and
    // last_child are each put to the test.
    for (int victim = 0; victim < 3; victim++) {
        SCOPED_TRACE(victim);
        XMLN* root = xml_node_add(nullptr, "r");
        XMLN* kids[3] = {xml_node_add(root, "k0"), xml_node_add(root, "k1"), xml_node_add(root, "k2")};
        // Give the victim a subtree with attributes and owned text.
        XMLN* grandchild = xml_node_add(kids[victim], "g");
        xml_attr_add(grandchild, "a", "1");
        xml_attr_add(kids[victim], "b", "2");
        XMLN* owned = xml_node_add(grandchild, "o");
        owned->data = strdup("owned text");
        // Marks the strdup copy as belonging to the node, so that deleting the node frees it.
        owned->data_owned = 1;

        xml_node_del(kids[victim]);
        std::vector<std::string> expected;
        for (int i = 0; i < 3; i++) {
            if (i != victim)
                expected.push_back("k" + std::to_string(i));
        }
        EXPECT_EQ(expected, child_names(root));
        xml_node_del(root); // the leak checker sees anything left behind
    }
    xml_node_del(nullptr);
}

TEST(XmlNode, DeleteOfAVeryDeepTreeDoesNotRecurse)
{
    XMLN* root = xml_node_add(nullptr, "n");
    XMLN* cur = root;
    // Builds a chain of a million levels; one stack frame per level would exhaust an ordinary
    // stack.
    for (int i = 0; i < 1000000 && cur; i++)
        cur = xml_node_add(cur, "n");
    ASSERT_NE(nullptr, cur);
    xml_node_del(root);
}

TEST(XmlNode, DeleteAParsedSubtreeKeepsTheRest)
{
    vxtest::ParsedXml xml("<r><a><x/><y z=\"1\"/></a><b>t</b><c/></r>");
    ASSERT_NE(nullptr, xml.root());
    // Removes the middle child, then the first, then the only one left, after which both end
    // pointers must be null.
    xml_node_del(xml_node_get(xml.root(), "b"));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), child_names(xml.root()));
    xml_node_del(xml_node_get(xml.root(), "a"));
    xml_node_del(xml_node_get(xml.root(), "c"));
    EXPECT_EQ(nullptr, xml.root()->first_child);
    EXPECT_EQ(nullptr, xml.root()->last_child);
}

} // namespace
