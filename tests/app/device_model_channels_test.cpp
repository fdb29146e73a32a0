// Channel rows of the device model: following the sources, identity and look-up,
// aliases and locations with their persistence, names and search text.
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Every test in this fixture runs with compact rows, so the expected row texts are the one-line
// form, such as "Channel 2 · Dock". The tests change a device's sources first and then call
// syncVideoChannels, which is what brings the channel rows in line.
class ChannelsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        model->useCompactRows();
    }
    // Collects the source tokens in row order, so a comparison checks the order of the channel
    // rows as well as their number. A device without channel rows gives an empty list.
    QStringList channelTokens(int row)
    {
        QStringList out;
        const QModelIndex device = model->index(row, 0);
        for (int i = 0; i < model->rowCount(device); i++)
            out << model->videoSourceToken(model->index(i, 0, device));
        return out;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole
    // test.
    QtWarningsFail warnings;
};

// An empty source stands for the device itself, which is how the location tests address the device
// row.
LiveWorkspace::Channel channelOf(const ONVIF_DEVICE_EX* d, const QString& source)
{
    return LiveWorkspace::channelFor(d, source);
}

} // namespace

TEST_F(ChannelsTest, RowsFollowTheSourcesAsDevicesComeAndGo)
{
    // Held in a local so that it is still there for the row changes made further down.
    auto tester = testModel(model);
    ONVIF_DEVICE_EX* nvr = add(makeDevice("10.0.0.5", 80, "urn:uuid:nvr", 1));
    add(makeDevice("10.0.0.6", 80, "urn:uuid:cam", 1));
    giveSources(nvr, 2, {"Gate", "Yard"});
    model->syncVideoChannels(nvr);
    EXPECT_EQ(channelTokens(0), QStringList({"S1", "S2"}));
    // A persistent index follows its row through insertions and removals. If the sync reset the
    // model or rebuilt the rows, this index would turn invalid and row() would give -1 below.
    const QPersistentModelIndex first(model->index(0, 0, model->index(0, 0)));

    giveSources(nvr, 3, {"Gate", "Yard", "Dock"});
    model->syncVideoChannels(nvr);
    EXPECT_EQ(channelTokens(0), QStringList({"S1", "S2", "S3"}));
    EXPECT_EQ(first.row(), 0); // kept rows stay where they were
    EXPECT_EQ(model->deviceRowName(model->index(2, 0, model->index(0, 0))), "Dock");

    // While the device's information is read, nothing changes.
    nvr->info_thread = pthread_self();
    // The device now has one source while the model still shows three rows. The sync must leave
    // them alone until info_thread is cleared, because the source list may be half read.
    giveSources(nvr, 1, {"Gate"});
    model->syncVideoChannels(nvr);
    EXPECT_EQ(channelTokens(0).size(), 3);
    nvr->info_thread = 0;
    model->syncVideoChannels(nvr);
    // A single source gets no channel row of its own: the three rows go, and the source's name
    // moves to the device row.
    EXPECT_TRUE(channelTokens(0).isEmpty());
    EXPECT_EQ(model->getItem(model->index(0, 0))->sourceName, "Gate");

    // A device without a row, a null device: nothing.
    ONVIF_DEVICE_EX stray = makeDevice("10.0.0.9", 80, "urn:uuid:stray", 1);
    // This device is a local that was not added, so the model has no row to match it with.
    model->syncVideoChannels(&stray);
    model->syncVideoChannels(nullptr);

    // Two sources bring the channel rows back, so the removal below takes away a device row that
    // has children.
    giveSources(nvr, 2);
    model->syncVideoChannels(nvr);
    // The row goes before the store drops the device, so that no row is left pointing to a device
    // that is gone.
    ASSERT_TRUE(model->removeRows(0, 1));
    store->removeDevice(nvr);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(model->removeRows(5, 1));
}

TEST_F(ChannelsTest, IndexForChannel)
{
    // Two devices share one id, so the id alone cannot pick a row and the host and port have to
    // decide.
    ONVIF_DEVICE_EX* a = add(makeDevice("10.0.0.5", 80, "urn:uuid:same", 1));
    ONVIF_DEVICE_EX* b = add(makeDevice("10.0.0.6", 80, "urn:uuid:same", 1));
    // This one has an empty id and a host in mixed case, so it can be found by its address alone.
    // It takes row 2.
    ONVIF_DEVICE_EX* single = add(makeDevice("Cam-Host", 8000, "", 1));
    giveSources(a, 2);
    model->syncVideoChannels(a);
    giveSources(single, 1);
    model->syncVideoChannels(single);
    (void)b;

    LiveWorkspace::Channel byId;
    byId.id = "urn:uuid:same";
    byId.host = "10.0.0.5";
    byId.port = 80;
    // With no source in the channel, the match is the device row itself. With "S2" it is the
    // second child of that row.
    EXPECT_EQ(model->indexForChannel(byId, true), model->index(0, 0));
    byId.source = "S2";
    EXPECT_EQ(model->indexForChannel(byId, true), model->index(1, 0, model->index(0, 0)));
    byId.source = "s2"; // source tokens compare exactly
    EXPECT_FALSE(model->indexForChannel(byId, true).isValid());
    byId.source.clear();
    // The id still matches two rows, but the address matches neither. The look-up then gives
    // nothing instead of settling for the first row with that id.
    byId.host = "10.0.0.99"; // neither row has that address
    EXPECT_FALSE(model->indexForChannel(byId, true).isValid());

    LiveWorkspace::Channel byAddress;
    byAddress.host = "cam-host"; // hosts compare without case
    byAddress.port = 8000;
    EXPECT_EQ(model->indexForChannel(byAddress, false), model->index(2, 0));
    byAddress.source = "S1";
    // A device with one source has no channel rows, so its "S1" leads to the device row. "S9" is
    // not among its sources and finds nothing.
    EXPECT_EQ(model->indexForChannel(byAddress, false), model->index(2, 0));
    byAddress.source = "S9";
    EXPECT_FALSE(model->indexForChannel(byAddress, false).isValid());
    // While the information is being read, the same "S1" that was found a moment ago is not
    // resolved.
    single->info_thread = pthread_self();
    byAddress.source = "S1";
    EXPECT_FALSE(model->indexForChannel(byAddress, false).isValid());
    single->info_thread = 0;
    EXPECT_FALSE(model->indexForChannel(LiveWorkspace::Channel(), true).isValid());
    EXPECT_EQ(model->getItem(model->index(2, 0))->sourceName, "");
}

// A channel's name is its alias if it has one, else the name of its source, else "Channel" with
// its number.
TEST_F(ChannelsTest, AliasesNamesAndTheirPersistence)
{
    ONVIF_DEVICE_EX* nvr = add(makeDevice("10.0.0.5", 80, "urn:uuid:nvr", 1));
    giveSources(nvr, 2, {"", "Yard"});
    model->syncVideoChannels(nvr);
    const QModelIndex device = model->index(0, 0);
    const QModelIndex ch1 = model->index(0, 0, device);
    // The first source was given an empty name, so the number is used: row 0 counts as channel 1.
    EXPECT_EQ(model->deviceRowName(ch1), "Channel 1");
    EXPECT_EQ(model->channelName(channelOf(nvr, "S2")), "Yard");

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // Spaces at both ends are dropped and inner runs become one space, before the alias is stored
    // and shown.
    EXPECT_TRUE(model->setChannelAlias(channelOf(nvr, "S1"), "  North   gate  "));
    EXPECT_EQ(model->channelAlias(channelOf(nvr, "S1")), "North gate");
    EXPECT_EQ(model->deviceRowName(ch1), "North gate");
    // One alias change gives one notice, for the channel's own row and not for the device row.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), ch1);
    // The alias is already in the stored map when the call returns, under the channel's key.
    EXPECT_EQ(LiveWorkspace::read("names").value(channelOf(nvr, "S1").key()).toString(), "North gate");

    // An alias is cut to 80 characters, so 100 go in and 80 come back.
    EXPECT_TRUE(model->setChannelAlias(channelOf(nvr, "S2"), QString(100, QChar('y'))));
    EXPECT_EQ(model->channelAlias(channelOf(nvr, "S2")), QString(80, QChar('y')));
    // An empty alias removes the entry instead of storing an empty string, and the name falls back
    // to the source's. This counts as success.
    EXPECT_TRUE(model->setChannelAlias(channelOf(nvr, "S2"), ""));
    EXPECT_EQ(model->channelName(channelOf(nvr, "S2")), "Yard");
    EXPECT_FALSE(LiveWorkspace::read("names").contains(channelOf(nvr, "S2").key()));
    EXPECT_FALSE(model->setChannelAlias(LiveWorkspace::Channel(), "x"));
    EXPECT_EQ(model->channelName(LiveWorkspace::Channel()), "");
    // An alias cut at 80 never keeps half a surrogate pair.
    const QString camera = QString::fromUtf8("\xF0\x9F\x93\xB7");
    // The four UTF-8 bytes are one character that QString holds as two units, so the text is 79 +
    // 2 = 81 units long. A plain cut at 80 would split the pair, so the whole character goes and
    // 79 remain.
    EXPECT_TRUE(model->setChannelAlias(channelOf(nvr, "S2"), QString(79, QChar('a')) + camera));
    EXPECT_EQ(model->channelAlias(channelOf(nvr, "S2")), QString(79, QChar('a')));

    // The maps are read back by a new model.
    DeviceModel other;
    // This model has no rows, so the alias can have come from the stored map alone.
    EXPECT_EQ(other.channelAlias(channelOf(nvr, "S1")), "North gate");
}

TEST_F(ChannelsTest, AWriteTheStoreRefusesChangesNothing)
{
    ONVIF_DEVICE_EX* nvr = add(makeDevice("10.0.0.5", 80, "urn:uuid:nvr", 1));
    giveSources(nvr, 2);
    model->syncVideoChannels(nvr);
    // These two writes succeed before the settings are moved, which gives the refused writes old
    // values to leave in place.
    ASSERT_TRUE(model->setChannelAlias(channelOf(nvr, "S1"), "Kept"));
    ASSERT_TRUE(model->setChannelLocation(channelOf(nvr, "S1"), "Kept place"));

    // Settings below a regular file cannot be written, even by root.
    QFile blocker(env.root() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both formats are moved, so the refusal does not depend on which one is in use.
    // QSettings::setPath has no effect on QSettings objects that already exist.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, env.root() + "/blocker/config");

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(model, &DeviceModel::channelLocationsChanged);
    // The setter reports the failed write, and the model's own maps must keep the old values, or
    // the rows would show something that is gone after a restart.
    EXPECT_FALSE(model->setChannelAlias(channelOf(nvr, "S1"), "Lost"));
    EXPECT_FALSE(model->setChannelLocation(channelOf(nvr, "S1"), "Lost place"));
    EXPECT_EQ(model->channelAlias(channelOf(nvr, "S1")), "Kept");
    EXPECT_EQ(model->channelLocation(channelOf(nvr, "S1"), false), "Kept place");
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(moved.size(), 0);
}

TEST_F(ChannelsTest, LocationsFallBackToTheDevice)
{
    ONVIF_DEVICE_EX* nvr = add(makeDevice("10.0.0.5", 80, "urn:uuid:nvr", 1));
    giveSources(nvr, 2);
    model->syncVideoChannels(nvr);
    const QModelIndex device = model->index(0, 0);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(model, &DeviceModel::channelLocationsChanged);
    EXPECT_TRUE(model->setChannelLocation(channelOf(nvr, ""), "  Site /  Hall 2 "));
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(model->channelLocation(channelOf(nvr, ""), false), "Site / Hall 2");
    // With true, a channel without a location of its own takes the device's. With false, its own
    // is asked for, and that is empty.
    EXPECT_EQ(model->channelLocation(channelOf(nvr, "S1"), true), "Site / Hall 2");
    EXPECT_EQ(model->channelLocation(channelOf(nvr, "S1"), false), "");
    // The device row and its channel rows (which show the device's location) are told.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), device);
    EXPECT_EQ(changed[1][0].toModelIndex(), model->index(0, 0, device));
    EXPECT_EQ(changed[1][1].toModelIndex(), model->index(1, 0, device));
    EXPECT_EQ(model->data(model->index(1, 0, device)).toString(), QString::fromUtf8("Channel 2 \u00b7 Site / Hall 2"));

    // A channel's own location takes the place of the device's in its row text.
    EXPECT_TRUE(model->setChannelLocation(channelOf(nvr, "S2"), "Dock"));
    EXPECT_EQ(model->data(model->index(1, 0, device)).toString(), QString::fromUtf8("Channel 2 \u00b7 Dock"));
    // Blanks alone come down to an empty text, which removes the entry, so the channel falls back
    // to the device's location again.
    EXPECT_TRUE(model->setChannelLocation(channelOf(nvr, "S2"), "   "));
    EXPECT_FALSE(LiveWorkspace::read("locations").contains(channelOf(nvr, "S2").key()));
}

TEST_F(ChannelsTest, SearchTextAndIpv6)
{
    ONVIF_DEVICE_EX* d = add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 1));
    set_text(d->onvif_device.DeviceInformation.Manufacturer, "Kappa");
    set_text(d->onvif_device.DeviceInformation.Model, "K9");
    ASSERT_TRUE(model->setChannelLocation(channelOf(d, ""), "Warehouse"));
    EXPECT_FALSE(model->hasIpv6LanAddress(d));
    onvif_XAddr v6 {};
    set_text(v6.host, "2001:db8::5");
    v6.port = 80;
    ASSERT_TRUE(store->rememberLanAddress(d, v6));
    EXPECT_TRUE(model->hasIpv6LanAddress(d));
    const QString text = model->searchableText(model->index(0, 0), true);
    for (const char* part : {"Kappa K9", "10.0.0.5:80", "IP Camera", "Connection: LAN", "Reachable", "Warehouse",
             "[2001:db8::5]:80"})
        EXPECT_TRUE(text.contains(part)) << part << " in " << text.toStdString();
    // The second argument decides whether the location is part of the text.
    EXPECT_FALSE(model->searchableText(model->index(0, 0), false).contains("Warehouse"));
    EXPECT_EQ(model->searchableText(QModelIndex(), true), "");

    // A model outside the store judges by the device's own address.
    DeviceModel loose;
    ONVIF_DEVICE_EX literal = makeDevice("fe80::1", 80, "", 1);
    EXPECT_TRUE(loose.hasIpv6LanAddress(&literal));
    ONVIF_DEVICE_EX remote = makeRemote("r1");
    EXPECT_FALSE(loose.hasIpv6LanAddress(&remote));
    EXPECT_FALSE(loose.hasIpv6LanAddress(nullptr));
}

TEST_F(ChannelsTest, RemoteDevicesHaveNoChannelsYet)
{
    ONVIF_DEVICE_EX* remote = add(makeRemote("abc"));
    // The device does have two sources, so the missing rows below come from its being remote.
    giveSources(remote, 2);
    model->syncVideoChannels(remote);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);
    // A remote device's display channel carries the p2p address both as its id and as its host.
    const LiveWorkspace::Channel display = DeviceModel::displayChannelFor(remote, "S1");
    EXPECT_EQ(display.id, "p2p://abc");
    EXPECT_EQ(display.host, "p2p://abc");
    EXPECT_EQ(display.port, 80);
    EXPECT_FALSE(DeviceModel::displayChannelFor(remote, "").isValid());
    // No agent advertises the channel: no row shows it.
    EXPECT_FALSE(model->indexForDisplayChannel(display).isValid());
    EXPECT_EQ(model->channelName(display), "");
    ONVIF_DEVICE_EX lan = makeDevice("10.0.0.5", 80, "urn:uuid:x", 1);
    // For a LAN device the display channel and the ordinary channel have the same key, so aliases
    // and locations are found under either.
    EXPECT_EQ(DeviceModel::displayChannelFor(&lan, "S1").key(), LiveWorkspace::channelFor(&lan, "S1").key());
}
