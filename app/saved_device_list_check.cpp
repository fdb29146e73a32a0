// Checking the saved device list against its settings file.
#include "app/saved_device_list_check.h"

#include "base/sys_log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {

// What the file's own lines say about the "devices" array: the entry indexes
// that have at least one key.
struct RawDeviceArray {
    // A set, because an entry has one line for each of its keys but must count once.
    QSet<qint64> indexes;
};

// A line scan, independent of the settings reader: it sees entries a broken
// quote made the reader swallow.
RawDeviceArray scanRawFile(const QByteArray& text)
{
    RawDeviceArray raw;
    bool inDevices = false;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            // Each section header switches the state, so numbered keys of other sections are not
            // counted. The trimming above also removes the CR of a file with Windows line ends.
            inDevices = trimmed == "[devices]";
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (!inDevices || equals <= 0)
            continue;
        const QByteArray key = trimmed.left(equals).trimmed();
        // Under [devices], a key such as "3\ip" gives the index 3, while "size" has no leading
        // digits and gives none. At most ten digits are read, so the number fits in 64 bits; a
        // longer one has no separator after its tenth digit and is skipped.
        qsizetype digits = 0;
        while (digits < key.size() && digits < 10 && key.at(digits) >= '0' && key.at(digits) <= '9')
            digits++;
        if (digits > 0 && digits < key.size() && (key.at(digits) == '\\' || key.at(digits) == '/'))
            raw.indexes.insert(key.left(digits).toLongLong());
    }
    return raw;
}

QString keepCopy(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString copy = path + QStringLiteral(".damaged-") + stamp;
    // Two copies in the same second would share a name, and QFile::copy does not overwrite, so a
    // number from 2 upwards is added until the name is free.
    for (int n = 2; QFileInfo::exists(copy); n++)
        copy = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, copy))
        return QString();
    // It may hold passwords kept in the file.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// Compares two views of the same list, the raw lines of the file and what QSettings makes of them,
// and collects each contradiction as a reason. path must be the file a default QSettings reads, or
// the two views would describe different files.
SavedDeviceListCheck runCheck(const QString& path)
{
    SavedDeviceListCheck check;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return check; // first run: nothing saved yet
    const QByteArray text = file.readAll();
    const RawDeviceArray raw = scanRawFile(text);

    QSettings settings;
    const QVariant sizeValue = settings.value(QStringLiteral("devices/size"));
    bool sizeIsNumber = false;
    // A missing size leaves sizeIsNumber false as well, so the size comparisons below are skipped
    // and only the test for entries without a size can report it.
    const qint64 size = sizeValue.toLongLong(&sizeIsNumber);
    settings.beginGroup(QStringLiteral("devices"));
    QSet<qint64> seen;
    for (const QString& group : settings.childGroups()) {
        bool ok = false;
        const qint64 index = group.toLongLong(&ok);
        // The array's entries are numbered from 1, so other groups are not taken for devices.
        if (ok && index > 0)
            seen.insert(index);
    }

    QStringList reasons;
    if (text.isEmpty())
        reasons << QStringLiteral("the file is empty");
    // Without entries a missing size is no damage; it is simply a settings file in which no device
    // list was saved.
    const bool anyEntries = !seen.isEmpty() || !raw.indexes.isEmpty();
    if (anyEntries && (!sizeValue.isValid() || !sizeIsNumber))
        reasons << QStringLiteral("entries without a size");
    else if (anyEntries && size < 0)
        reasons << QStringLiteral("a negative size");
    // Takes the highest index of both views, so an entry the reader lost can also show that the
    // size is too small: entry 5 with a size of 3 is reported.
    const qint64 highest = std::max(seen.isEmpty() ? 0 : *std::max_element(seen.begin(), seen.end()),
        raw.indexes.isEmpty() ? 0 : *std::max_element(raw.indexes.begin(), raw.indexes.end()));
    if (sizeIsNumber && size >= 0 && highest > size)
        reasons << QStringLiteral("entries beyond the size");
    if (sizeIsNumber && size > 0) {
        qint64 present = 0;
        // Only entries within the size count. With a size of 4 and the entries 1, 2 and 4 there
        // are 3 present, and the gap is reported.
        for (qint64 index : seen)
            present += index <= size ? 1 : 0;
        if (present < size)
            reasons << QStringLiteral("a size beyond the entries");
    }
    // These entries stand in the file's lines but are unknown to QSettings, so they can only be
    // found by comparing the two sets.
    int unread = 0;
    for (qint64 index : raw.indexes)
        unread += seen.contains(index) ? 0 : 1;
    if (unread > 0)
        reasons << QStringLiteral("entries the settings reader lost");
    int malformed = 0;
    // Checks only entries the reader did see. They cannot also be among the unread ones, so adding
    // the two numbers below counts no entry twice.
    for (qint64 index : seen) {
        // Opens the entry inside the "devices" group. The endGroup at the end of the loop must
        // match it, or the next index would be looked up inside this entry.
        settings.beginGroup(QString::number(index));
        const bool remote = settings.value(QStringLiteral("is_p2p"), 0).toInt() != 0;
        if (!savedDeviceEntryWellFormed(settings.value(QStringLiteral("ip")).toString(),
                settings.value(QStringLiteral("port")).toInt(), remote))
            malformed++;
        settings.endGroup();
    }
    if (malformed > 0)
        reasons << QStringLiteral("entries without host or port");
    settings.endGroup();
    // An undamaged list leaves no copy and no log line.
    if (reasons.isEmpty())
        return check;

    check.damaged = true;
    check.unreadEntries = unread + malformed;
    // The copy is made before the log line, which names it or says that none could be kept.
    check.keptCopy = keepCopy(path);
    log_ios_print(LL_WARN, "[SETTINGS] the device list in %s is damaged (%s): %s; %d entries are not loaded\n",
        path.toUtf8().constData(), reasons.join(QStringLiteral(", ")).toUtf8().constData(),
        check.keptCopy.isEmpty() ? "no copy could be kept"
                                 : ("kept as " + check.keptCopy.toUtf8()).constData(),
        check.unreadEntries);
    return check;
}

} // namespace

bool savedDeviceEntryWellFormed(const QString& host, int port, bool remote)
{
    // A remote entry needs no port; any other needs one from 1 to 65535. A port that is missing or
    // not a number reads as 0 and so fails.
    return !host.isEmpty() && (remote || (port >= 1 && port <= 65535));
}

SavedDeviceListCheck checkSavedDeviceList()
{
    // Keeps the first result for each settings file while the program runs. Later calls return it
    // even if the file has changed since, so a damaged list is copied and logged once and not on
    // every call.
    static QHash<QString, SavedDeviceListCheck> checked;
    const QString path = QSettings().fileName();
    const auto known = checked.constFind(path);
    if (known != checked.constEnd())
        return known.value();
    const SavedDeviceListCheck check = runCheck(path);
    checked.insert(path, check);
    return check;
}
