// The renew registry and timer: renewal at half the termination time on the
// test's clock, a failed renewal reported to the disconnect callback that
// subscribes again with a new consumer path, and the old path refused after.
#include "tests/onvif/event_fixture.h"

#include "onvif/events/onvif_event_consumer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using vxtest::EventTest;
using vxtest::g_event_test_now;

// What the application's disconnect callback does: subscribe again.
struct Resubscriber {
    std::atomic<int> calls{0};
    ONVIF_DEVICE* seen = nullptr;
    int result = -1;
};

void resubscribe(ONVIF_DEVICE* device, void* user)
{
    auto* r = static_cast<Resubscriber*>(user);
    r->seen = device;
    EXPECT_EQ(device->subscribed, 0); // already ended when the callback runs
    r->result = Subscribe(device, 4);
    r->calls++;
}

int renew_requests_with(vxtest::CameraSim& sim, const std::string& text)
{
    int n = 0;
    for (const vxtest::SimRequest& r : sim.requests())
        n += r.op == "Renew" && r.body.find(text) != std::string::npos;
    return n;
}

TEST_F(EventTest, RenewsAtHalfTheTerminationTime)
{
    ASSERT_EQ(Subscribe(&dev_, 1), 1);
    time_t start = g_event_test_now;
    g_event_test_now = start + 29;
    onvif_event_timer();
    EXPECT_EQ(sim_ops("Renew"), 0);
    EXPECT_EQ(dev_.renewTime, start);

    g_event_test_now = start + 30;
    onvif_event_timer();
    EXPECT_EQ(renew_requests_with(sim_, "<wsnt:TerminationTime>PT60S</wsnt:TerminationTime>"), 1);
    EXPECT_EQ(dev_.renewTime, start + 30);
    // The renewal went to the subscription with both reference parameters (the
    // simulator refuses it otherwise).
    EXPECT_EQ(sim_ops("RenewDone"), 1);
    EXPECT_EQ(dev_.subscribed, 1);

    // The timer thread does the same on its own tick.
    onvif_event_set_tick_ms(20);
    g_event_test_now = start + 60;
    ASSERT_TRUE(vxtest::wait_for([&] { return sim_ops("RenewDone") == 2; }));
    ASSERT_TRUE(vxtest::wait_for([&] { return onvif_event_dev_find(&dev_) && dev_.renewTime == start + 60; }));
    EXPECT_EQ(sim_ops("Renew"), 2);
}

TEST_F(EventTest, AShortTerminationTimeRenewsSooner)
{
    dev_.terminationTime = 4;
    ASSERT_EQ(Subscribe(&dev_, 1), 1);
    EXPECT_EQ(dev_.terminationTime, 4);
    g_event_test_now = g_event_test_now + 1;
    onvif_event_timer();
    EXPECT_EQ(sim_ops("Renew"), 0);
    g_event_test_now = g_event_test_now + 1;
    onvif_event_timer();
    EXPECT_EQ(renew_requests_with(sim_, "PT4S"), 1);
}

TEST_F(EventTest, FailedRenewalWithoutACallbackKeepsTrying)
{
    ASSERT_EQ(Subscribe(&dev_, 1), 1);
    ASSERT_TRUE(sim_.control("{\"events_renew_fail\": true}"));
    g_event_test_now = g_event_test_now + 30;
    onvif_event_timer();
    onvif_event_timer();
    EXPECT_EQ(sim_ops("Renew"), 2);
    EXPECT_EQ(dev_.subscribed, 1);
    EXPECT_NE(onvif_event_dev_find(&dev_), nullptr);
}

TEST_F(EventTest, FailedRenewalDisconnectsAndSubscribesAgainOnANewPath)
{
    Resubscriber resub;
    onvif_set_subscribe_disconnect_cb(resubscribe, &resub);
    ASSERT_EQ(Subscribe(&dev_, 4), 1);
    std::string old_path = vxtest::url_path(dev_.consumerAddress);
    ASSERT_TRUE(sim_.control("{\"events_renew_fail\": true}"));

    g_event_test_now = g_event_test_now + 30;
    onvif_event_timer();
    EXPECT_EQ(resub.calls, 1);
    EXPECT_EQ(resub.seen, &dev_);
    EXPECT_EQ(resub.result, 1);
    EXPECT_EQ(dev_.subscribed, 1);
    EXPECT_EQ(sim_ops("Subscribe"), 2);
    std::string new_path = vxtest::url_path(dev_.consumerAddress);
    EXPECT_NE(new_path, old_path);
    EXPECT_EQ(new_path.rfind("/subscription4/", 0), 0u) << new_path;
    EXPECT_EQ(dev_.renewTime, g_event_test_now.load());
    ASSERT_NE(onvif_event_dev_find(&dev_), nullptr);

    // The path of the failed subscription is stale; the new one delivers.
    vxtest::ReceiverReply stale = vxtest::receiver_request(port_, vxtest::notify_post(old_path, vxtest::notify_envelope()));
    EXPECT_EQ(stale.status, 404);
    EXPECT_EQ(notified_count(), 0u);
    vxtest::ReceiverReply live = vxtest::receiver_request(port_, vxtest::notify_post(new_path, vxtest::notify_envelope()));
    EXPECT_EQ(live.status, 200);
    EXPECT_EQ(notified_count(), 1u);

    // The timer thread runs the same road.
    onvif_event_set_tick_ms(20);
    g_event_test_now = g_event_test_now + 30;
    ASSERT_TRUE(vxtest::wait_for([&] { return resub.calls == 2; }));
    ASSERT_TRUE(vxtest::wait_for([&] { return sim_ops("Subscribe") == 3; }));
}

TEST_F(EventTest, RegistryAddsOnceAndRemoves)
{
    ONVIF_DEVICE a{}, b{};
    EXPECT_EQ(onvif_event_timer_add(&a), 1);
    EXPECT_EQ(onvif_event_timer_add(&a), 1); // still one entry
    EXPECT_EQ(onvif_event_timer_add(&b), 1);
    ONVIF_RENEW_ENTRY* ea = onvif_event_dev_find(&a);
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(ea->used, 1);
    EXPECT_EQ(ea->device, &a);
    EXPECT_EQ(onvif_event_timer_del(&a), 1);
    EXPECT_EQ(onvif_event_dev_find(&a), nullptr);
    EXPECT_NE(onvif_event_dev_find(&b), nullptr);
    EXPECT_EQ(onvif_event_timer_del(&a), 1); // not there: nothing to do
    // 2 x 8 clients gives 16 entries.
    ONVIF_DEVICE many[16]{};
    int added = 0;
    for (ONVIF_DEVICE& d : many)
        added += onvif_event_timer_add(&d);
    EXPECT_EQ(added, 15); // b holds one
    onvif_event_timer_del(&b);
    for (ONVIF_DEVICE& d : many)
        onvif_event_timer_del(&d);

    onvif_event_deinit();
    EXPECT_EQ(onvif_event_timer_add(&a), 0);
    EXPECT_EQ(onvif_event_timer_del(&a), 0);
}

} // namespace
