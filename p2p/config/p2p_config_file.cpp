// The text of the remote access list, read with Qt's JSON parser.
#include "p2p/config/p2p_config_file.h"

#include "base/sys_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool wellFormedId(const QString& id)
{
    if (id.size() > 40)
        return false;
    for (const QChar c : id) {
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<P2PConfigFileEntry>> p2pParseClientList(const QByteArray& bytes)
{
    if (bytes.size() > kP2PConfigMaxBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonValue list = doc.object().value(QStringLiteral("p2p_clients"));
    // A list of another kind would be lost by the next save as surely as broken JSON.
    if (error.error != QJsonParseError::NoError || !doc.isObject() || (!list.isUndefined() && !list.isArray()))
        return std::nullopt;

    std::vector<P2PConfigFileEntry> entries;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject object = value.toObject();
        P2PConfigFileEntry entry;
        entry.id = object.value(QStringLiteral("id")).toString();
        if (entry.id.isEmpty())
            continue;
        // Only what the dialog lets an operator type: anything else did not come from us.
        if (!wellFormedId(entry.id)) {
            log_ios_print(LL_WARN, "[P2PConfig] An entry whose device id is not 1 to 40 letters and digits was dropped\n");
            continue;
        }
        const QJsonValue enabled = object.value(QStringLiteral("enabled"));
        entry.enabled = enabled.isBool() ? enabled.toBool() : true;
        entry.protectedCode = object.contains(QStringLiteral("verify_protected"));
        if (!entry.protectedCode)
            entry.verify = object.value(QStringLiteral("verify")).toString();
        entries.push_back(entry);
    }
    return entries;
}
