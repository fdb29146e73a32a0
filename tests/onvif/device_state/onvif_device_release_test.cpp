// Releasing a device record: every list freed and its head cleared, exactly one
// Unsubscribe for a subscription (also while the timer is renewing it), and
// shutdown releasing every device.
#include "tests/onvif/event_fixture.h"

#include "onvif/events/onvif_event_consumer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vxtest::EventTest;
using vxtest::g_event_test_now;

// Puts at least one node on each list whose head expect_heads_null checks, so a list the release
// forgets shows up there. The two functions name the same heads; a list added to the device record
// belongs in both.
void fill_lists(ONVIF_DEVICE* d)
{
    onvif_add_VideoSource(&d->VideoSources);
    onvif_add_AudioSource(&d->AudioSources);
    ONVIF_PROFILE* p = onvif_add_profile(&d->profiles);
    // These three hang from the profile and have no head in the device record. expect_heads_null
    // cannot see them, so only a leak check notices if the release drops the profile without them.
    onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration);
    onvif_add_VideoEncoderConfiguration(&p->VideoEncoderConfiguration);
    onvif_add_MetadataConfiguration(&p->MetadataConfiguration);
    // curProfile is a second pointer to a node the profiles list already holds. A release that
    // freed it as well as the list would free the node twice.
    d->curProfile = p;
    onvif_add_MediaProfile(&d->MediaProfiles);
    onvif_add_VideoSourceConfiguration(&d->VideoSourceConfigurations);
    onvif_add_AudioSourceConfiguration(&d->AudioSourceConfigurations);
    onvif_add_VideoEncoderConfiguration(&d->VideoEncoderConfigurations);
    onvif_add_AudioEncoderConfiguration(&d->AudioEncoderConfigurations);
    onvif_add_VideoEncoder2Configuration(&d->VideoEncoder2Configurations);
    onvif_add_AudioEncoder2Configuration(&d->AudioEncoder2Configurations);
    onvif_add_PTZNode(&d->PTZNodes);
    onvif_add_PTZConfiguration(&d->PTZConfigurations);
    // Three messages, each with its own Source and Data items, make the release walk the list and
    // also the lists nested in each node.
    for (int i = 0; i < 3; i++) {
        _NotificationMessageList* m = onvif_add_NotificationMessage(&d->NotificationMessages);
        onvif_add_SimpleItem(&m->NotificationMessage.Message.Source.SimpleItem);
        onvif_add_SimpleItem(&m->NotificationMessage.Message.Data.SimpleItem);
    }
    // Set by hand because onvif_add_NotificationMessage is given only the list head and so cannot
    // reach the device's counter.
    d->notifyCount = 3;
}

// Uses EXPECT rather than ASSERT, so one run names every head that was left set instead of
// stopping at the first. It looks at heads only, not at curProfile or notifyCount.
void expect_heads_null(const ONVIF_DEVICE& d)
{
    EXPECT_EQ(d.VideoSources, nullptr);
    EXPECT_EQ(d.AudioSources, nullptr);
    EXPECT_EQ(d.profiles, nullptr);
    EXPECT_EQ(d.MediaProfiles, nullptr);
    EXPECT_EQ(d.VideoSourceConfigurations, nullptr);
    EXPECT_EQ(d.AudioSourceConfigurations, nullptr);
    EXPECT_EQ(d.VideoEncoderConfigurations, nullptr);
    EXPECT_EQ(d.AudioEncoderConfigurations, nullptr);
    EXPECT_EQ(d.VideoEncoder2Configurations, nullptr);
    EXPECT_EQ(d.AudioEncoder2Configurations, nullptr);
    EXPECT_EQ(d.PTZNodes, nullptr);
    EXPECT_EQ(d.PTZConfigurations, nullptr);
    EXPECT_EQ(d.NotificationMessages, nullptr);
}

TEST(DeviceRelease, NullAndEmptyRecordsAreLeftAlone)
{
    onvif_free_device(nullptr);
    ONVIF_DEVICE d;
    // A non-zero pattern makes stray writes visible: zeroing a field that already held zero would
    // go unnoticed. curProfile and notifyCount keep the pattern, so the release may not reset them
    // when the lists are empty.
    memset(&d, 0x5a, sizeof(d));
    // Every head null and no subscription: nothing changes, nothing is sent.
    d.VideoSources = nullptr;
    d.AudioSources = nullptr;
    d.profiles = nullptr;
    d.MediaProfiles = nullptr;
    d.VideoSourceConfigurations = nullptr;
    d.AudioSourceConfigurations = nullptr;
    d.VideoEncoderConfigurations = nullptr;
    d.AudioEncoderConfigurations = nullptr;
    d.VideoEncoder2Configurations = nullptr;
    d.AudioEncoder2Configurations = nullptr;
    d.PTZNodes = nullptr;
    d.PTZConfigurations = nullptr;
    d.NotificationMessages = nullptr;
    d.subscribed = 0;
    d.pullPoint = 0;
    ONVIF_DEVICE before;
    // Copying and comparing raw bytes covers every field, and padding too, which a member-wise
    // copy need not preserve.
    memcpy(&before, &d, sizeof(d));
    onvif_free_device(&d);
    EXPECT_EQ(memcmp(&before, &d, sizeof(d)), 0);
}

TEST(DeviceRelease, FreesEveryListOnceAndCanBeCalledAgain)
{
    ONVIF_DEVICE d{};
    fill_lists(&d);
    onvif_free_device(&d);
    expect_heads_null(d);
    onvif_free_device(&d); // the second call finds nothing (the sanitizer build checks for double frees)
    expect_heads_null(d);
}

TEST_F(EventTest, ReleaseSendsExactlyOneUnsubscribe)
{
    // The same release has to end both kinds of subscription, which are created by different calls
    // and tracked in different fields, subscribed and pullPoint.
    struct Case {
        const char* name;
        bool push;
    } cases[] = {{"push subscription", true}, {"pull point", false}};
    for (const Case& c : cases) {
        ONVIF_DEVICE d{};
        init_device(&d);
        fill_lists(&d);
        // Without this the second case would also count the Unsubscribe of the first and see 2
        // instead of 1.
        sim_.clear_log();
        ASSERT_EQ(c.push ? Subscribe(&d, 9) : CreatePullPointSubscription(&d), 1) << c.name;
        // Taken before the release, because the record's subscription state is reset by it and the
        // path is still needed for the consumer check below.
        std::string path = vxtest::url_path(d.consumerAddress);
        onvif_free_device(&d);
        EXPECT_EQ(sim_ops("Unsubscribe"), 1) << c.name;
        EXPECT_EQ(d.subscribed, 0) << c.name;
        EXPECT_EQ(d.pullPoint, 0) << c.name;
        // The record is a local of this loop. If the event code could still find it, a later timer
        // pass might use it after it is gone.
        EXPECT_EQ(onvif_event_dev_find(&d), nullptr) << c.name;
        expect_heads_null(d);
        if (c.push) {
            EXPECT_EQ(onvif_consumer_accepts(path.c_str()), 0) << c.name;
        }
        // With subscribed and pullPoint now 0, a repeated release has nothing to end, so the count
        // stays at 1.
        onvif_free_device(&d);
        EXPECT_EQ(sim_ops("Unsubscribe"), 1) << c.name;
    }
}

// Atomic because the event timer can raise the callback while the test thread is running.
struct DisconnectCount {
    std::atomic<int> calls{0};
};

// Reacts to a disconnect by subscribing again, the reaction that would do most harm during a
// release: the device would be registered anew while its record is being torn down.
void count_and_resubscribe(ONVIF_DEVICE* device, void* user)
{
    static_cast<DisconnectCount*>(user)->calls++;
    Subscribe(device, 5);
}

TEST_F(EventTest, ReleaseWhileARenewalIsInFlightWaitsAndUnsubscribesOnce)
{
    struct Case {
        const char* name;
        bool renewal_fails;
    } cases[] = {{"renewal succeeds", false}, {"renewal fails", true}};
    for (const Case& c : cases) {
        DisconnectCount disconnects;
        onvif_set_subscribe_disconnect_cb(count_and_resubscribe, &disconnects);
        ONVIF_DEVICE d{};
        init_device(&d);
        fill_lists(&d);
        // One hour between ticks keeps the timer from renewing before the subscription is set up
        // and the log is cleared.
        onvif_event_set_tick_ms(3600 * 1000);
        // The 700 ms delay holds the renewal open long enough for the release to start in the
        // middle of it. The second case sends {"events_renew_delay_ms": 700, "events_renew_fail":
        // true}.
        ASSERT_TRUE(sim_.control(std::string("{\"events_renew_delay_ms\": 700, \"events_renew_fail\": ") +
                                 (c.renewal_fails ? "true" : "false") + "}"));
        ASSERT_EQ(Subscribe(&d, 5), 1) << c.name;
        sim_.clear_log();

        // Short ticks plus a jump of the test clock make the renewal due at once, without really
        // waiting for the subscription to run down.
        onvif_event_set_tick_ms(20);
        g_event_test_now = g_event_test_now + 30;
        // Waits for the request only, not for its answer. RenewDone is still to come, which is the
        // state the release must meet.
        ASSERT_TRUE(vxtest::wait_for([&] { return sim_ops("Renew") == 1; })) << c.name;
        onvif_free_device(&d); // the renewal is still being answered
        // Slowed again before the checks, so that no further timer pass adds to the log and the
        // next case starts quietly.
        onvif_event_set_tick_ms(3600 * 1000);

        // The release waited for the renewal's answer, dropped its outcome and
        // sent one Unsubscribe: no disconnect, no new subscription.
        EXPECT_EQ(sim_op_sequence(), (std::vector<std::string>{"Renew", "RenewDone", "Unsubscribe"})) << c.name;
        EXPECT_EQ(disconnects.calls, 0) << c.name;
        EXPECT_EQ(d.subscribed, 0) << c.name;
        EXPECT_EQ(onvif_event_dev_find(&d), nullptr) << c.name;
        expect_heads_null(d);
        // The callback holds a pointer to disconnects, which ends with this loop pass, so it has
        // to be unregistered first.
        onvif_set_subscribe_disconnect_cb(nullptr, nullptr);
        ASSERT_TRUE(sim_.control("{\"events_renew_delay_ms\": 0, \"events_renew_fail\": false}"));
    }
}

TEST_F(EventTest, ShutdownThenReleasingEveryDeviceUnsubscribesEach)
{
    ONVIF_DEVICE devices[3]{};
    for (int i = 0; i < 3; i++) {
        init_device(&devices[i]);
        ASSERT_EQ(Subscribe(&devices[i], i), 1);
    }
    // The application's order: event support stops, then the device store is cleared.
    onvif_event_deinit();
    for (ONVIF_DEVICE& d : devices)
        onvif_free_device(&d);
    // Counted over both steps, so it does not matter whether the shutdown or the release sends a
    // request, only that the total is one for each device.
    EXPECT_EQ(sim_ops("Unsubscribe"), 3);
    for (ONVIF_DEVICE& d : devices)
        EXPECT_EQ(d.subscribed, 0);
}

} // namespace
