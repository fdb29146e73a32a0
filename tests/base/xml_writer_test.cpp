// Writing XMLN subtrees back as text, and the length bound callers allocate by.
#include "base/xml_writer.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Uses xml_calc_buf_len both to size the buffer and as the writer's limit, so each test that calls
// this checks the bound as well as the text. A negative length returns "<failed>" early, because
// it could not serve as a string length.
std::string write_all(XMLN* node)
{
    int bound = xml_calc_buf_len(node);
    EXPECT_GT(bound, 0);
    std::vector<char> buf(bound + 8, '\0');
    int len = xml_write_buf(node, buf.data(), bound);
    EXPECT_GE(len, 0);
    if (len < 0)
        return "<failed>";
    EXPECT_LT(len, bound); // the bound always leaves room for the NUL
    EXPECT_EQ(static_cast<size_t>(len), strlen(buf.data()));
    return std::string(buf.data(), len);
}

TEST(XmlWriter, TopicSetRoundTrip)
{
    // The input has no space between elements, so the line ends expected below come from the
    // writer. The entities must come back escaped, and the tns1 prefix is never declared, yet the
    // document has to parse and keep it.
    vxtest::ParsedXml xml(
        "<wstop:TopicSet xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\">"
        "<tns1:RuleEngine wstop:topic=\"true\"><CellMotionDetector><Motion wstop:topic=\"true\" "
        "a=\"x &amp; y\"/></CellMotionDetector></tns1:RuleEngine>"
        "<tns1:Device><Name>A &lt; B</Name></tns1:Device></wstop:TopicSet>");
    ASSERT_NE(nullptr, xml.root());
    EXPECT_EQ("<wstop:TopicSet xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\">\r\n"
              "<tns1:RuleEngine wstop:topic=\"true\">\r\n"
              "<CellMotionDetector>\r\n"
              "<Motion wstop:topic=\"true\" a=\"x &amp; y\"/>\r\n"
              "</CellMotionDetector>\r\n"
              "</tns1:RuleEngine>\r\n"
              "<tns1:Device>\r\n"
              "<Name>A &lt; B</Name>\r\n"
              "</tns1:Device>\r\n"
              "</wstop:TopicSet>\r\n",
              write_all(xml.root()));

    // The written text parses back to the same text.
    std::string first = write_all(xml.root());
    // Unlike the first input, this text has a CR LF after each tag line, so equality also shows
    // that line ends between elements do not come back as content.
    vxtest::ParsedXml again(first);
    ASSERT_NE(nullptr, again.root());
    EXPECT_EQ(first, write_all(again.root()));
}

TEST(XmlWriter, BoundHoldsForEveryShape)
{
    const char* texts[] = {
        "<a/>",
        "<a x=\"1\"/>",
        "<a>text</a>",
        "<a x=\"1\" y=\"\">text</a>",
        "<a><b/></a>",
        "<ns:a><ns:b c=\"d\">e</ns:b><f/><g><h>i</h></g></ns:a>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        vxtest::ParsedXml xml(text);
        ASSERT_NE(nullptr, xml.root());
        std::string out = write_all(xml.root());
        // Every size from the exact one down fails cleanly and never writes past size.
        int exact = static_cast<int>(out.size()) + 1;
        // The size includes the NUL: "<a/>" is written as "<a/>\r\n", 6 characters, so exact is 7.
        // Size 7 returns 6, and sizes 6 down to 1 return -1.
        for (int size = exact; size >= 1; size--) {
            // The 16 extra bytes lie beyond the size given to the writer and must still hold '#'
            // afterwards.
            std::vector<char> buf(size + 16, '#');
            int ret = xml_write_buf(xml.root(), buf.data(), size);
            EXPECT_EQ(size == exact ? exact - 1 : -1, ret) << size;
            for (size_t i = size; i < buf.size(); i++)
                ASSERT_EQ('#', buf[i]) << "written past size " << size;
        }
    }
}

TEST(XmlWriter, TextEntryEndsTheElement)
{
    XMLN* node = xml_node_add(nullptr, "Item");
    xml_attr_add(node, "Name", "n");
    XMLN* text = xml_attr_add(node, "t", "value");
    // The type alone turns this attribute into element text: its value is written as content and
    // its name "t" appears nowhere.
    text->type = NTYPE_CDATA;
    xml_attr_add(node, "After", "dropped");
    xml_node_add(node, "Child"); // not written: the text entry finished the element
    EXPECT_EQ("<Item Name=\"n\">value</Item>\r\n", write_all(node));

    // A text entry beginning with a line feed is skipped.
    text->data = "\nskipped";
    // With the text entry skipped nothing ends the element early, so the later attribute and the
    // child are written after all.
    EXPECT_EQ("<Item Name=\"n\" After=\"dropped\">\r\n<Child/>\r\n</Item>\r\n", write_all(node));
    xml_node_del(node);
}

TEST(XmlWriter, NullAndNamelessNodesFail)
{
    char buf[64];
    EXPECT_EQ(-1, xml_write_buf(nullptr, buf, sizeof(buf)));
    EXPECT_EQ(-1, xml_calc_buf_len(nullptr));
    XMLN* root = xml_node_add(nullptr, "r");
    EXPECT_EQ(-1, xml_write_buf(root, nullptr, 10));
    // The nameless node sits below a valid root, so the failure has to travel up from the nested
    // element.
    XMLN* nameless = xml_node_add(root, nullptr);
    ASSERT_NE(nullptr, nameless);
    EXPECT_EQ(-1, xml_write_buf(root, buf, sizeof(buf)));
    xml_node_del(root);
}

} // namespace
