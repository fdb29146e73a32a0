// Channel identity and the live workspace's settings maps.
#include "app/live_workspace.h"

#include "app/text_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace LiveWorkspace {

namespace {

const QString kPrefix = QStringLiteral("liveWorkspace/v1/");

} // namespace

QString Channel::key() const
{
    QJsonArray array;
    if (!id.isEmpty()) {
        array.append(id);
        array.append(source);
    } else if (!host.isEmpty() && port >= 1 && port <= 65535) {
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
    Channel channel;
    channel.id = map.value(QStringLiteral("id")).toString();
    channel.host = map.value(QStringLiteral("host")).toString();
    channel.port = map.value(QStringLiteral("port")).toInt();
    channel.source = map.value(QStringLiteral("source")).toString();
    return channel;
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
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace LiveWorkspace
