// The in-place XML parser and tree builder: the accepted forms, the limits and
// the failures, and hostile input that must fail cleanly.
#include "base/xml_parser.h"

#include "base/sys_log.h"
#include "tests/base/xml_test_util.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vxtest::ParsedXml;

int child_count(const XMLN* node)
{
    int n = 0;
    for (const XMLN* c = node->first_child; c; c = c->next)
        n++;
    return n;
}

int attr_count(const XMLN* node)
{
    int n = 0;
    for (const XMLN* a = node->first_attr; a; a = a->next)
        n++;
    return n;
}

// Builds the string from data_len, so NUL bytes inside the text survive. A missing node or missing
// text gives "<null>", which keeps it apart from an empty text.
std::string text_of(const XMLN* node)
{
    return node && node->data ? std::string(node->data, node->data_len) : std::string("<null>");
}

// Clears ctx and sets it to parse [begin, end).
void start_parse(HXML_CTX* ctx, char* begin, char* end)
{
    // Zeroing leaves all callbacks null and the depth at 0; a test sets the callbacks it needs
    // afterwards.
    memset(ctx, 0, sizeof(*ctx));
    ctx->text_start = ctx->cursor = begin;
    // The end is exclusive: callers pass the position of the terminating NUL, which is not part of
    // the text.
    ctx->text_end = end;
}

// A log in a fresh folder, to see what the parser reports.
class XmlParserLog : public ::testing::Test {
protected:
    // If the log cannot be opened, the fatal assertion here keeps the test body from running.
    void SetUp() override
    {
        base_ = dir_.file("xml");
        ASSERT_EQ(0, log_time_init(base_.c_str()));
        // The lowest threshold is chosen so that no message a test looks for, or expects to be
        // absent, is filtered out.
        log_set_level(LL_TRACE);
    }
    void TearDown() override
    {
        log_close();
        // Leaves LL_ERROR set, so that trace output does not carry over into later tests.
        log_set_level(LL_ERROR);
    }
    // The log is opened with a path without extension, and the text is read back from that path
    // plus ".log".
    std::string contents() const { return vxtest::read_file(base_ + ".log"); }

    vxtest::TempDir dir_;
    std::string base_;
};

// Several tests depend on the exact shape of this text: three attributes on the root, five
// elements and a comment in the response, and a single newline after the last end tag, which the
// truncation test counts on.
const char* const kOnvifReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">\n"
    "  <SOAP-ENV:Body>\n"
    "    <tds:GetDeviceInformationResponse>\n"
    "      <tds:Manufacturer>Acme &amp; Co</tds:Manufacturer>\n"
    "      <tds:Model>Cam-1</tds:Model>\n"
    "      <tds:FirmwareVersion>1.2.3</tds:FirmwareVersion>\n"
    "      <tds:SerialNumber><![CDATA[SN&01]]]></tds:SerialNumber>\n"
    "      <tds:HardwareId/>\n"
    "      <!-- a comment -->\n"
    "    </tds:GetDeviceInformationResponse>\n"
    "  </SOAP-ENV:Body>\n"
    "</SOAP-ENV:Envelope>\n";

TEST(XmlParser, DeclarationRootAttributeAndOneCharacterChild)
{
    ParsedXml xml("<?xml version=\"1.0\"?><root a=\"1\"><c>x</c></root>");
    XMLN* root = xml.root();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("root", root->name);
    EXPECT_EQ(NTYPE_TAG, root->type);
    EXPECT_EQ(1, root->closed);
    EXPECT_EQ(nullptr, root->parent);
    ASSERT_EQ(1, attr_count(root));
    EXPECT_EQ(NTYPE_ATTRIB, root->first_attr->type);
    EXPECT_STREQ("a", root->first_attr->name);
    EXPECT_STREQ("1", root->first_attr->data);
    EXPECT_EQ(1, root->first_attr->data_len);
    EXPECT_EQ(root->first_attr, root->last_attr);
    ASSERT_EQ(1, child_count(root));
    XMLN* c = root->first_child;
    EXPECT_EQ(c, root->last_child);
    EXPECT_EQ(root, c->parent);
    EXPECT_STREQ("c", c->name);
    EXPECT_STREQ("x", c->data);
    EXPECT_EQ(1, c->data_len);
    // The text lies in the parsed buffer, so the node must not free it.
    EXPECT_EQ(0, c->data_owned);
    // Everything points into the caller's buffer.
    const char* begin = xml.buffer().data();
    const char* end = begin + xml.buffer().size();
    EXPECT_TRUE(c->data >= begin && c->data < end);
    EXPECT_TRUE(root->name >= begin && root->name < end);
}

TEST(XmlParser, OnvifShapedReply)
{
    ParsedXml xml(kOnvifReply);
    ASSERT_NE(nullptr, xml.root());
    XMLN* body = xml_node_soap_get(xml.root(), "s:Body");
    ASSERT_NE(nullptr, body);
    XMLN* rsp = xml_node_soap_get(body, "GetDeviceInformationResponse");
    ASSERT_NE(nullptr, rsp);
    // The comment and the whitespace between the elements make no nodes, which leaves the five tds
    // elements.
    EXPECT_EQ(5, child_count(rsp));
    EXPECT_EQ("Acme &amp; Co", text_of(xml_node_soap_get(rsp, "Manufacturer")));
    // The source has three closing brackets before ">". The last two belong to the CDATA end mark
    // and the first stays in the text.
    EXPECT_EQ("SN&01]", text_of(xml_node_soap_get(rsp, "SerialNumber")));
    XMLN* hw = xml_node_soap_get(rsp, "HardwareId");
    ASSERT_NE(nullptr, hw);
    // A self-closed element has null data, not an empty string.
    EXPECT_EQ(nullptr, hw->data);
    EXPECT_EQ(1, hw->closed);
    EXPECT_STREQ("http://www.onvif.org/ver10/schema", xml_attr_get(xml.root(), "xmlns:tt"));
}

TEST(XmlParser, BodyFoundWithAnyPrefixOrNone)
{
    for (const char* body : {"s:Body", "SOAP-ENV:Body", "env:Body", "Body"}) {
        SCOPED_TRACE(body);
        std::string text = std::string("<e:Envelope><") + body + "><x/></" + body + "></e:Envelope>";
        ParsedXml xml(text);
        ASSERT_NE(nullptr, xml.root());
        EXPECT_NE(nullptr, xml_node_soap_get(xml.root(), "s:Body"));
        // Only the lookup that compares prefixes depends on the spelling: "s:Body" is found by
        // both functions, the other three by xml_node_soap_get alone.
        bool same_prefix = strcmp(body, "s:Body") == 0;
        EXPECT_EQ(same_prefix, xml_node_get(xml.root(), "s:Body") != nullptr);
    }
}

TEST(XmlParser, TextKeepsEntitiesAndTrailingWhitespace)
{
    ParsedXml xml("<r><a>  ab  </a><b x=\"1 &lt; 2\">&#x41;&amp;</b></r>");
    ASSERT_NE(nullptr, xml.root());
    XMLN* a = xml_node_get(xml.root(), "a");
    ASSERT_NE(nullptr, a);
    // Leading whitespace is skipped and trailing whitespace is kept, so "  ab  " becomes "ab  "
    // with length 4.
    EXPECT_STREQ("ab  ", a->data);
    EXPECT_EQ(4, a->data_len);
    XMLN* b = xml_node_get(xml.root(), "b");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("&#x41;&amp;", text_of(b));
    EXPECT_STREQ("1 &lt; 2", xml_attr_get(b, "x"));
}

struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
};

// Some rules behind the table: CDATA passes only when its "]]>" stands directly before the next
// "<", so a "<" inside it or a space after it fails. An element holds either text or children, and
// mixing them fails in both orders. End tags match without regard to case and may have spaces
// around the name. A slash ends a tag only right before ">", so "a/b" is a name.
TEST(XmlParser, AcceptedAndRefusedForms)
{
    const ParseCase cases[] = {
        {"cdata directly before end tag", "<a><![CDATA[x]y]]></a>", true},
        {"empty cdata", "<a><![CDATA[]]></a>", true},
        {"cdata holding <", "<a><![CDATA[x<y]]></a>", false},
        {"cdata then whitespace", "<a><![CDATA[xy]]> </a>", false},
        {"cdata without ]]>", "<a><![CDATA[xy</a>", false},
        {"cdata unterminated", "<a><![CDATA[xy", false},
        {"text then child", "<a>t<b/></a>", false},
        {"child then text", "<a><b/>t</a>", false},
        {"end tag other case", "<Abc></aBC>", true},
        {"end tag other name", "<a></b>", false},
        {"end tag with spaces", "<a>x</ a >", true},
        {"end tag garbage", "<a>x</a b>", false},
        {"stray end tag", "</a>", false},
        {"byte order mark", "\xEF\xBB\xBF<a/>", false},
        {"text before root", "x<a/>", false},
        {"doctype", "<!DOCTYPE a><a/>", false},
        {"unterminated comment", "<a><!-- x </a>", false},
        {"comment inside", "<a><!-- <b> --><c/></a>", true},
        {"comment before and after root", "<!--x--><a/><!--y-->", true},
        {"unclosed root", "<a><b/>", false},
        {"truncated start tag", "<a", false},
        {"truncated attribute", "<a x=\"1", false},
        {"truncated unquoted value", "<a x=1", false},
        {"truncated after =", "<a x=", false},
        {"truncated text", "<a>text", false},
        {"unquoted values", "<a x=1 y=2/>", true},
        {"unquoted value before >", "<a x=1>t</a>", true},
        {"whitespace after <", "< a>t</a>", true},
        {"slash inside name", "<a/b>t</a/b>", true},
        {"declaration without close", "<?xml version='1.0'><a/>", false},
        {"only text", "hello", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml xml(c.text);
        // Failure at any point gives a null root; a partly built tree is never returned.
        EXPECT_EQ(c.ok, xml.root() != nullptr);
    }
}

TEST(XmlParser, EmbeddedNulBytesStayInsideTheText)
{
    // The length is given because construction from a plain C string would stop at the NUL. The 10
    // bytes are 3 for the start tag, 3 for the text and 4 for the end tag.
    const std::string text("<a>x\0y</a>", 10);
    ParsedXml xml(text);
    ASSERT_NE(nullptr, xml.root());
    EXPECT_EQ(3, xml.root()->data_len);
    EXPECT_EQ(std::string("x\0y", 3), text_of(xml.root()));

    const std::string in_name("<a\0b>t</a\0b>", 12);
    ParsedXml named(in_name);
    ASSERT_NE(nullptr, named.root());
    EXPECT_STREQ("a", named.root()->name); // the name as a C string ends at the NUL
}

TEST(XmlParser, CdataBeginningWithMarkupIsReadAsMarkup)
{
    // The CDATA opening is followed at once by "<", so b is read as a child element and the text
    // parses although there is no "]]>".
    ParsedXml xml("<a><![CDATA[<b>x</b></a>");
    ASSERT_NE(nullptr, xml.root());
    XMLN* b = xml_node_get(xml.root(), "b");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("x", text_of(b));
}

TEST_F(XmlParserLog, EndTagMismatchIsLoggedAndFails)
{
    ParsedXml xml("<root><child>1</other></root>");
    EXPECT_EQ(nullptr, xml.root());
    std::string log = contents();
    // The parser names both tags, the one it read and the one that was open; xxx_hxml_parse then
    // adds its own line with the error value.
    EXPECT_NE(std::string::npos, log.find("hxml_parse_element_end, cur name[other] != stack name[child]!!!"));
    EXPECT_NE(std::string::npos, log.find("xxx_hxml_parse, err[-1]"));
}

TEST_F(XmlParserLog, TextWithoutElementGivesNullQuietly)
{
    for (const char* text : {"", "   \r\n\t ", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?> <!-- c --> <!---->\n"}) {
        SCOPED_TRACE(text);
        ParsedXml xml(text);
        EXPECT_EQ(nullptr, xml.root());
    }
    // Checked once after the loop, since the log collects the lines of all four texts. A null root
    // alone therefore does not mean that an error was reported.
    EXPECT_EQ(std::string::npos, contents().find("err["));
}

TEST(XmlParser, NothingAfterAClosedRootWithChildrenIsExamined)
{
    // The three "<" at the end would make the parse fail if they were read. Reading stops once a
    // root that has children is closed.
    ParsedXml xml("<a><b/></a><c/>trailing garbage <<<");
    ASSERT_NE(nullptr, xml.root());
    EXPECT_EQ(1, child_count(xml.root()));
    EXPECT_EQ(nullptr, xml_node_get(xml.root(), "c"));
}

// A root that held only text does not stop the parser when it closes. Later elements are attached
// to it, both c and d here, while loose text after it is an error.
TEST(XmlParser, ElementAfterATextOnlyRootBecomesItsChild)
{
    ParsedXml xml("<a>t</a><c>u</c><d/>");
    ASSERT_NE(nullptr, xml.root());
    EXPECT_EQ("t", text_of(xml.root()));
    XMLN* c = xml_node_get(xml.root(), "c");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(xml.root(), c->parent);
    EXPECT_EQ("u", text_of(c));
    EXPECT_NE(nullptr, xml_node_get(xml.root(), "d"));

    ParsedXml with_text("<a>t</a>more");
    EXPECT_EQ(nullptr, with_text.root());
}

// Puts one "x" inside depth nested elements: nested(2) gives "<n><n>x</n></n>".
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; i++)
        text += "<n>";
    text += "x";
    for (int i = 0; i < depth; i++)
        text += "</n>";
    return text;
}

TEST(XmlParser, AtMost1023ElementsOpenAtOnce)
{
    ParsedXml ok(nested(1023));
    ASSERT_NE(nullptr, ok.root());
    // Starts at 1 because the root counts as a level, so the loop takes 1022 steps down.
    int depth = 1;
    const XMLN* node = ok.root();
    while (node->first_child) {
        node = node->first_child;
        depth++;
    }
    EXPECT_EQ(1023, depth);
    EXPECT_EQ("x", text_of(node));

    // One level too many refuses the whole text; the tree is not cut off at the limit.
    ParsedXml too_deep(nested(1024));
    EXPECT_EQ(nullptr, too_deep.root());

    // A very deep unclosed text fails without running out of anything.
    std::string opens;
    for (int i = 0; i < 200000; i++)
        opens += "<n>";
    ParsedXml hostile(opens);
    EXPECT_EQ(nullptr, hostile.root());
}

TEST(XmlParser, First99AttributesAreKept)
{
    std::string text = "<a";
    for (int i = 0; i < 120; i++)
        text += " k" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
    text += "><b/></a>";
    ParsedXml xml(text);
    ASSERT_NE(nullptr, xml.root());
    // Of k0 to k119 the first 99, k0 to k98, are stored. The other 21 are dropped without an
    // error, and parsing goes on to the child b.
    EXPECT_EQ(99, attr_count(xml.root()));
    EXPECT_STREQ("v98", xml_attr_get(xml.root(), "k98"));
    EXPECT_EQ(nullptr, xml_attr_get(xml.root(), "k99"));
    EXPECT_STREQ("k98", xml.root()->last_attr->name);
    EXPECT_NE(nullptr, xml_node_get(xml.root(), "b"));

    // Tens of thousands of attributes only cost time, not memory or safety.
    std::string many = "<a";
    for (int i = 0; i < 50000; i++)
        many += " k=\"v\"";
    many += "/>";
    ParsedXml huge(many);
    ASSERT_NE(nullptr, huge.root());
    // All the attributes share the name "k", so repeated names are stored separately and each one
    // uses up a place.
    EXPECT_EQ(99, attr_count(huge.root()));
}

// A name runs to its "=", with whitespace inside it kept and whitespace before the "=" cut off.
// Only double quotes delimit a value: 'q' is read as an unquoted value and keeps its quotes.
// "last" never meets an "=" and is dropped, which leaves 4 attributes.
TEST(XmlParser, AttributeNameForms)
{
    ParsedXml xml("<a flag single='q' two words=\"v\" spaced  =  \"w\" empty=\"\" last>t</a>");
    XMLN* a = xml.root();
    ASSERT_NE(nullptr, a);
    // "flag single" runs up to its "=": whitespace does not end a name.
    EXPECT_STREQ("'q'", xml_attr_get(a, "flag single"));
    EXPECT_STREQ("v", xml_attr_get(a, "two words"));
    EXPECT_STREQ("w", xml_attr_get(a, "spaced"));
    // An empty value is an empty string, not null, so it can be told apart from a missing
    // attribute.
    EXPECT_STREQ("", xml_attr_get(a, "empty"));
    EXPECT_EQ(nullptr, xml_attr_get(a, "last"));
    EXPECT_EQ(4, attr_count(a));
    EXPECT_EQ("t", text_of(a));

    ParsedXml dropped("<a name><b/></a>");
    ASSERT_NE(nullptr, dropped.root());
    // A lone name without "=" is dropped and the element is still accepted.
    EXPECT_EQ(0, attr_count(dropped.root()));
}

TEST(XmlParser, EmbeddedNulEndsAnAttributeValueString)
{
    // The space after the first NUL is needed: without it the compiler would read the escape and
    // the digit 2 as one octal character. The length 24 covers all bytes including both NULs.
    const std::string quoted("<a x=\"1\0 2\" y=ab\0c>t</a>", 24);
    ParsedXml xml(quoted);
    ASSERT_NE(nullptr, xml.root());
    XMLN* x = xml_attr_node_get(xml.root(), "x");
    ASSERT_NE(nullptr, x);
    EXPECT_STREQ("1", x->data);
    // Unlike element text, whose length runs past a NUL, the length of an attribute value stops
    // there: 1 for x and 2 for y.
    EXPECT_EQ(1, x->data_len);
    XMLN* y = xml_attr_node_get(xml.root(), "y");
    ASSERT_NE(nullptr, y);
    EXPECT_STREQ("ab", y->data);
    EXPECT_EQ(2, y->data_len);
}

// The streaming interface on its own: the events in order, with attributes.
struct Recorder {
    std::vector<std::string> events;
};

TEST(XmlParser, StreamingCallbacksReportInOrder)
{
    // An array and not a string literal, because the parser works in place and needs writable
    // text.
    char text[] = "<r a=\"1\" b=\"2\"><c>t</c><d/><E></e></r>";
    Recorder rec;
    HXML_CTX ctx;
    start_parse(&ctx, text, text + strlen(text));
    ctx.user_data = &rec;
    // The lambdas capture nothing, so they convert to plain function pointers; the recorder
    // reaches them through user_data.
    ctx.on_start_element = [](void* ud, const char* name, const char** attrs) {
        std::string event = std::string("start ") + name;
        // attrs holds names and values in turn and ends with a null name, hence the step of 2.
        for (int i = 0; attrs[i]; i += 2)
            event += std::string(" ") + attrs[i] + "=" + attrs[i + 1];
        static_cast<Recorder*>(ud)->events.push_back(event);
    };
    ctx.on_end_element = [](void* ud, const char* name) {
        static_cast<Recorder*>(ud)->events.push_back(std::string("end ") + name);
    };
    ctx.on_char_data = [](void* ud, const char* data, int len) {
        // Takes the length from len and does not rely on a terminator after data.
        static_cast<Recorder*>(ud)->events.push_back("text " + std::string(data, len));
    };
    ASSERT_EQ(0, hxml_parse(&ctx));
    // The self-closed d reports both a start and an end. The end event carries the spelling of the
    // end tag, so "<E></e>" gives "start E" and then "end e".
    EXPECT_EQ((std::vector<std::string>{"start r a=1 b=2", "start c", "text t", "end c", "start d", "end d",
                                        "start E", "end e", "end r"}),
              rec.events);
    EXPECT_EQ(0, ctx.depth);
    EXPECT_EQ(nullptr, ctx.attrs[0]); // the table is cleared after the tag
}

// The stream_ callbacks installed by hand build the same tree as xxx_hxml_parse.
TEST(XmlParser, StreamCallbacksBuildTheTree)
{
    // Copies the terminator too, while the end passed to start_parse leaves it out.
    std::vector<char> buf(kOnvifReply, kOnvifReply + strlen(kOnvifReply) + 1);
    XMLN* cur = nullptr;
    HXML_CTX ctx;
    start_parse(&ctx, buf.data(), buf.data() + buf.size() - 1);
    // The callbacks share cur as their position in the tree: it starts null, moves down with a
    // start tag and back up with an end tag, but stays on the root when that closes.
    ctx.user_data = &cur;
    ctx.on_start_element = stream_startElement;
    ctx.on_end_element = stream_endElement;
    ctx.on_char_data = stream_charData;
    ASSERT_EQ(0, hxml_parse(&ctx));
    ASSERT_NE(nullptr, cur);
    EXPECT_EQ(nullptr, cur->parent); // back at the root
    EXPECT_EQ(1, cur->closed);
    EXPECT_STREQ("SOAP-ENV:Envelope", cur->name);
    EXPECT_EQ(3, attr_count(cur));

    ParsedXml reference(kOnvifReply);
    ASSERT_NE(nullptr, reference.root());
    XMLN* rsp = xml_node_soap_get(xml_node_soap_get(cur, "Body"), "GetDeviceInformationResponse");
    XMLN* ref = xml_node_soap_get(xml_node_soap_get(reference.root(), "Body"), "GetDeviceInformationResponse");
    ASSERT_TRUE(rsp && ref);
    // The loop below stops at the end of the shorter list, so the counts must be compared first.
    EXPECT_EQ(child_count(ref), child_count(rsp));
    for (XMLN *a = rsp->first_child, *b = ref->first_child; a && b; a = a->next, b = b->next) {
        EXPECT_STREQ(b->name, a->name);
        EXPECT_EQ(text_of(b), text_of(a));
    }
    // This tree was built without ParsedXml, so the test has to delete it itself.
    xml_node_del(cur);
}

TEST(XmlParser, StepFunctionsCalledOneByOne)
{
    char text[] = "a x=\"1\">  </ A >";
    HXML_CTX ctx;
    // The step for a start tag expects the cursor just behind the "<", which is why the text
    // begins with the name.
    start_parse(&ctx, text, text + strlen(text));
    // This tag ends in ">" and gives 2; the attribute list further down ends in "/>" and gives 3.
    ASSERT_EQ(2, hxml_parse_element_start(&ctx));
    EXPECT_EQ(1, ctx.depth);
    // Open names are stored from index 1, so depth is also the index of the innermost open
    // element.
    EXPECT_STREQ("a", ctx.name_stack[1]);
    // Moves over the whitespace and the "</" by hand, because the step for an end tag begins at
    // what follows them. The name there may have spaces around it and differ in case.
    ctx.cursor = strstr(ctx.cursor, "</") + 2;
    ASSERT_EQ(0, hxml_parse_element_end(&ctx));
    EXPECT_EQ(0, ctx.depth);
    EXPECT_EQ(nullptr, ctx.name_stack[1]);
    EXPECT_EQ(-1, hxml_parse_element_end(&ctx)); // nothing open

    char attrs[] = " k=v  q=\"w\" />";
    start_parse(&ctx, attrs, attrs + strlen(attrs));
    ASSERT_EQ(3, hxml_parse_attr(&ctx));
    EXPECT_STREQ("k", ctx.attrs[0]);
    EXPECT_STREQ("v", ctx.attrs[1]);
    EXPECT_STREQ("q", ctx.attrs[2]);
    EXPECT_STREQ("w", ctx.attrs[3]);
    // Two pairs fill entries 0 to 3, and the null in entry 4 ends the list.
    EXPECT_EQ(nullptr, ctx.attrs[4]);
}

// Callbacks may be left out; the parser itself still checks the text.
TEST(XmlParser, StreamingWithoutCallbacks)
{
    std::vector<char> buf(kOnvifReply, kOnvifReply + strlen(kOnvifReply) + 1);
    HXML_CTX ctx;
    // The callbacks stay null here, so hxml_parse has to test each one before calling it.
    start_parse(&ctx, buf.data(), buf.data() + buf.size() - 1);
    EXPECT_EQ(0, hxml_parse(&ctx));
    EXPECT_EQ(0, ctx.depth);
}

TEST(XmlParser, HeaderStep)
{
    char with[] = "  <?xml version=\"1.0\"?><a/>";
    HXML_CTX ctx;
    start_parse(&ctx, with, with + strlen(with));
    EXPECT_EQ(0, hxml_parse_header(&ctx));
    // Leading whitespace and the declaration are consumed, and the cursor stands on the root's
    // "<".
    EXPECT_STREQ("<a/>", ctx.cursor);

    char without[] = "<a/>";
    start_parse(&ctx, without, without + strlen(without));
    // Without a declaration the cursor stays where it was, so the caller can go on with the root
    // element. The -1 does not make the whole parse fail, as the accepted forms without a
    // declaration show.
    EXPECT_EQ(-1, hxml_parse_header(&ctx));
    EXPECT_EQ(without, ctx.cursor);
}

// Every prefix of a real reply, and every single-byte change of it, either
// parses or fails; nothing is read or written outside the buffer (ASan run).
TEST(XmlParser, EveryTruncationAndByteFlipFailsCleanly)
{
    const std::string reply = kOnvifReply;
    int parsed = 0;
    for (size_t len = 0; len <= reply.size(); len++) {
        // Exactly len bytes and no NUL behind them: the parser must keep to len.
        std::vector<char> buf(reply.begin(), reply.begin() + len);
        buf.push_back('\0');
        XMLN* root = xxx_hxml_parse(buf.data(), static_cast<int>(len));
        parsed += root != nullptr;
        // Runs for failed parses too, since deleting null does nothing. The tree points into buf,
        // so it goes before buf does at the end of the round.
        xml_node_del(root);
    }
    // Only prefixes that close the root parse (the last few bytes are whitespace).
    EXPECT_EQ(2, parsed);

    // Bytes that mean something to the parser, so a change is likely to open, close or cut short a
    // construct.
    const char replacements[] = {'\0', '<', '>', '/', '"', '=', ' ', '!', '-', ']'};
    // Tries every third position with each of the ten replacements.
    for (size_t i = 0; i < reply.size(); i += 3) {
        for (char r : replacements) {
            std::string changed = reply;
            changed[i] = r;
            // Either result is accepted, as some changes only alter text or a name; the run itself
            // is the check.
            ParsedXml xml(changed);
            (void)xml.root();
        }
    }
}

} // namespace
