// Push subscriptions and pull points end to end against the camera simulator:
// the consumer address, Notify bodies reaching the callback whole, the same
// events from a pull point, and Unsubscribe.
#include "tests/onvif/event_fixture.h"

#include "onvif/events/onvif_event_renew.h"
#include "onvif/model/onvif_list_tail.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using vxtest::EventTest;

// Name=Value of every simple item of an item list, in order.
std::vector<std::string> items(const onvif_ItemList& list)
{
    std::vector<std::string> out;
    for (_SimpleItemList* i = list.SimpleItem; i; i = i->next)
        out.push_back(std::string(i->SimpleItem.Name) + "=" + i->SimpleItem.Value);
    return out;
}

// One message as comparable text.
std::string describe(const onvif_NotificationMessage& m)
{
    // The S: and D: prefixes keep source and data items apart, so an item that moved from one list
    // to the other changes the text.
    std::string out = std::string(m.Dialect) + "|" + m.Topic + "|" + std::to_string(m.Message.UtcTime) + "|" +
                      std::to_string(m.Message.PropertyOperation);
    for (const std::string& s : items(m.Message.Source))
        out += "|S:" + s;
    for (const std::string& s : items(m.Message.Data))
        out += "|D:" + s;
    return out;
}

// The head pointer is taken by value, so walking it leaves the caller's pointer intact for the
// later free.
std::vector<std::string> describe_all(_NotificationMessageList* first)
{
    std::vector<std::string> out;
    for (; first; first = first->next)
        out.push_back(describe(first->NotificationMessage));
    return out;
}

TEST_F(EventTest, PushedNotifiesReachTheCallbackWhole)
{
    // Each number is the size of one Notify sent on subscribing, so this gives two requests, of 2
    // and of 150 messages. It must be set before Subscribe.
    ASSERT_TRUE(sim_.control("{\"events_on_subscribe\": [2, 150]}"));
    ASSERT_EQ(Subscribe(&dev_, 7), 1);
    EXPECT_EQ(dev_.subscribed, 1);
    EXPECT_EQ(dev_.terminationTime, 60);
    EXPECT_EQ(dev_.renewTime, vxtest::g_event_test_now.load());
    EXPECT_NE(onvif_event_dev_find(&dev_), nullptr);
    // The dots are escaped to match literally. The middle field is the time of issue on the test's
    // clock, and the token is random, so only its form can be checked.
    std::regex address("http://127\\.0\\.0\\.1:" + std::to_string(port_) +
                       "/subscription7/1700000000/[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(dev_.consumerAddress, address)) << dev_.consumerAddress;
    // The simulator's subscription reference, both reference parameters whole.
    EXPECT_NE(std::string(dev_.subscriptionAddress).find("/onvif/subscription/"), std::string::npos);
    EXPECT_NE(std::string(dev_.referenceParameters).find("SubscriptionId"), std::string::npos);
    EXPECT_NE(std::string(dev_.referenceParameters).find("Key"), std::string::npos);

    // Waits for the simulator to see both 200 answers. The callback count is then read without a
    // further wait, which holds only if the callback runs before the answer is sent.
    ASSERT_TRUE(vxtest::wait_for([&] { return sim_notify_status(200) == 2; }));
    ASSERT_EQ(notified_count(), 2u); // one callback per Notify, none for anything else
    Notify_REQ first = notified(0);
    Notify_REQ second = notified(1);
    EXPECT_EQ(onvif_get_NotificationMessages_nums(first.MessageList), 2);
    EXPECT_EQ(onvif_get_NotificationMessages_nums(second.MessageList), 150);
    int index = -1;
    EXPECT_EQ(sscanf(first.PostUri, "/subscription%d", &index), 1);
    EXPECT_EQ(index, 7);
    // PostUri keeps the HTTP version behind the path, so code that compares it with a plain path
    // has to allow for that tail.
    EXPECT_EQ(std::string(first.PostUri), vxtest::url_path(dev_.consumerAddress) + " HTTP/1.1");

    // Every message whole and in order: the simulator numbers them 1, 2, then 3 .. 152.
    int seq = 0;
    // seq runs on across both lists, so the second starts at 3. Message 3 must carry time
    // 1700000003, IsMotion=true and Sequence=3; message 152, being even, carries IsMotion=false.
    for (_NotificationMessageList* list : {first.MessageList, second.MessageList}) {
        for (_NotificationMessageList* n = list; n; n = n->next) {
            seq++;
            const onvif_NotificationMessage& m = n->NotificationMessage;
            EXPECT_STREQ(m.Topic, "tns1:RuleEngine/CellMotionDetector/Motion");
            EXPECT_STREQ(m.Dialect, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
            EXPECT_EQ(m.Message.UtcTime, time_t(1700000000 + seq));
            EXPECT_EQ(items(m.Message.Source),
                (std::vector<std::string>{"VideoSourceConfigurationToken=VideoSourceConfig_1",
                    "Rule=MyMotionDetectorRule"}));
            EXPECT_EQ(items(m.Message.Data),
                (std::vector<std::string>{std::string("IsMotion=") + (seq % 2 ? "true" : "false"),
                    "Sequence=" + std::to_string(seq)}));
        }
    }
    // Needed because a list that was empty or cut short would pass the loops above without a
    // failed check.
    EXPECT_EQ(seq, 152);
}

TEST_F(EventTest, NotifyWithoutACallbackIsAnsweredAndDropped)
{
    onvif_set_event_notify_cb(nullptr, nullptr);
    ASSERT_TRUE(sim_.control("{\"events_on_subscribe\": [150]}"));
    ASSERT_EQ(Subscribe(&dev_, 1), 1);
    // The receiver still answers 200 and releases the parsed list itself (the
    // sanitizer build checks that nothing leaks).
    ASSERT_TRUE(vxtest::wait_for([&] { return sim_notify_status(200) == 1; }));
    // Set again only after the 150 messages were answered, so the single callback counted below
    // can only come from the push of 2.
    onvif_set_event_notify_cb(&EventTest::on_notify, this);
    ASSERT_TRUE(sim_.control("{\"events_push\": 2}"));
    EXPECT_EQ(notified_count(), 1u);
}

TEST_F(EventTest, PullPointDeliversTheSameEvents)
{
    // A device of its own, so that dev_ can hold a push subscription to the same simulator at the
    // same time.
    ONVIF_DEVICE pull{};
    init_device(&pull);
    ASSERT_EQ(CreatePullPointSubscription(&pull), 1);
    EXPECT_EQ(pull.pullPoint, 1);
    EXPECT_EQ(pull.subscribed, 0);
    EXPECT_EQ(pull.terminationTime, 60);
    EXPECT_EQ(onvif_event_dev_find(&pull), nullptr); // pull points are not renewed
    EXPECT_NE(std::string(pull.subscriptionAddress).find("/onvif/pullpoint/"), std::string::npos);

    // Both subscriptions have to exist before the push, or one side would miss the three events
    // that are compared below.
    ASSERT_EQ(Subscribe(&dev_, 2), 1);
    ASSERT_TRUE(sim_.control("{\"events_push\": 3}"));
    ASSERT_EQ(notified_count(), 1u);

    tev_PullMessages_RES res;
    // A non-null value that is no list at all: PullMessages must overwrite it without following or
    // freeing it.
    res.NotifyMessages = reinterpret_cast<_NotificationMessageList*>(&res); // reset before use
    ASSERT_EQ(PullMessages(&pull, 1, 10, &res), 1);
    EXPECT_GT(res.CurrentTime, 0);
    EXPECT_GT(res.TerminationTime, res.CurrentTime);
    std::vector<std::string> pulled = describe_all(res.NotifyMessages);
    EXPECT_EQ(pulled.size(), 3u);
    // Compares dialect, topic, time, operation and items as text and in order, so both delivery
    // ways must parse to the same records.
    EXPECT_EQ(pulled, describe_all(notified(0).MessageList));
    // The caller owns the pulled list. It is freed here because the next pull reuses res and would
    // overwrite the only pointer to it.
    onvif_free_NotificationMessages(&res.NotifyMessages);

    // Drained: the next pull is empty; the pull request carried the limit.
    ASSERT_EQ(PullMessages(&pull, 1, 10, &res), 1);
    EXPECT_EQ(res.NotifyMessages, nullptr);
    bool limit_sent = false;
    for (const vxtest::SimRequest& r : sim_.requests())
        limit_sent |= r.op == "PullMessages" && r.body.find("<tev:MessageLimit>10</tev:MessageLimit>") != std::string::npos;
    EXPECT_TRUE(limit_sent);

    // The same call ends push subscriptions and pull points; for the latter it clears pullPoint.
    ASSERT_EQ(Unsubscribe(&pull), 1);
    EXPECT_EQ(pull.pullPoint, 0);
    onvif_free_device(&pull);
}

// A camera that answers a pull of 10 with 30,000 messages: the first 10 are
// kept in order, the rest dropped without a record made for them.
TEST_F(EventTest, PullKeepsNoMoreThanItsLimit)
{
    ONVIF_DEVICE pull{};
    init_device(&pull);
    ASSERT_EQ(CreatePullPointSubscription(&pull), 1);
    // Becomes the content of the simulator's PullMessages reply. It holds no quotes or
    // backslashes, so it can be pasted into the JSON control string below unescaped.
    std::string canned = "<tev:CurrentTime>2024-01-02T03:04:05Z</tev:CurrentTime>"
                         "<tev:TerminationTime>2024-01-02T03:05:05Z</tev:TerminationTime>";
    for (int i = 0; i < 30000; i++)
        canned += "<wsnt:NotificationMessage><wsnt:Topic>tns1:T" + std::to_string(i) +
                  "</wsnt:Topic></wsnt:NotificationMessage>";
    ASSERT_TRUE(sim_.control("{\"raw\": {\"PullMessages\": \"" + canned + "\"}}"));

    // The counter keeps running across calls, so only the difference over this one pull is judged.
    const long long walked_before = onvif_list_walk_steps();
    tev_PullMessages_RES res{};
    ASSERT_EQ(PullMessages(&pull, 1, 10, &res), 1) << onvif_GetErrString(&pull);
    // Allows at most one step per kept message. Walking from the head for each append would
    // already cost 0 + 1 + ... + 9 = 45 steps for ten.
    EXPECT_LE(onvif_list_walk_steps() - walked_before, 10);
    std::vector<std::string> topics;
    for (_NotificationMessageList* m = res.NotifyMessages; m; m = m->next)
        topics.push_back(m->NotificationMessage.Topic);
    // An ASSERT, because front and back must not be called on an empty vector.
    ASSERT_EQ(topics.size(), 10u);
    EXPECT_EQ(topics.front(), "tns1:T0");
    EXPECT_EQ(topics.back(), "tns1:T9");
    onvif_free_NotificationMessages(&res.NotifyMessages);

    // Ends the canned reply before the pull point is closed.
    ASSERT_TRUE(sim_.control("{\"raw\": null}"));
    ASSERT_EQ(Unsubscribe(&pull), 1);
    onvif_free_device(&pull);
}

TEST_F(EventTest, FailedSubscribeLeavesTheDeviceUnsubscribed)
{
    // The fault is given once, so it hits the Subscribe that follows and does not linger for later
    // requests.
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:InvalidArgVal\", \"fault_count\": 1}"));
    EXPECT_EQ(Subscribe(&dev_, 3), 0);
    EXPECT_EQ(dev_.subscribed, 0);
    EXPECT_EQ(dev_.subscriptionAddress[0], '\0');
    EXPECT_EQ(onvif_event_dev_find(&dev_), nullptr);
    // The address offered to the camera is not taken afterwards.
    vxtest::ReceiverReply r = vxtest::receiver_request(port_,
        vxtest::notify_post(vxtest::url_path(dev_.consumerAddress), vxtest::notify_envelope()));
    // consumerAddress still holds the offered address after the failure, which is where the path
    // comes from. The 404 shows that the path itself was withdrawn.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(notified_count(), 0u);
}

TEST_F(EventTest, UnsubscribeOfANeverSubscribedDeviceStillSendsIt)
{
    // Success here means the request was sent and answered, not that a subscription existed. A
    // null device is refused with 0.
    EXPECT_EQ(Unsubscribe(&dev_), 1);
    EXPECT_EQ(sim_ops("Unsubscribe"), 1);
    EXPECT_EQ(Unsubscribe(nullptr), 0);
}

TEST_F(EventTest, SubscribeWithoutAServerFails)
{
    // Without the event server there is no consumer address to offer, so Subscribe must fail
    // before it sends anything; the count of 0 below proves that.
    onvif_event_deinit();
    EXPECT_EQ(Subscribe(&dev_, 1), 0);
    EXPECT_EQ(sim_ops("Subscribe"), 0);
}

} // namespace
