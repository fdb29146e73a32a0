// Device model rows: roles, columns, sizes and colours in both row modes, the LAN
// check mark, change notices, and the row texts, tooltips and thumbnails.
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"

#include <QBrush>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Rows start in the multi-line mode. A test that needs compact rows calls useCompactRows itself,
// so the order of its checks matters: what stands before that call is about multi-line rows.
class DeviceModelTest : public StoreTest {
protected:
    // Asks for the text directly, not through data() and a role. An invalid value also comes out
    // as an empty string, so tests that care about the difference must look at the QVariant.
    QString text(int row, int column, bool full = false)
    {
        return model->getDisplayData(model->index(row, column), full).toString();
    }

    QtWarningsFail warnings;
};

// Writes into the device behind the model's back. No notice goes out, but the texts are built from
// the device when asked for, so the next read shows the change.
void setInfo(ONVIF_DEVICE_EX* d, const char* manufacturer, const char* model)
{
    set_text(d->onvif_device.DeviceInformation.Manufacturer, manufacturer);
    set_text(d->onvif_device.DeviceInformation.Model, model);
}

// Encodes a plain picture in memory, so the thumbnail tests can choose the exact size without
// needing image files.
QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Replaces the snapshot as a new picture from the device would: the bytes, their length, and the
// flag that makes the model rebuild its thumbnail.
void giveSnapshot(ONVIF_DEVICE_EX* d, const QByteArray& bytes)
{
    free(d->snapshot_data);
    // The block comes from malloc because it is released with free, here on the next call.
    d->snapshot_data = static_cast<char*>(malloc(size_t(bytes.size())));
    memcpy(d->snapshot_data, bytes.constData(), size_t(bytes.size()));
    d->snapshot_len = int32_t(bytes.size());
    // Without this flag the model would go on returning the thumbnail it already has.
    d->snapshot_changed = 1;
}

} // namespace

TEST_F(DeviceModelTest, RolesColumnsAndSizesInBothRowModes)
{
    auto tester = testModel(model);
    ONVIF_DEVICE_EX* d = add(makeDevice("10.0.0.5", 8080, "urn:uuid:cam-1", 1));
    d->onvif_device.binfo.deviceType = 1;
    set_text(d->onvif_device.username, "admin");
    set_text(d->onvif_device.password, "secret");
    giveSources(d, 2);
    model->syncVideoChannels(d);
    ASSERT_EQ(model->rowCount(model->index(0, 0)), 2);

    // Multi-line rows come first, because the switch to compact rows is made inside the loop and
    // is not undone.
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact rows" : "multi-line rows");
        if (compact)
            model->useCompactRows();
        const QModelIndex device = model->index(0, 0);
        const QModelIndex channel = model->index(0, 0, device);
        EXPECT_EQ(model->data(device, Qt::SizeHintRole).toSize(), compact ? QSize(140, 26) : QSize(300, 66));
        EXPECT_EQ(model->data(channel, Qt::SizeHintRole).toSize(), compact ? QSize(120, 26) : QSize(120, 28));
        // Column 0 alone gives a size hint, so it sets the height for the whole row.
        EXPECT_FALSE(model->data(device.siblingAtColumn(1), Qt::SizeHintRole).isValid());
        // Edit values are the raw columns; the password is given to no view.
        struct Raw {
            int column;
            QVariant value;
        } raws[] = {{1, "10.0.0.5"}, {2, 8080}, {3, 1}, {4, "10.0.0.5"}, {6, "admin"}, {7, QVariant()}, {8, 0},
            {9, 1u}, {10, 0}, {0, QVariant()}};
        for (const Raw& raw : raws)
            EXPECT_EQ(model->data(device.siblingAtColumn(raw.column), Qt::EditRole), raw.value) << raw.column;
        // Display values are worded for the user: the port becomes the text "8080" and type 1
        // becomes "NVT". The user name can be edited but is not shown, and the password is given
        // in neither role. Columns 5 and 9 are left to other tests.
        struct Shown {
            int column;
            QVariant value;
        } shown[] = {{1, "10.0.0.5"}, {2, "8080"}, {3, "NVT"}, {4, "10.0.0.5"}, {6, QVariant()}, {7, QVariant()},
            {8, QVariant()}, {10, QVariant()}};
        for (const Shown& s : shown)
            EXPECT_EQ(model->data(device.siblingAtColumn(s.column), Qt::DisplayRole), s.value) << s.column;
        // Channel rows have values in column 0 only.
        for (int column = 1; column < 11; column++)
            for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::SizeHintRole})
                EXPECT_FALSE(model->data(channel.siblingAtColumn(column), role).isValid()) << column << " " << role;
        // The modes differ in the type of the decoration: compact rows give a QIcon for devices
        // and channels, multi-line rows a QImage for the device and nothing for its channels.
        if (compact) {
            EXPECT_FALSE(model->data(device, Qt::DecorationRole).value<QIcon>().isNull());
            EXPECT_FALSE(model->data(channel, Qt::DecorationRole).value<QIcon>().isNull());
        } else {
            const QImage thumb = model->data(device, Qt::DecorationRole).value<QImage>();
            EXPECT_EQ(thumb.size(), QSize(72, 48)); // the camera icon, scaled to fit
            EXPECT_FALSE(model->data(channel, Qt::DecorationRole).isValid());
        }
        EXPECT_EQ(model->flags(device), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
    }
    EXPECT_EQ(model->headerData(1, Qt::Horizontal), "IP");
    EXPECT_EQ(model->headerData(5, Qt::Horizontal), "Rtspuri");
    EXPECT_EQ(model->headerData(9, Qt::Horizontal), "State");
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal).isValid());
    EXPECT_FALSE(model->headerData(1, Qt::Vertical).isValid());
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::EditRole).isValid());
    EXPECT_FALSE(model->setHeaderData(1, Qt::Horizontal, "x"));
    EXPECT_FALSE(model->insertColumns(0, 1));
    EXPECT_FALSE(model->removeColumns(0, 1));
    EXPECT_FALSE(model->insertRows(0, 1));
    EXPECT_EQ(DeviceModel::getTypeString(4), "NVA");
    // A type without a text of its own gives "Unknown", not an empty string.
    EXPECT_EQ(DeviceModel::getTypeString(9), "Unknown");
}

TEST_F(DeviceModelTest, LanCheckPendingAndColours)
{
    model->useCompactRows();
    // A LAN device added with state 0 starts with its check pending.
    add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 0));
    const QModelIndex row = model->index(0, 0);
    EXPECT_TRUE(model->lanCheckPending(row));
    EXPECT_EQ(text(0, 9), QString::fromUtf8("Checking\u2026"));
    EXPECT_FALSE(model->data(row, Qt::ForegroundRole).isValid()); // not greyed while checking

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // An edit of the state column stands for a finished check: it clears the pending mark, and the
    // text goes from "Checking…" to "Offline". The value passed in is empty and plays no part.
    EXPECT_TRUE(model->setData(row.siblingAtColumn(9), QVariant(), Qt::EditRole));
    EXPECT_FALSE(model->lanCheckPending(row));
    EXPECT_EQ(text(0, 9), "Offline");
    EXPECT_EQ(model->data(row, Qt::ForegroundRole).value<QBrush>().color(), QColor("#a3a3ac"));
    EXPECT_EQ(changed.size(), 1);

    changed.clear();
    model->setLanCheckPending(row, true);
    model->setLanCheckPending(row, true); // no change, no notice
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), row);
    EXPECT_EQ(changed[0][1].toModelIndex(), row.siblingAtColumn(9));
    // The mark changes the text, the tooltip and the colour, so those three roles are named and a
    // view need not fetch the icon again.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>({Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole}));
    model->setLanCheckPending(row, false);
    EXPECT_FALSE(model->lanCheckPending(row));

    // Online, login-failed and remote devices start without a check.
    add(makeDevice("10.0.0.6", 80, "urn:uuid:b", 1));
    ONVIF_DEVICE_EX login = makeDevice("10.0.0.7", 80, "urn:uuid:c", 0);
    login.login_required = 1;
    add(login);
    add(makeRemote("r1", "Remote", 0));
    // Rows 1 to 3 are the online, the login-failed and the remote device. The last two have state
    // 0, so the state alone does not decide.
    for (int r = 1; r <= 3; r++)
        EXPECT_FALSE(model->lanCheckPending(model->index(r, 0))) << r;
    EXPECT_EQ(text(1, 9), "Reachable");
    EXPECT_EQ(text(2, 9), "Login required");
    EXPECT_EQ(model->data(model->index(2, 9), Qt::ForegroundRole).value<QBrush>().color(), QColor("#efc378"));
    // The login colour is for the state column. The device's name keeps the view's normal colour.
    EXPECT_FALSE(model->data(model->index(2, 0), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::ForegroundRole).isValid());
}

// setData stores no value from its caller. Other code changes the device itself and then calls
// setData, with a role that decides whether views are told.
TEST_F(DeviceModelTest, SetDataIsAChangeNotice)
{
    ONVIF_DEVICE_EX* d = add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 1));
    giveSources(d, 2);
    model->syncVideoChannels(d);
    const QModelIndex row = model->index(0, 0);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    for (int role : {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole}) {
        // These roles are refused and give no notice, which the count of 0 below confirms.
        EXPECT_FALSE(model->setData(row.siblingAtColumn(9), 1, role)) << role;
    }
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(model->setData(QModelIndex(), 1, Qt::EditRole));

    // Multi-line rows: the index alone.
    for (int role : {Qt::DecorationRole, Qt::EditRole, Qt::CheckStateRole})
        EXPECT_TRUE(model->setData(row.siblingAtColumn(9), 1, role)) << role;
    // Three accepted roles give three notices, and in this mode each covers just the index that
    // was passed in.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[0][0].toModelIndex(), row.siblingAtColumn(9));
    EXPECT_EQ(changed[0][1].toModelIndex(), row.siblingAtColumn(9));

    // Compact rows, state column of a device row: the row up to it, then the
    // channel rows' colour.
    model->useCompactRows();
    changed.clear();
    EXPECT_TRUE(model->setData(row.siblingAtColumn(9), 1, Qt::EditRole));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), row);
    EXPECT_EQ(changed[0][1].toModelIndex(), row.siblingAtColumn(9));
    // The second notice spans the channel rows from first to last. They take their colour from the
    // device's state, so they would keep the old one without it.
    EXPECT_EQ(changed[1][0].toModelIndex(), model->index(0, 0, row));
    EXPECT_EQ(changed[1][1].toModelIndex(), model->index(1, 0, row));
    EXPECT_EQ(changed[1][2].value<QList<int>>(), QList<int>({Qt::ForegroundRole}));

    // An offline device greys its channel rows with it.
    d->state = 0;
    // The colour is worked out from the device at the moment of the call. The row was added
    // online, so no check is pending and the grey applies at once.
    EXPECT_EQ(model->data(model->index(1, 0, row), Qt::ForegroundRole).value<QBrush>().color(), QColor("#a3a3ac"));
    EXPECT_EQ(model->data(model->index(1, 9, row), Qt::ForegroundRole).value<QBrush>().color(), QColor("#a3a3ac"));
    // The state column of a channel row has a colour but no text.
    EXPECT_FALSE(model->data(model->index(1, 9, row), Qt::DisplayRole).isValid());
}

// The same six devices are read in both modes, since the name follows different rules: multi-line
// rows begin with maker and model, while compact rows prefer an alias or a scope name and add the
// address where the name would say too little.
TEST_F(DeviceModelTest, NameTexts)
{
    // 0: another maker's device without identity; 1: Kappa Kappa 200;
    // 2: the maker's device whose model repeats the maker; 3: with an alias;
    // 4: the maker's device with an alias; 5: scope name equal to the base name.
    add(makeDevice("10.0.0.5", 80, "", 1));
    setInfo(add(makeDevice("10.0.0.6", 80, "urn:uuid:k", 1)), "Kappa", "Kappa 200");
    setInfo(add(makeDevice("10.0.0.7", 80, "urn:uuid:v", 1)), "Vextora", "vextora 200");
    ONVIF_DEVICE_EX* aliased = add(makeDevice("10.0.0.8", 80, "urn:uuid:al", 1));
    setInfo(aliased, "Kappa", "K1");
    ONVIF_DEVICE_EX* ownAliased = add(makeDevice("10.0.0.9", 80, "urn:uuid:own", 1));
    setInfo(ownAliased, "Vextora", "V1");
    ONVIF_DEVICE_EX* scoped = add(makeDevice("10.0.0.10", 80, "urn:uuid:sc", 1));
    setInfo(scoped, "Acme", "Dome");
    // The name in the scope is percent-encoded, so "ACME%20dome" must be decoded to "ACME dome"
    // before it is compared or shown.
    set_text(scoped->onvif_device.binfo.Scopes[0].ScopeItem, "onvif://www.onvif.org/name/ACME%20dome");
    scoped->onvif_device.binfo.ScopeCount = 1;
    // The empty source puts the alias on the device itself, not on one of its channels.
    ASSERT_TRUE(model->setChannelAlias(LiveWorkspace::channelFor(aliased, QString()), "Front gate"));
    ASSERT_TRUE(model->setChannelAlias(LiveWorkspace::channelFor(ownAliased, QString()), "Back door"));

    EXPECT_EQ(text(0, 0), "Unknown Model\n10.0.0.5:80\nIP Camera");
    // For another maker the two fields are simply joined, even when the model already begins with
    // the maker's name.
    EXPECT_EQ(text(1, 0), "Kappa Kappa 200\n10.0.0.6:80\nIP Camera");
    // For the maker's own device the model stands alone when it already begins with the maker's
    // name. The comparison ignores case, and the model's own spelling is kept.
    EXPECT_EQ(text(2, 0).section('\n', 0, 0), "vextora 200");
    // The full text puts the alias above maker and model, and ends with the kind of connection,
    // which the short text leaves out.
    EXPECT_EQ(text(3, 0, true), "Front gate\nKappa K1\n10.0.0.8:80\nIP Camera\nConnection: LAN");
    EXPECT_EQ(text(5, 0), "Acme Dome\n10.0.0.10:80\nIP Camera"); // the scope name is not repeated

    model->useCompactRows();
    // With neither maker nor model known, the address is the best name a compact row has.
    EXPECT_EQ(text(0, 0), "10.0.0.5:80");
    EXPECT_EQ(text(1, 0), "Kappa Kappa 200");
    // The maker's own devices show their address and the connection. An alias, as in row 4, takes
    // the place of both name and address, but "(LAN)" stays.
    EXPECT_EQ(text(2, 0), QString::fromUtf8("vextora 200 \u00b7 10.0.0.7:80 (LAN)"));
    EXPECT_EQ(text(3, 0), "Front gate");
    EXPECT_EQ(text(4, 0), "Back door (LAN)");
    // The compact row shows the scope name in its own spelling, although it equals maker and model
    // but for case.
    EXPECT_EQ(text(5, 0), "ACME dome");
    // The full text keeps its multi-line form in compact mode too.
    EXPECT_EQ(text(0, 0, true).section('\n', 0, 0), "Unknown Model");

    ONVIF_DEVICE_EX* remote = add(makeRemote("r1"));
    remote->login_required = 1;
    EXPECT_EQ(text(6, 0), "P2P IP Camera (P2P)");
    // A device that asks for a login gets one more line at the end of the full text.
    EXPECT_EQ(text(6, 0, true), "P2P IP Camera\np2p://r1:80\nIP Camera\nConnection: P2P\nNot authentication");
    set_text(remote->name, "Shop");
    setInfo(remote, "Kappa", "");
    // The name comes before the maker, and the empty model leaves no stray space behind.
    EXPECT_EQ(text(6, 0), "Shop Kappa (P2P)");
    EXPECT_FALSE(model->getDisplayData(QModelIndex(), false).isValid());
}

// For a remote device the state column shows the state of its peer in the registry, looked up on
// each read, and not the state stored in the device.
TEST_F(DeviceModelTest, StatusOfRemoteDevicesFollowsThePeer)
{
    add(makeRemote("{ABC-1}", "Shop", 1));
    add(makeRemote("off", "Off", 0));
    EXPECT_EQ(text(0, 9), "Offline"); // default hook: no peer
    EXPECT_EQ(text(1, 9), "Offline");
    auto registry = std::make_shared<FakeRegistry>();
    RegistryScope scope(registry);
    // A registry that has no peer for the device reads the same as having no registry.
    EXPECT_EQ(text(0, 9), "Offline");
    // The position in the list is the peer's state, so state 4 gives "Connected" and 7, the last
    // one tried, gives "Unknown".
    const char* texts[] = {"Idle", "No offer", "Connecting", "Waiting channel", "Connected", "Failed",
        "Verify code error", "Unknown"};
    for (int state = 0; state <= 7; state++) {
        // The peer is filed under "abc-1" while the device is called "{ABC-1}", so the look-up
        // must drop the braces and the case.
        registry->peers["abc-1"] = std::make_shared<FakeRegistry::Peer>(state);
        registry->peers["off"] = std::make_shared<FakeRegistry::Peer>(state);
        EXPECT_EQ(text(0, 9), texts[state]) << state;
        // The session's own state, also while the row is not reachable (reconnecting).
        EXPECT_EQ(text(1, 9), texts[state]);
    }
    model->useCompactRows();
    // The loop ended with state 7, so the tooltip repeats that text.
    EXPECT_EQ(model->data(model->index(0, 9), Qt::ToolTipRole).toString(), "Unknown");
}

TEST_F(DeviceModelTest, Tooltips)
{
    ONVIF_DEVICE_EX* d = add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 1));
    setInfo(d, "Kappa", "K<1>");
    d->login_required = 1;
    // In multi-line mode the tooltip is plain text with the address and the login notice, as the
    // row itself already shows the rest.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::ToolTipRole).toString(), "10.0.0.5:80\nNot authentication");
    EXPECT_FALSE(model->data(model->index(0, 9), Qt::ToolTipRole).isValid());

    model->useCompactRows();
    d->login_required = 0;
    onvif_XAddr v6 {};
    set_text(v6.host, "2001:db8::5");
    v6.port = 80;
    ASSERT_TRUE(store->rememberLanAddress(d, v6));
    ASSERT_TRUE(model->setChannelLocation(LiveWorkspace::channelFor(d, QString()), "Site / Hall"));
    // The compact tooltip is rich text, so "K<1>" from the device has to be escaped, or it would
    // be read as a tag and vanish. The second address adds separate IPv4 and IPv6 lines.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::ToolTipRole).toString(),
        "<qt>Kappa K&lt;1&gt;<br>10.0.0.5:80<br>IP Camera<br>Connection: LAN<br>Location: Site / Hall"
        "<br>IPv4: 10.0.0.5:80<br>IPv6: [2001:db8::5]:80</qt>");
    EXPECT_EQ(model->data(model->index(0, 9), Qt::ToolTipRole).toString(),
        "<qt>Reachable<br>Device status is separate from video playback.</qt>");
    // The row text is plain, so here the same model name stays unescaped.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(),
        QString::fromUtf8("Kappa K<1> \u00b7 Site / Hall"));
}

TEST_F(DeviceModelTest, ThumbnailIsRebuiltOnlyWhenTheSnapshotChanged)
{
    ONVIF_DEVICE_EX* lan = add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 1));
    giveSnapshot(lan, jpeg(640, 360));
    const QModelIndex row = model->index(0, 0);
    const QImage first = model->data(row, Qt::DecorationRole).value<QImage>();
    // The picture is fitted into 72 x 48 with its proportions kept: 640 wide becomes 72, and 360 x
    // 72 / 640 = 40.5 is cut to 40. For the square one below the height is the limit, which gives
    // 48 x 48.
    EXPECT_EQ(first.size(), QSize(72, 40));
    // Reading the decoration clears the flag, so the next read returns the same image. Equal cache
    // keys show that nothing was decoded again.
    EXPECT_EQ(lan->snapshot_changed, 0);
    EXPECT_EQ(model->data(row, Qt::DecorationRole).value<QImage>().cacheKey(), first.cacheKey());
    giveSnapshot(lan, jpeg(100, 100));
    EXPECT_EQ(model->data(row, Qt::DecorationRole).value<QImage>().size(), QSize(48, 48));
    giveSnapshot(lan, QByteArray("not a jpeg"));
    // Bytes that cannot be decoded give an empty image. The previous thumbnail is not kept.
    EXPECT_TRUE(model->data(row, Qt::DecorationRole).value<QImage>().isNull());
    EXPECT_FALSE(model->data(row.siblingAtColumn(1), Qt::DecorationRole).isValid());

    // A remote device's thumbnail carries the mark: it differs from a LAN one.
    ONVIF_DEVICE_EX* remote = add(makeRemote("r1"));
    ONVIF_DEVICE_EX* plain = add(makeDevice("10.0.0.6", 80, "urn:uuid:b", 1));
    const QImage marked = model->data(model->index(1, 0), Qt::DecorationRole).value<QImage>();
    const QImage unmarked = model->data(model->index(2, 0), Qt::DecorationRole).value<QImage>();
    // Neither device has a snapshot. The sizes must agree first, or the inequality below would say
    // nothing about the mark.
    ASSERT_EQ(marked.size(), unmarked.size());
    // Both are brought to one format, so that a difference lies in the pixels and not in how they
    // are stored.
    EXPECT_NE(marked.convertToFormat(QImage::Format_ARGB32), unmarked.convertToFormat(QImage::Format_ARGB32));
    (void)remote;
    (void)plain;
}

// A view paints the compact rows' icon at every repaint (each status change). The
// pixmap cache keys a scaled picture by its icon's source: a new icon per call added
// one more picture each time, kept until the cache's limit of several megabytes.
TEST_F(DeviceModelTest, CompactRowsPaintOneCachedIcon)
{
    ONVIF_DEVICE_EX* d = add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 1));
    giveSources(d, 2);
    model->syncVideoChannels(d);
    model->useCompactRows();
    const QModelIndex device = model->index(0, 0);
    const QModelIndex rows[] = {device, model->index(0, 0, device), model->index(1, 0, device)};
    const QIcon first = model->data(device, Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(first.isNull());
    // The key of the scaled picture is kept as well as the icon's, since the scaled picture is
    // what fills the cache.
    const qint64 painted = first.pixmap(QSize(20, 20)).cacheKey();
    for (int repaint = 0; repaint < 3; ++repaint) {
        for (const QModelIndex& row : rows) {
            const QIcon icon = model->data(row, Qt::DecorationRole).value<QIcon>();
            // Device and channel rows share one icon, so all three rows are compared with the
            // device's first one.
            EXPECT_EQ(icon.cacheKey(), first.cacheKey());
            EXPECT_EQ(icon.pixmap(QSize(20, 20)).cacheKey(), painted);
        }
    }
}

TEST_F(DeviceModelTest, LiveRtspUrlColumn)
{
    ONVIF_DEVICE_EX* explicitUrl = add(makeDevice("10.0.0.5", 80, "urn:uuid:a", 1));
    // The stored address has a backslash before the colon, which must be gone from the result.
    set_text(explicitUrl->rtsp, "rtsps\\://10.0.0.5/live");
    ONVIF_DEVICE_EX* remoteFull = add(makeRemote("r1"));
    set_text(remoteFull->full_xaddr, "P2P://r1/onvif/device_service");
    ONVIF_DEVICE_EX* remoteRtsp = add(makeRemote("r2"));
    set_text(remoteRtsp->full_xaddr, "RTSP://P2P://r2/stream1");
    add(makeRemote("r3"));
    ONVIF_DEVICE_EX* profiled = add(makeDevice("10.0.0.6", 80, "urn:uuid:b", 1));
    giveSources(profiled, 1);
    // The second profile is made the current one, so the expected URL ends in "P1_2": the current
    // profile decides, not the first in the list.
    profiled->onvif_device.curProfile = profiled->onvif_device.profiles->next;
    // No address and no profiles: the column has no value at all, which is not the same as an
    // empty string.
    add(makeDevice("10.0.0.7", 80, "urn:uuid:c", 1));
    const QVariant expected[] = {"rtsps://10.0.0.5/live", "rtsp://P2P://r1/onvif/device_service",
        "RTSP://P2P://r2/stream1", "rtsp://p2p://p2p://r3", "rtsp://10.0.0.1/P1_2", QVariant()};
    for (int r = 0; r < 6; r++) {
        // The URL is the same for editing and display, unlike the port or the type, which are
        // worded for display.
        EXPECT_EQ(model->data(model->index(r, 5), Qt::EditRole), expected[r]) << r;
        EXPECT_EQ(model->data(model->index(r, 5), Qt::DisplayRole), expected[r]) << r;
    }
}
