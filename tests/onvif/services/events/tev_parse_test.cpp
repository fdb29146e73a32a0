// Events service reply parsers over small fixtures written from the ONVIF and
// WS-BaseNotification schemas; message lists are released under the sanitizers.
#include "onvif/services/events/tev_parse.h"

#include "onvif/model/onvif_list_tail.h"
#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Starts with a space so that it can be pasted straight after an element name, as in
// "<wsnt:Notify" + kNs + ">". The tev prefix is not declared here, so the fixtures with a tev root
// add that declaration themselves. SubscriptionReferenceTable spells out the tt and wsa URIs again
// in its expected texts, so a change to either URI has to be made in both places.
const char kNs[] = " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
                   " xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:tns1=\"http://www.onvif.org/ver10/topics\"";

// Builds one full notification with a Source item and a single Data item named State, but no Key,
// which is why KeyFlag is expected to be 0 below. Topic and state go in unescaped, so a caller
// must pass text that is already valid XML. The prefixes are left undeclared here and resolve only
// when the result is placed under a root that carries kNs.
std::string notification(const char* topic, const char* state)
{
    // The explicit std::string makes the first + a string concatenation; two plain character
    // pointers could not be added.
    return std::string("<wsnt:NotificationMessage><wsnt:SubscriptionReference><wsa:Address>http://10.0.0.5/sub</wsa:Address>"
                       "</wsnt:SubscriptionReference><wsnt:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">") +
           topic +
           "</wsnt:Topic><wsnt:ProducerReference><wsa:Address>http://10.0.0.5/prod</wsa:Address></wsnt:ProducerReference>"
           "<wsnt:Message><tt:Message UtcTime=\"2024-01-02T03:04:05Z\" PropertyOperation=\"Changed\">"
           "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"vsc0\"/></tt:Source>"
           "<tt:Data><tt:SimpleItem Name=\"State\" Value=\"" +
           state + "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
}

TEST(OnvifTevParse, NotifyKeepsOrderAndFields)
{
    // Four children under the root: two full notifications, an empty one, and a tt:Other that is
    // no notification. The expected count of 3 shows both that the empty one is kept and that the
    // foreign element is passed over.
    std::string text = std::string("<wsnt:Notify") + kNs + ">" + notification("tns1:VideoSource/MotionAlarm", "true") +
                       notification("tns1:Device/Trigger/DigitalInput", "false") +
                       "<wsnt:NotificationMessage/><tt:Other/></wsnt:Notify>";
    ParsedXml xml(text);
    ASSERT_NE(xml.root(), nullptr);
    _NotificationMessageList* head = nullptr;
    EXPECT_EQ(parse_NotifyMessage(xml.root(), &head), 1);
    // Fatal on purpose: the checks below dereference head, head->next and head->next->next, which
    // is only valid with three nodes in the list.
    ASSERT_EQ(onvif_get_NotificationMessages_nums(head), 3);
    onvif_NotificationMessage& m = head->NotificationMessage;
    EXPECT_STREQ(m.SubscriptionReference, "http://10.0.0.5/sub");
    EXPECT_STREQ(m.ProducerReference, "http://10.0.0.5/prod");
    EXPECT_STREQ(m.Topic, "tns1:VideoSource/MotionAlarm");
    EXPECT_STREQ(m.Dialect, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
    // 2024-01-02T00:00:00Z is 1704153600; adding 3 h (10800), 4 min (240) and 5 s gives
    // 1704164645. The value is in UTC, so a conversion through local time would fail here on a
    // machine in another zone.
    EXPECT_EQ(m.Message.UtcTime, time_t(1704164645));
    EXPECT_EQ(m.Message.PropertyOperationFlag, 1u);
    EXPECT_EQ(m.Message.PropertyOperation, PropertyOperation_Changed);
    EXPECT_EQ(m.Message.SourceFlag, 1u);
    EXPECT_EQ(m.Message.KeyFlag, 0u);
    // The flag and the pointer are both asserted before use, because the next lines read the first
    // Data item through SimpleItem.
    ASSERT_EQ(m.Message.DataFlag, 1u);
    ASSERT_NE(m.Message.Data.SimpleItem, nullptr);
    EXPECT_STREQ(m.Message.Data.SimpleItem->SimpleItem.Name, "State");
    EXPECT_STREQ(m.Message.Data.SimpleItem->SimpleItem.Value, "true");
    EXPECT_STREQ(head->next->NotificationMessage.Topic, "tns1:Device/Trigger/DigitalInput");
    // An empty notification is still appended, with empty fields.
    EXPECT_STREQ(head->next->next->NotificationMessage.Topic, "");
    EXPECT_EQ(head->next->next->NotificationMessage.Message.DataFlag, 0u);
    // Takes the address of the head pointer, since it releases the nodes and also sets the
    // caller's pointer to null, as the next line checks.
    onvif_free_NotificationMessages(&head);
    EXPECT_EQ(head, nullptr);
}

// Covers the two thin forms of a message: an inner tt:Message with hardly any content, and a
// wrapper with no tt:Message inside. Both return 1, so a caller has to look at the flags to learn
// what was actually received.
TEST(OnvifTevParse, MessageWithoutOperationOrInnerMessage)
{
    // The tt:Key element is empty, yet KeyFlag is expected to be 1: the flag records that the
    // element is present, not that it holds items.
    ParsedXml a(std::string("<wsnt:Message") + kNs + "><tt:Message><tt:Key/></tt:Message></wsnt:Message>");
    onvif_Message m;
    memset(&m, 0, sizeof(m));
    EXPECT_EQ(parse_Message(a.root(), &m), 1);
    EXPECT_EQ(m.PropertyOperationFlag, 0u);
    EXPECT_EQ(m.KeyFlag, 1u);
    // Has to come before the memset below, which would overwrite whatever list pointers m.Key
    // holds and so lose the only way to release them.
    onvif_free_ItemList(&m.Key);

    ParsedXml b(std::string("<wsnt:Message") + kNs + "><tt:Other/></wsnt:Message>");
    memset(&m, 0, sizeof(m));
    EXPECT_EQ(parse_Message(b.root(), &m), 1);
    // ORing the four flags gives 0 only if none of them is set, so one check covers them together.
    EXPECT_EQ(m.SourceFlag | m.KeyFlag | m.DataFlag | m.PropertyOperationFlag, 0u);
}

// Two limits of the topic text: a Topic element with no text at all, and one whose text is longer
// than the field. Neither drops its notification, so the list still has two nodes.
TEST(OnvifTevParse, TopicWithoutTextAndOverlongTexts)
{
    std::string longtopic(400, 'x');
    std::string text = std::string("<wsnt:Notify") + kNs + "><wsnt:NotificationMessage><wsnt:Topic Dialect=\"d\"/>"
                       "</wsnt:NotificationMessage>" + notification(longtopic.c_str(), "1") + "</wsnt:Notify>";
    ParsedXml xml(text);
    _NotificationMessageList* head = nullptr;
    parse_NotifyMessage(xml.root(), &head);
    ASSERT_EQ(onvif_get_NotificationMessages_nums(head), 2);
    // The fixture does carry Dialect="d", but the Topic has no text. The dialect is expected to be
    // stored only together with a topic, so it stays empty.
    EXPECT_STREQ(head->NotificationMessage.Dialect, "");
    // Of the 400 characters sent, 255 remain: an overlong topic is cut and still terminated, and
    // the message is kept.
    EXPECT_EQ(strlen(head->next->NotificationMessage.Topic), 255u);
    onvif_free_NotificationMessages(&head);
}

// One row of the table below. The reference is the XML placed inside SubscriptionReference, and
// result is the parser's return value. Address and params are compared only when result is
// non-zero, so a failing row may leave them null. The struct borrows its pointers, so strings
// built at run time must outlive the table.
struct RefCase {
    const char* reference;
    int result;
    const char* address;
    const char* params;
};

TEST(OnvifTevParse, SubscriptionReferenceTable)
{
    // 600 characters of parameter content make the last row fail as a whole with result 0. Compare
    // the overlong topic above, which is merely cut: half a reference parameter would no longer be
    // well-formed XML to send back.
    std::string big(600, 'p');
    std::string over = "<wsa:ReferenceParameters><a>" + big + "</a></wsa:ReferenceParameters>";
    // The first three rows deal with the address alone. An escaped &amp;amp; comes back as a plain
    // ampersand, the element's own text serves when there is no wsa:Address child, and a bare
    // scheme with no host gives an empty address while the call still returns 1. The later rows
    // hold the address steady and vary the parameters. Parameter elements end in a line break,
    // plain text is kept as it stands.
    RefCase cases[] = {
        {"<wsa:Address>http://127.0.0.1:8080/event/sub1?a=1&amp;b=2</wsa:Address>", 1, "http://127.0.0.1:8080/event/sub1?a=1&b=2", ""},
        {"http://127.0.0.1/own-text", 1, "http://127.0.0.1/own-text", ""},
        {"<wsa:Address>http://</wsa:Address>", 1, "", ""},
        // Every child is kept, in order: later Renew and Unsubscribe headers need them all,
        // each marked as a reference parameter and carrying the namespaces it takes from
        // the reply's ancestors.
        {"<wsa:Address>http://127.0.0.1/s</wsa:Address><wsa:ReferenceParameters><tt:Id>7</tt:Id><tt:Key k=\"v\">x</tt:Key>"
         "</wsa:ReferenceParameters>",
         1, "http://127.0.0.1/s",
         "<tt:Id xmlns:tt=\"http://www.onvif.org/ver10/schema\" wsa:IsReferenceParameter=\"true\">7</tt:Id>\r\n"
         "<tt:Key xmlns:tt=\"http://www.onvif.org/ver10/schema\" wsa:IsReferenceParameter=\"true\" k=\"v\">x</tt:Key>\r\n"},
        // Declared on the element itself: nothing to add but the mark; a mark already there
        // stays alone, with the declaration of its prefix.
        {"<wsa:Address>http://127.0.0.1/s</wsa:Address><wsa:ReferenceParameters><d:Id xmlns:d=\"urn:d\">7</d:Id>"
         "<d:Key xmlns:d=\"urn:d\" wsa:IsReferenceParameter=\"true\">k</d:Key></wsa:ReferenceParameters>",
         1, "http://127.0.0.1/s",
         "<d:Id wsa:IsReferenceParameter=\"true\" xmlns:d=\"urn:d\">7</d:Id>\r\n"
         "<d:Key xmlns:wsa=\"http://www.w3.org/2005/08/addressing\" xmlns:d=\"urn:d\" "
         "wsa:IsReferenceParameter=\"true\">k</d:Key>\r\n"},
        // A default namespace and a descendant's prefix, both declared above the element.
        {"<wsa:Address>http://127.0.0.1/s</wsa:Address><wsa:ReferenceParameters xmlns=\"urn:def\" xmlns:e=\"urn:e\">"
         "<Id><e:Part>1</e:Part></Id></wsa:ReferenceParameters>",
         1, "http://127.0.0.1/s",
         "<Id xmlns=\"urn:def\" xmlns:e=\"urn:e\" wsa:IsReferenceParameter=\"true\">\r\n<e:Part>1</e:Part>\r\n</Id>\r\n"},
        // An element that binds "wsa" to another URI gets the mark under a prefix of ours.
        {"<wsa:Address>http://127.0.0.1/s</wsa:Address><wsa:ReferenceParameters>"
         "<wsa:Id xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">7</wsa:Id></wsa:ReferenceParameters>",
         1, "http://127.0.0.1/s",
         "<wsa:Id xmlns:vxwsa=\"http://www.w3.org/2005/08/addressing\" vxwsa:IsReferenceParameter=\"true\" "
         "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">7</wsa:Id>\r\n"},
        {"<wsa:Address>http://127.0.0.1/s</wsa:Address><wsa:ReferenceParameters>plain</wsa:ReferenceParameters>", 1,
         "http://127.0.0.1/s", "plain"},
        {over.c_str(), 0, nullptr, nullptr},
    };
    // The reference is wrapped in a complete reply whose root carries kNs. The tt and wsa prefixes
    // are therefore declared two levels above the parameters, which makes the parser copy the
    // needed declarations down for its output to stand alone.
    for (auto& c : cases) {
        std::string text = std::string("<wsnt:SubscribeResponse") + kNs + "><wsnt:SubscriptionReference>" + c.reference +
                           "</wsnt:SubscriptionReference><wsnt:CurrentTime>2024-01-02T03:04:05Z</wsnt:CurrentTime>"
                           "</wsnt:SubscribeResponse>";
        ParsedXml xml(text);
        ASSERT_NE(xml.root(), nullptr) << text;
        tev_Subscribe_RES res;
        // Cleared for each row, so that an empty expected string cannot be met by text left over
        // from the row before.
        memset(&res, 0, sizeof(res));
        EXPECT_EQ(parse_tev_Subscribe(xml.root(), &res), c.result) << c.reference;
        if (c.result) {
            EXPECT_STREQ(res.Address, c.address);
            EXPECT_STREQ(res.ReferenceParameters, c.params);
            // Several parameters may follow one another, so a made-up root is put around them
            // before they are parsed again. This checks that tags and quotes balance. It does not
            // check prefix bindings, because the wrapper declares none and some expected texts use
            // the wsa prefix without declaring it.
            ParsedXml again(std::string("<r>") + res.ReferenceParameters + "</r>");
            EXPECT_NE(again.root(), nullptr);
        }
    }
    // With no SubscriptionReference at all the call returns 0, unlike a reference whose address is
    // merely unusable, which returns 1 with an empty string.
    ParsedXml none(std::string("<wsnt:SubscribeResponse") + kNs + "/>");
    tev_Subscribe_RES res{};
    EXPECT_EQ(parse_tev_Subscribe(none.root(), &res), 0);
}

TEST(OnvifTevParse, PullPointReplies)
{
    // Mixes prefixes on purpose: the reference is a tev element here, while the subscribe reply
    // above uses wsnt for it, and the two times are wsnt elements.
    std::string text = std::string("<tev:CreatePullPointSubscriptionResponse") + kNs +
                       " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"><tev:SubscriptionReference>"
                       "<wsa:Address>http:/a</wsa:Address></tev:SubscriptionReference>"
                       "<wsnt:CurrentTime>2024-01-02T03:04:05Z</wsnt:CurrentTime>"
                       "<wsnt:TerminationTime>2024-01-02T03:05:05Z</wsnt:TerminationTime>"
                       "</tev:CreatePullPointSubscriptionResponse>";
    ParsedXml xml(text);
    tev_CreatePullPointSubscription_RES res{};
    EXPECT_EQ(parse_tev_CreatePullPointSubscription(xml.root(), &res), 1);
    EXPECT_STREQ(res.Address, ""); // 7 characters: refused, not a failure
    EXPECT_EQ(res.CurrentTime, time_t(1704164645));
    // One minute after CurrentTime: 1704164645 + 60 = 1704164705. Distinct values show that the
    // two times are not swapped.
    EXPECT_EQ(res.TerminationTime, time_t(1704164705));

    // Here the two times carry the tev prefix, where the reply above had them under wsnt, and the
    // notifications are direct children of the root.
    std::string pull = std::string("<tev:PullMessagesResponse") + kNs +
                       " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"><tev:CurrentTime>2024-01-02T03:04:05Z"
                       "</tev:CurrentTime><tev:TerminationTime>2024-01-02T03:05:05Z</tev:TerminationTime>" +
                       notification("tns1:A", "1") + notification("tns1:B", "0") + "</tev:PullMessagesResponse>";
    ParsedXml px(pull);
    // Zero initialisation matters for more than tidiness: the struct also carries MessageLimitFlag
    // into the parser, and 0 means no limit, so both messages are kept.
    tev_PullMessages_RES pr{};
    EXPECT_EQ(parse_tev_PullMessages(px.root(), &pr), 1);
    EXPECT_EQ(pr.TerminationTime, time_t(1704164705));
    ASSERT_EQ(onvif_get_NotificationMessages_nums(pr.NotifyMessages), 2);
    EXPECT_STREQ(pr.NotifyMessages->next->NotificationMessage.Topic, "tns1:B");
    onvif_free_NotificationMessages(&pr.NotifyMessages);

    // Parses the same document once more although its root is named PullMessagesResponse, so the
    // parser must not depend on the root's name. The result is a second list of its own, which
    // needs its own release.
    tev_GetMessages_RES gr{};
    EXPECT_EQ(parse_tev_GetMessages(px.root(), &gr), 1);
    EXPECT_EQ(onvif_get_NotificationMessages_nums(gr.NotifyMessages), 2);
    onvif_free_NotificationMessages(&gr.NotifyMessages);
}

// A large reply is taken in with work linear in its size: neither the message
// list nor a message's item list is walked again for each node added.
TEST(OnvifTevParse, LargeRepliesTakeLinearWork)
{
    // The two shapes stress one list each: 20000 messages with one item, then one message with
    // 20000 items. A slow append in either list shows up in its own case.
    struct Case {
        const char* name;
        int messages;
        int items; // simple items in each message's Data
    } cases[] = {
        {"many messages", 20000, 1},
        {"one message of many items", 1, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        for (int i = 0; i < c.items; i++)
            data += "<tt:SimpleItem Name=\"n" + std::to_string(i) + "\" Value=\"v\"/>";
        const std::string message = "<wsnt:NotificationMessage><wsnt:Topic>tns1:A</wsnt:Topic><wsnt:Message>"
                                    "<tt:Message><tt:Data>" + data + "</tt:Data></tt:Message></wsnt:Message>"
                                    "</wsnt:NotificationMessage>";
        std::string text = std::string("<tev:PullMessagesResponse") + kNs +
                           " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\">";
        // Reserves room for the whole text up front, so that appending 20000 messages does not
        // keep reallocating. The extra 32 bytes cover the closing tag, which is 27 characters
        // long.
        text.reserve(text.size() + message.size() * size_t(c.messages) + 32);
        for (int i = 0; i < c.messages; i++)
            text += message;
        text += "</tev:PullMessagesResponse>";
        ParsedXml xml(text);
        ASSERT_NE(xml.root(), nullptr);

        // onvif_list_walk_steps is a running count, so only the difference around the parse call
        // counts. It is read again at once, before the list is counted and walked below, which
        // keeps the test's own walking out of the figure.
        const long long walked_before = onvif_list_walk_steps();
        tev_PullMessages_RES res{}; // no limit
        EXPECT_EQ(parse_tev_PullMessages(xml.root(), &res), 1);
        const long long walked = onvif_list_walk_steps() - walked_before;
        // The bound is 20001 links in both cases. An append that started from the head for each
        // new node would follow 0 + 1 + ... + 19999 = 199990000 links, so the test tells the two
        // apart by count and needs no timing.
        EXPECT_LE(walked, c.messages + c.items) << "links walked while appending";
        // Fatal, because the walk to the last node below reads last->next without a null check.
        ASSERT_EQ(onvif_get_NotificationMessages_nums(res.NotifyMessages), c.messages);
        // Inspects the last message, the one most likely to suffer if appending went wrong: it
        // must hold its full item list, 1 item in the first case and 20000 in the second.
        int last_items = 0;
        _NotificationMessageList* last = res.NotifyMessages;
        while (last->next)
            last = last->next;
        for (_SimpleItemList* i = last->NotificationMessage.Message.Data.SimpleItem; i; i = i->next)
            last_items++;
        EXPECT_EQ(last_items, c.items);
        onvif_free_NotificationMessages(&res.NotifyMessages);
    }
}

// A camera that sends more than the request's MessageLimit: the first ones are
// kept, in order, and the rest dropped; a zero limit keeps none.
TEST(OnvifTevParse, PullMessagesKeepsAtMostItsLimit)
{
    // Fifty messages with topics T0 to T49 under tns1. The number in the topic lets the loop below
    // check which messages survived as well as how many.
    std::string text = std::string("<tev:PullMessagesResponse") + kNs +
                       " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\">";
    for (int i = 0; i < 50; i++)
        text += notification(("tns1:T" + std::to_string(i)).c_str(), "1");
    text += "</tev:PullMessagesResponse>";
    ParsedXml xml(text);
    ASSERT_NE(xml.root(), nullptr);
    // Columns are flag, limit and the number kept out of 50. A limit of 80 keeps the 50 there are,
    // 0 and -3 keep none, and with the flag at 0 the limit of 10 is ignored and 50 are kept.
    struct Case {
        uint8_t flag;
        int limit;
        int kept;
    } cases[] = {{1, 10, 10}, {1, 50, 50}, {1, 80, 50}, {1, 0, 0}, {1, -3, 0}, {0, 10, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << int(c.flag) << " limit " << c.limit);
        tev_PullMessages_RES res{};
        // The limit travels in through the result struct, so it must be set before the call, and
        // the parser must not clear the struct on entry or it would lose it.
        res.MessageLimitFlag = c.flag;
        res.MessageLimit = c.limit;
        // Still 1 when nothing is kept: reaching the limit is no failure. The same tree is parsed
        // for each case, which relies on parsing leaving it unchanged.
        EXPECT_EQ(parse_tev_PullMessages(xml.root(), &res), 1);
        ASSERT_EQ(onvif_get_NotificationMessages_nums(res.NotifyMessages), c.kept);
        // Walks in step with the topic numbers. With a limit of 10 the list must read T0 to T9, so
        // keeping the last ten or reversing the order would fail.
        int i = 0;
        for (_NotificationMessageList* m = res.NotifyMessages; m; m = m->next, i++)
            EXPECT_EQ(std::string(m->NotificationMessage.Topic), "tns1:T" + std::to_string(i));
        onvif_free_NotificationMessages(&res.NotifyMessages);
    }
}

TEST(OnvifTevParse, EventPropertiesAndCapabilities)
{
    // Eleven dialects, numbered 0 to 10, one more than the ten expected to be stored.
    std::string dialects;
    for (int i = 0; i < 11; i++)
        dialects += "<tev:TopicExpressionDialect>http://d/" + std::to_string(i) + "</tev:TopicExpressionDialect>";
    std::string text = std::string("<tev:GetEventPropertiesResponse") + kNs +
                       " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\">"
                       "<tev:TopicNamespaceLocation>http://www.onvif.org/onvif/ver10/topics/topicns.xml</tev:TopicNamespaceLocation>"
                       "<wsnt:FixedTopicSet>true</wsnt:FixedTopicSet>"
                       "<wstop:TopicSet xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\"><tns1:VideoSource/></wstop:TopicSet>" +
                       dialects +
                       "<tev:MessageContentFilterDialect>http://m</tev:MessageContentFilterDialect>"
                       "</tev:GetEventPropertiesResponse>";
    ParsedXml xml(text);
    tev_GetEventProperties_RES res{};
    EXPECT_EQ(parse_tev_GetEventProperties(xml.root(), &res), 1);
    EXPECT_EQ(res.sizeTopicNamespaceLocation, 1);
    EXPECT_EQ(res.FixedTopicSet, 1);
    // Asserted because strstr below needs a real string.
    ASSERT_NE(res.TopicSet, nullptr);
    EXPECT_NE(strstr(res.TopicSet, "<tns1:VideoSource"), nullptr) << res.TopicSet;
    // The eleventh dialect is dropped without failing the call. Index 9 holding the one numbered 9
    // shows that the first ten were kept, in order.
    EXPECT_EQ(res.sizeTopicExpressionDialect, 10);
    EXPECT_STREQ(res.TopicExpressionDialect[9], "http://d/9");
    EXPECT_EQ(res.sizeMessageContentFilterDialect, 1);
    EXPECT_EQ(res.sizeProducerPropertiesFilterDialect, 0);
    // TopicSet is released through this call and the pointer set to null, so the struct must be
    // passed here once its text is no longer needed.
    tev_free_GetEventProperties_RES(&res);
    EXPECT_EQ(res.TopicSet, nullptr);

    // The tev prefix is not declared in this fixture, so the lookup has to work on the prefixed or
    // local name without a resolved namespace.
    ParsedXml caps("<tev:GetServiceCapabilitiesResponse><tev:Capabilities WSSubscriptionPolicySupport=\"true\" "
                   "MaxPullPoints=\"4\"/></tev:GetServiceCapabilitiesResponse>");
    onvif_EventCapabilities c{};
    EXPECT_EQ(parse_tev_GetServiceCapabilities(caps.root(), &c), 1);
    EXPECT_EQ(c.support, 1u);
    // Without a Capabilities element the call returns 0, so a caller can tell an empty reply from
    // a service that reports its abilities.
    ParsedXml nocaps("<tev:GetServiceCapabilitiesResponse/>");
    onvif_EventCapabilities n{};
    EXPECT_EQ(parse_tev_GetServiceCapabilities(nocaps.root(), &n), 0);
}

} // namespace
