// Decoding camera event messages: topics, kinds, states, CPU values, times,
// channel hints and the bounded session history.
#include "app/live_camera_events.h"
#include "app/live_motion_arming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace LiveCameraEvents;

namespace {

using Items = std::vector<std::pair<const char*, const char*>>;

// A message built field by field; frees its lists.
struct TestMessage {
    onvif_NotificationMessage message {};

    TestMessage(const char* topic, const Items& data = {}, const Items& source = {}, const Items& key = {})
    {
        std::strncpy(message.Topic, topic, sizeof(message.Topic) - 1);
        fill(&message.Message.Data.SimpleItem, data);
        fill(&message.Message.Source.SimpleItem, source);
        fill(&message.Message.Key.SimpleItem, key);
    }
    ~TestMessage()
    {
        onvif_free_SimpleItems(&message.Message.Data.SimpleItem);
        onvif_free_SimpleItems(&message.Message.Source.SimpleItem);
        onvif_free_SimpleItems(&message.Message.Key.SimpleItem);
    }
    TestMessage& operation(onvif_PropertyOperation op)
    {
        message.Message.PropertyOperationFlag = 1;
        message.Message.PropertyOperation = op;
        return *this;
    }
    static void fill(_SimpleItemList** head, const Items& items)
    {
        for (const auto& [name, value] : items) {
            _SimpleItemList* node = onvif_add_SimpleItem(head);
            std::strncpy(node->SimpleItem.Name, name, sizeof(node->SimpleItem.Name) - 1);
            std::strncpy(node->SimpleItem.Value, value, sizeof(node->SimpleItem.Value) - 1);
        }
    }
};

const QDateTime kReceived = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

} // namespace

TEST(LiveCameraEvents, DecodeTable)
{
    struct Row {
        const char* topic;
        Items data;
        Kind kind;
        int state;
        const char* value;
        const char* safe;
    };
    const Row rows[] = {
        {"tns1:VideoSource/MotionAlarm", {{"State", "true"}}, Motion, 1, "", "VideoSource/MotionAlarm"},
        {"tns1:Device/Trigger/DigitalInput", {{"LogicalState", "false"}}, AlarmInput, 2, "", "Device/Trigger/DigitalInput"},
        {"tns1:RuleEngine/LineDetector/Crossed", {}, Analytics, 0, "", "RuleEngine/LineDetector/Crossed"},
        {"tns1:Monitoring/ProcessorUsage", {{"Value", "3"}}, Other, 0, "", "Monitoring/ProcessorUsage"},
        {"tns1:Device/HardwareFailure/CPU", {{"Value", "87.5"}}, Cpu, 0, "87.5", "Device/HardwareFailure/CPU"},
        {"tns1:Device/HardwareFailure/CPU", {{"CPUUsagePercent", "87.5%"}}, Cpu, 0, "87.5%", "Device/HardwareFailure/CPU"},
        {"tns1:Device/HardwareFailure/CPU", {{"CPUUsagePercent", "140"}}, Cpu, 0, "", "Device/HardwareFailure/CPU"},
        {"tns1:Device/HardwareFailure/CPU", {{"Load", "-1"}}, Cpu, 0, "", "Device/HardwareFailure/CPU"},
        {"tns1:Device/HardwareFailure/CPU", {{"Load", "nan"}}, Cpu, 0, "", "Device/HardwareFailure/CPU"},
        {"tns1:RuleEngine/CellMotionDetector/Motion", {{"IsMotion", "1"}}, Motion, 1, "",
            "RuleEngine/CellMotionDetector/Motion"},
        {"tns1:RULEENGINE/CELLMOTIONDETECTOR/MOTION", {{"ismotion", "OFF"}}, Motion, 2, "",
            "RULEENGINE/CELLMOTIONDETECTOR/MOTION"},
        {"tns1:Device/Trigger/Relay", {{"RelayState", "active"}}, AlarmOutput, 1, "", "Device/Trigger/Relay"},
        {"tns1:Device/GeneralAlarm", {{"Alarm_State", "Cleared"}}, Alarm, 2, "", "Device/GeneralAlarm"},
        {"tns1:Device/GeneralAlarm", {{"State", "maybe"}}, Alarm, 0, "", "Device/GeneralAlarm"},
        {"tns1:Motion", {{"State", ""}, {"State", "1"}}, Motion, 1, "", "Motion"},
        {"tns1:Bad//Topic", {{"State", "1"}}, Other, 0, "", ""},
        {"/tns1:Motion", {{"State", "1"}}, Other, 0, "", ""},
        {"tns1:Motion Detect", {{"State", "1"}}, Other, 0, "", ""},
        {"", {{"State", "1"}}, Other, 0, "", ""},
    };
    for (const Row& row : rows) {
        TestMessage m(row.topic, row.data);
        const Event event = decode(m.message, kReceived);
        SCOPED_TRACE(row.topic);
        EXPECT_EQ(event.kind, row.kind);
        EXPECT_EQ(event.state, row.state);
        EXPECT_EQ(event.value, QString::fromUtf8(row.value));
        EXPECT_EQ(event.topic, QString::fromUtf8(row.safe));
    }
}

TEST(LiveCameraEvents, TopicOf256CharactersIsRefused)
{
    const QString ok = QString(255, QLatin1Char('a'));
    EXPECT_EQ(safeTopic(ok), ok);
    EXPECT_TRUE(safeTopic(ok + QLatin1Char('a')).isEmpty());
}

TEST(LiveCameraEvents, OnlyThirtyTwoItemsAreRead)
{
    Items data;
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back("Item" + std::to_string(i));
    for (int i = 0; i < 40; i++)
        data.push_back({i == 34 ? "State" : names[size_t(i)].c_str(), "1"});
    TestMessage m("tns1:Motion", data);
    EXPECT_EQ(decode(m.message, kReceived).state, 0);
    data[20].first = "State";
    TestMessage within("tns1:Motion", data);
    EXPECT_EQ(decode(within.message, kReceived).state, 1);
}

TEST(LiveCameraEvents, OperationsAndTimes)
{
    TestMessage deleted("tns1:Motion", {{"State", "1"}});
    deleted.operation(PropertyOperation_Deleted);
    EXPECT_EQ(decode(deleted.message, kReceived).state, 3);

    TestMessage initial("tns1:Motion", {{"State", "1"}});
    initial.operation(PropertyOperation_Initialized);
    const Event first = decode(initial.message, kReceived);
    EXPECT_EQ(first.state, 1);
    EXPECT_TRUE(first.initial);

    struct TimeRow {
        time_t utc;
        bool receipt;
    };
    for (const TimeRow row : {TimeRow {0, true}, TimeRow {253402300800, true}, TimeRow {253402300799, false},
             TimeRow {1, false}}) {
        TestMessage m("tns1:Motion");
        m.message.Message.UtcTime = row.utc;
        const Event event = decode(m.message, kReceived);
        EXPECT_EQ(event.receiptTime, row.receipt) << row.utc;
        EXPECT_EQ(event.time, row.receipt ? kReceived : QDateTime::fromSecsSinceEpoch(row.utc, Qt::UTC));
        EXPECT_EQ(event.time.timeSpec(), Qt::UTC);
    }
}

TEST(LiveCameraEvents, HistoryKeepsTheNewest500)
{
    History history;
    for (int i = 0; i < 501; i++) {
        Event event;
        event.value = QString::number(i);
        history.append(event);
    }
    ASSERT_EQ(history.events.size(), 500);
    EXPECT_EQ(history.events.first().value, QStringLiteral("1"));
    EXPECT_EQ(history.events.last().value, QStringLiteral("500"));
}

namespace {

// A made-up camera: profiles with their video source configurations, and the
// configuration list.
struct TestDevice {
    ONVIF_DEVICE device {};

    void profile(const char* token, const char* config, const char* source)
    {
        auto* p = static_cast<ONVIF_PROFILE*>(calloc(1, sizeof(ONVIF_PROFILE)));
        std::strncpy(p->token, token, sizeof(p->token) - 1);
        p->VideoSourceConfiguration = onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration);
        std::strncpy(p->VideoSourceConfiguration->VideoSourceConfiguration.token, config, 99);
        std::strncpy(p->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken, source, 99);
        ONVIF_PROFILE** tail = &device.profiles;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = p;
    }
    void configuration(const char* config, const char* source)
    {
        _VideoSourceConfigurationList* node = onvif_add_VideoSourceConfiguration(&device.VideoSourceConfigurations);
        std::strncpy(node->VideoSourceConfiguration.token, config, 99);
        std::strncpy(node->VideoSourceConfiguration.SourceToken, source, 99);
    }
    ~TestDevice()
    {
        while (ONVIF_PROFILE* p = device.profiles) {
            device.profiles = p->next;
            onvif_free_VideoSourceConfigurations(&p->VideoSourceConfiguration);
            free(p);
        }
        onvif_free_VideoSourceConfigurations(&device.VideoSourceConfigurations);
    }
};

} // namespace

TEST(LiveCameraEvents, ChannelTokenTable)
{
    TestDevice camera;
    camera.profile("Profile_1", "VSC_1", "VideoSource_1");
    camera.profile("Profile_2", "VSC_2", "VideoSource_2");
    camera.profile("Profile_3", "VSC_shared", "VideoSource_1");
    camera.configuration("VSC_1", "VideoSource_1");
    camera.configuration("VSC_2", "VideoSource_2");
    camera.configuration("VSC_shared", "VideoSource_1");
    camera.configuration("VSC_shared", "VideoSource_2");
    const QList<QString> sources = {"VideoSource_1", "VideoSource_2"};

    struct Row {
        const char* name;
        Items source;
        Items key;
        const char* expected;
        bool hinted;
    };
    const Row rows[] = {
        {"source token", {{"VideoSourceToken", "VideoSource_2"}}, {}, "VideoSource_2", true},
        {"unknown source token", {{"VideoSourceToken", "VideoSource_9"}}, {}, "", true},
        {"source token wins over profile", {{"SourceToken", "VideoSource_1"}, {"ProfileToken", "Profile_2"}}, {},
            "VideoSource_1", true},
        {"source token is case-sensitive", {{"SourceToken", "videosource_2"}}, {}, "", true},
        {"profile token", {{"ProfileToken", "Profile_2"}}, {}, "VideoSource_2", true},
        {"profile token in Key list", {}, {{"MediaProfileToken", "Profile_1"}}, "VideoSource_1", true},
        {"configuration token", {{"VideoSourceConfigurationToken", "VSC_2"}}, {}, "VideoSource_2", true},
        {"configuration shared by two sources", {{"VideoSourceConfigToken", "VSC_shared"}}, {}, "", true},
        {"profile and configuration", {{"ProfileToken", "Profile_3"}, {"VideoSourceConfigurationToken", "VSC_shared"}},
            {}, "VideoSource_1", true},
        {"profile and wrong configuration", {{"ProfileToken", "Profile_3"}, {"VideoSourceConfigurationToken", "VSC_2"}},
            {}, "", true},
        {"no hint", {{"Rule", "MyRule"}}, {}, "", false},
        {"empty hint value", {{"VideoSourceToken", ""}}, {}, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestMessage m("tns1:RuleEngine/CellMotionDetector/Motion", {}, row.source, row.key);
        EXPECT_EQ(channelToken(camera.device, m.message.Message, sources), QString::fromUtf8(row.expected));
        EXPECT_EQ(hasChannelHint(m.message.Message), row.hinted);
    }
}

// Item names are matched by their normalised form: ASCII names in place, any
// other byte by the full Unicode normalisation.
TEST(LiveCameraEvents, ItemNamesMatchByTheirNormalisedForm)
{
    struct Row {
        const char* name;
        const char* keyword;
        bool found;
    };
    const Row rows[] = {
        {"IsMotion", "ismotion", true},
        {" Is_Motion: ", "ismotion", true},
        {"IS-MOTION", "ismotion", true},
        {"IsMotion2", "ismotion", false},
        {"IsMotio", "ismotion", false},
        {"", "ismotion", false},
        {"__", "ismotion", false},
        {"Is\xC2\xA0Motion", "ismotion", true}, // a no-break space is no letter
        {"Is\xC3\x84Motion", "ismotion", false},
        {"Zustand\xC3\x84", "zustand", false},
        {"\xFF\xFEIsMotion", "ismotion", true}, // bytes that are no UTF-8 fold to nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestMessage m("tns1:Motion", {{row.name, "1"}});
        const Item item = findItem(m.message.Message.Data.SimpleItem, {row.keyword});
        EXPECT_EQ(!item.value.isEmpty(), row.found);
        EXPECT_EQ(item.value.isEmpty(), normalisedName(text(m.message.Message.Data.SimpleItem->SimpleItem.Name)) !=
                QLatin1String(row.keyword))
            << "the same answer as comparing the normalised name";
    }
    // A name filling its whole field, without a NUL.
    TestMessage full("tns1:Motion", {{"State", "1"}});
    std::memset(full.message.Message.Data.SimpleItem->SimpleItem.Name, 'a',
        sizeof(full.message.Message.Data.SimpleItem->SimpleItem.Name));
    const std::string hundred(sizeof(full.message.Message.Data.SimpleItem->SimpleItem.Name), 'a');
    EXPECT_EQ(findItem(full.message.Message.Data.SimpleItem, {hundred.c_str()}).value, QStringLiteral("1"));
    EXPECT_TRUE(findItem(full.message.Message.Data.SimpleItem, {"state"}).value.isEmpty());
}

// The topics a camera repeats are worked out once; each decode still gives the
// topic's own result, also when more topics come than are remembered.
TEST(LiveCameraEvents, RepeatedAndManyTopicsDecodeAlike)
{
    std::vector<std::string> topics;
    for (int i = 0; i < 40; i++)
        topics.push_back("tns1:Cam" + std::to_string(i) + (i % 2 == 0 ? "/Motion" : "/DigitalInput"));
    topics.push_back("tns1:Bad//Topic");
    for (int pass = 0; pass < 3; pass++) {
        for (size_t i = 0; i < topics.size(); i++) {
            SCOPED_TRACE(topics[i]);
            TestMessage m(topics[i].c_str(), {{"State", "1"}});
            const Event event = decode(m.message, kReceived);
            if (i + 1 == topics.size()) {
                EXPECT_TRUE(event.topic.isEmpty());
                EXPECT_EQ(event.kind, Other);
                continue;
            }
            EXPECT_EQ(event.topic, QString::fromStdString(topics[i].substr(5)));
            EXPECT_EQ(event.kind, i % 2 == 0 ? Motion : AlarmInput);
        }
    }
    // The same field changed in place decodes as its new text.
    TestMessage m("tns1:Device/Trigger/Relay", {{"State", "1"}});
    EXPECT_EQ(decode(m.message, kReceived).kind, AlarmOutput);
    std::strncpy(m.message.Topic, "tns1:Device/Trigger/DigitalInput", sizeof(m.message.Topic) - 1);
    EXPECT_EQ(decode(m.message, kReceived).kind, AlarmInput);
    EXPECT_EQ(decode(m.message, kReceived).topic, QStringLiteral("Device/Trigger/DigitalInput"));
}

TEST(LiveCameraEvents, NormalisedNamesAndStates)
{
    EXPECT_EQ(normalisedName(QStringLiteral("Video_Source-Token:1.")), QStringLiteral("videosourcetoken1"));
    EXPECT_EQ(normalisedName(QStringLiteral("Zustand\u00C4")), QStringLiteral("zustand\u00E4"));
    for (const char* v : {"1", "on", "TRUE", "High", "active"})
        EXPECT_EQ(reportedState(QString::fromLatin1(v)), 1) << v;
    for (const char* v : {"0", "off", "LOW", "false", "Cleared", "inactive"})
        EXPECT_EQ(reportedState(QString::fromLatin1(v)), 2) << v;
    for (const char* v : {"", "2", "yes", "activ"})
        EXPECT_EQ(reportedState(QString::fromLatin1(v)), 0) << v;
}

// Motion notifications of an armed channel: once per episode, never for an
// initial value, and the channel's fallback key when the event names none.
TEST(LiveCameraEvents, MotionAlertsNotifyOncePerEpisode)
{
    MotionAlerts alerts;
    auto motion = [](const char* channel, int state, bool initial = false) {
        Event e;
        e.kind = Motion;
        e.channelKey = QString::fromLatin1(channel);
        e.state = state;
        e.initial = initial;
        return e;
    };
    EXPECT_FALSE(alerts.shouldNotify(motion("a", 1), QString())) << "nothing armed";
    alerts.setArmed(QStringLiteral("a"), true);
    alerts.setArmed(QString(), true);
    struct Step {
        Event event;
        const char* fallback;
        bool notifies;
    };
    const Step steps[] = {
        {motion("a", 1, true), "", false},
        {motion("a", 1), "", true},
        {motion("a", 1), "", false},
        {motion("a", 2), "", false},
        {motion("a", 1), "", true},
        {motion("", 2), "a", false},
        {motion("", 1), "a", true},
        {motion("b", 1), "a", false},
    };
    for (size_t i = 0; i < std::size(steps); i++)
        EXPECT_EQ(alerts.shouldNotify(steps[i].event, QString::fromLatin1(steps[i].fallback)), steps[i].notifies)
            << "step " << i;
    Event other = motion("a", 1);
    other.kind = Alarm;
    EXPECT_FALSE(alerts.shouldNotify(other, QString()));
    alerts.setArmed(QStringLiteral("a"), false);
    EXPECT_FALSE(alerts.shouldNotify(motion("a", 2), QString()));
    EXPECT_FALSE(alerts.shouldNotify(motion("a", 1), QString()));
}
