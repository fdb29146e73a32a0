// Channel identity and the live workspace's settings maps.
#include "app/live_workspace.h"

#include "app/text_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSettings>

namespace LiveWorkspace {

namespace {

// Converts channel identities and tile views to plain variant maps and back, and keeps named maps
// in QSettings under one prefix. View::toMap nests Channel::toMap for each tile; View::fromMap
// reverses this and lets isValid judge the result before handing it out. The conversions and the
// storage don't call each other, so a caller joins them. The startup mark sits in a view's map
// beside the fields toMap writes, which is why startupViewName and viewsWithStartup work on maps
// and not on View objects.
const QString kPrefix = QStringLiteral("liveWorkspace/v1/");
const QString kStartup = QStringLiteral("startup");
constexpr int kMaxGrid = 32;
constexpr int kMaxTiles = 64;

// Tells an absent key from a stored 0, which toInt alone would not: 0 is a real row or column
// number.
int intOr(const QVariantMap& map, const QString& key, int fallback)
{
    return map.contains(key) ? map.value(key).toInt() : fallback;
}

} // namespace

QString Channel::key() const
{
    // The two forms differ in length, two elements against three, so a key made from an id never
    // equals one made from an address. JSON quoting keeps the fields apart whatever characters
    // they hold.
    QJsonArray array;
    // The id wins even when an address is set, so the key stays the same when the device moves to
    // another host or port.
    if (!id.isEmpty()) {
        array.append(id);
        array.append(source);
    } else if (isValid()) {
        // Host "CAM.local", port 80 and source "v1" give ["cam.local",80,"v1"].
        array.append(host.toCaseFolded());
        array.append(port);
        array.append(source);
    } else {
        return QString();
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QVariantMap Channel::toMap() const
{
    return QVariantMap {
        {QStringLiteral("id"), id},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("source"), source},
    };
}

Channel Channel::fromMap(const QVariantMap& map)
{
    // Nothing is checked here: missing entries become empty texts and port 0, which isValid then
    // rejects.
    Channel channel;
    channel.id = map.value(QStringLiteral("id")).toString();
    channel.host = map.value(QStringLiteral("host")).toString();
    channel.port = map.value(QStringLiteral("port")).toInt();
    channel.source = map.value(QStringLiteral("source")).toString();
    return channel;
}

bool View::isValid() const
{
    if (rows < 1 || rows > kMaxGrid || cols < 1 || cols > kMaxGrid)
        return false;
    if (tiles.isEmpty() || tiles.size() > kMaxTiles)
        return false;
    QSet<int> covered;
    for (const ViewTile& tile : tiles) {
        const LayoutZone& z = tile.zone;
        // Zone edges are inclusive: left == right is one column wide, and with 4 columns the
        // largest right is 3.
        if (z.left < 0 || z.top < 0 || z.right < z.left || z.bottom < z.top || z.right >= cols || z.bottom >= rows)
            return false;
        for (int row = z.top; row <= z.bottom; ++row) {
            for (int col = z.left; col <= z.right; ++col) {
                // Numbers the cells row by row; with 4 columns, column 1 of row 2 is 1 + 2 * 4 =
                // 9. Since col is below cols here, no two cells share a number.
                const int cell = col + row * cols;
                if (covered.contains(cell))
                    return false;
                covered.insert(cell);
            }
        }
    }
    return true;
}

QVariantMap View::toMap() const
{
    QVariantList list;
    for (const ViewTile& tile : tiles) {
        list.append(QVariantMap {
            {QStringLiteral("left"), tile.zone.left},
            {QStringLiteral("right"), tile.zone.right},
            {QStringLiteral("top"), tile.zone.top},
            {QStringLiteral("bottom"), tile.zone.bottom},
            {QStringLiteral("channel"), tile.channel.toMap()},
            {QStringLiteral("sub"), tile.kind == StreamKind::Sub},
        });
    }
    return QVariantMap {
        {QStringLiteral("rows"), rows},
        {QStringLiteral("cols"), cols},
        {QStringLiteral("tiles"), list},
    };
}

View View::fromMap(const QVariantMap& map)
{
    View view;
    view.rows = map.value(QStringLiteral("rows")).toInt();
    view.cols = map.value(QStringLiteral("cols")).toInt();
    const QVariantList list = map.value(QStringLiteral("tiles")).toList();
    // Refuses an oversized list before any tile is built from it.
    if (list.size() > kMaxTiles)
        return View();
    for (const QVariant& entry : list) {
        const QVariantMap tileMap = entry.toMap();
        ViewTile tile;
        // A missing edge becomes -1, which fails the range check in isValid; a default of 0 would
        // quietly place the tile in the first cell.
        tile.zone.left = intOr(tileMap, QStringLiteral("left"), -1);
        tile.zone.right = intOr(tileMap, QStringLiteral("right"), -1);
        tile.zone.top = intOr(tileMap, QStringLiteral("top"), -1);
        tile.zone.bottom = intOr(tileMap, QStringLiteral("bottom"), -1);
        tile.channel = Channel::fromMap(tileMap.value(QStringLiteral("channel")).toMap());
        tile.kind = tileMap.value(QStringLiteral("sub")).toBool() ? StreamKind::Sub : StreamKind::Main;
        view.tiles.append(tile);
    }
    return view.isValid() ? view : View();
}

Channel channelFor(const ONVIF_DEVICE_EX* device, const QString& source)
{
    if (device == nullptr || device->is_p2p != 0)
        return Channel();
    if (textField(device->rtsp).startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive))
        return Channel();
    Channel channel;
    channel.id = textField(device->onvif_device.binfo.EndpointReference);
    channel.host = textField(device->onvif_device.binfo.XAddr.host);
    channel.port = device->onvif_device.binfo.XAddr.port;
    channel.source = source;
    return channel;
}

QVariantMap read(const QString& name)
{
    return QSettings().value(kPrefix + name).toMap();
}

bool write(const QString& name, const QVariantMap& map)
{
    QSettings settings;
    settings.setValue(kPrefix + name, map);
    // Flushes now so that the status below covers the actual write and not just the change in
    // memory.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString startupViewName(const QVariantMap& views)
{
    QString name;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        if (!it.value().toMap().value(kStartup).toBool())
            continue;
        // A second mark makes the choice ambiguous, so no view is picked.
        if (!name.isEmpty())
            return QString();
        name = it.key();
    }
    return name;
}

QVariantMap viewsWithStartup(QVariantMap views, const QString& name)
{
    if (!name.isEmpty() && !views.contains(name))
        return views;
    for (auto it = views.begin(); it != views.end(); ++it) {
        // toMap returns a copy, so the edit counts only once it is assigned back at the end of the
        // loop. Visiting every view leaves at most one mark.
        QVariantMap view = it.value().toMap();
        if (!name.isEmpty() && it.key() == name)
            view.insert(kStartup, true);
        else
            view.remove(kStartup);
        it.value() = view;
    }
    return views;
}

} // namespace LiveWorkspace
