// Decoding of camera event messages into the session's event history.
#include "app/live_camera_events.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace LiveCameraEvents {

namespace {

// Bounds the walk along a message's linked item list; findItem starts the count again for each
// name it looks for.
constexpr int kMaxItemsRead = 32;
constexpr qint64 kLastUtcSecond = 253402300799; // 9999-12-31T23:59:59Z

// Keywords must be written as normalisedName leaves a topic part, lower case without separators,
// because classify compares them for equality.
struct KeywordGroup {
    Kind kind;
    std::initializer_list<const char*> keywords;
};

// Tested in order; the first group with a matching topic part wins.
const KeywordGroup kKeywordGroups[] = {
    {AlarmInput, {"digitalinput", "alarminput", "alarmin"}},
    {AlarmOutput, {"relay", "relayoutput", "alarmoutput", "alarmout", "digitaloutput"}},
    {Cpu, {"cpu", "cpuload", "cpuusage", "cpustatus", "cpuutilization", "cpuhigh"}},
    {Motion, {"motion", "motiondetection", "motiondetect", "motionalarm", "cellmotiondetector", "videomotion"}},
    {Analytics, {"ruleengine", "videoanalytics", "analytics", "analyticevent", "analyticevents", "linedetector",
                    "fielddetector", "peoplecounter", "objectdetector"}},
    {Alarm, {"alarm", "alarms", "generalalarm"}},
};

// The names stand in order of preference, the most specific first. Cpu and Other get an empty
// item, which reportedState turns into StateReported.
Item findStateItem(Kind kind, const _SimpleItemList* data)
{
    switch (kind) {
    case Motion:
        return findItem(data, {"ismotion", "motion", "motionstate", "state", "active"});
    case AlarmInput:
    case AlarmOutput:
        return findItem(data, {"logicalstate", "inputstate", "outputstate", "relaystate", "state", "active"});
    case Alarm:
    case Analytics:
        return findItem(data, {"state", "active", "isactive", "alarmstate", "isalarm"});
    default:
        return {};
    }
}

// Whether a name field, normalised, is keyword (lower-case ASCII letters and
// digits). Every item of every message is matched against several keywords, so
// a plain ASCII name is compared where it lies, without making strings; a name
// with any other byte takes the full Unicode normalisation.
template <size_t N> bool nameIs(const char (&field)[N], const char* keyword)
{
    // Walks the keyword in step with the field, skipping punctuation and spaces: "Is-Motion"
    // matches "ismotion". A longer name such as "Motions" fails against "motion" when its "s"
    // meets the keyword's closing NUL, so the pointer never runs past the end.
    const char* k = keyword;
    for (size_t i = 0; i < N && field[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x80)
            return normalisedName(text(field)) == QLatin1String(keyword);
        char folded = 0;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            folded = char(c);
        else if (c >= 'A' && c <= 'Z')
            folded = char(c - 'A' + 'a');
        else
            continue;
        // What the name holds up to here is already its normalised beginning.
        if (*k != folded)
            return false;
        ++k;
    }
    // Rejects a name that is only the beginning of the keyword, such as "Mot" for "motion".
    return *k == '\0';
}

// The sanitised topic and kind of a raw topic. A camera sends the same few
// topics over and over, and working them out takes a pattern match and several
// strings: the last few are remembered (per thread), and events share their text.
struct TopicMeaning {
    std::string raw;
    QString topic;
    Kind kind = Other;
};

// The reference points into the per-thread cache and holds only until its slot is filled again, so
// a caller should copy what it needs at once, as decode does.
const TopicMeaning& topicMeaning(const char (&raw)[256])
{
    static constexpr size_t kKept = 16;
    thread_local std::array<TopicMeaning, kKept> kept;
    thread_local size_t used = 0;
    thread_local size_t next = 0;
    const void* end = std::memchr(raw, 0, sizeof(raw));
    // The key is a view of the caller's field, limited to its size when no NUL is found. The slot
    // keeps its own copy in raw, so the view need not outlive the call.
    const std::string_view key(raw, end != nullptr ? size_t(static_cast<const char*>(end) - raw) : sizeof(raw));
    for (size_t i = 0; i < used; ++i) {
        if (kept[i].raw == key)
            return kept[i];
    }
    // Slots are refilled in turn, and a hit does not renew a slot's place. Refused topics are kept
    // too, with an empty topic and kind Other, so they are not matched again each time.
    TopicMeaning& slot = kept[next];
    next = (next + 1) % kKept;
    // Counts the filled slots: after the first miss next is 1 and used is 1; after the sixteenth
    // next wraps to 0 and used becomes 16, where it stays.
    used = std::max(used, next == 0 ? kKept : next);
    slot.raw.assign(key);
    slot.topic = safeTopic(text(raw));
    slot.kind = classify(slot.topic);
    return slot;
}

// A hint looked up in the Source list first, then in the Key list.
QString hint(const onvif_Message& message, std::initializer_list<const char*> names)
{
    Item item = findItem(message.Source.SimpleItem, names);
    if (item.value.isEmpty())
        item = findItem(message.Key.SimpleItem, names);
    return item.value;
}

const std::initializer_list<const char*> kSourceHint = {"videosourcetoken", "sourcetoken"};
const std::initializer_list<const char*> kConfigHint = {"videosourceconfigurationtoken", "videosourceconfigtoken"};
const std::initializer_list<const char*> kProfileHint = {"profiletoken", "mediaprofiletoken"};

} // namespace

void History::append(Event event)
{
    // Dropping the oldest event before appending keeps the list from ever exceeding kCapacity.
    if (events.size() >= kCapacity)
        events.removeFirst();
    events.append(std::move(event));
}

QString normalisedName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ascii = u < 0x80;
        // ASCII characters are tested by range, the rest by Unicode class, so accented letters
        // stay in the name while punctuation and spaces go.
        if (ascii ? ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
                  : c.isLetterOrNumber())
            out.append(c.toLower());
    }
    return out;
}

// Checks the whole topic before taking it apart; a leading slash or a double slash refuses it.
// "tns1:RuleEngine/CellMotionDetector/Motion" becomes "RuleEngine/CellMotionDetector/Motion". A
// part without a colon stays whole, since lastIndexOf gives -1 and the cut then starts at 0.
QString safeTopic(const QString& topic)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.:/-]{0,254}$"));
    if (!pattern.match(topic).hasMatch() || topic.contains(QLatin1String("//")))
        return QString();
    QStringList parts;
    for (const QString& part : topic.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(part.mid(part.lastIndexOf(QLatin1Char(':')) + 1));
    return parts.join(QLatin1Char('/'));
}

// A keyword must equal a whole topic part, not lie within one. Group order settles topics that fit
// several: "RuleEngine/CellMotionDetector/Motion" holds both "ruleengine" and "motion", and is
// Motion because that group comes before Analytics.
Kind classify(const QString& topic)
{
    QStringList parts;
    for (const QString& part : topic.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(normalisedName(part));
    for (const KeywordGroup& group : kKeywordGroups) {
        for (const char* keyword : group.keywords) {
            if (parts.contains(QLatin1String(keyword)))
                return group.kind;
        }
    }
    return Other;
}

// The outer loop runs over the names, so their order outranks the order of items in the message. A
// matching item with a blank value is passed over and the search goes on. The returned name is the
// keyword, not the camera's spelling; cpuValue relies on that when it looks for "percent".
Item findItem(const _SimpleItemList* list, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        int read = 0;
        for (const _SimpleItemList* node = list; node != nullptr && read < kMaxItemsRead; node = node->next, read++) {
            if (!nameIs(node->SimpleItem.Name, name))
                continue;
            QString value = text(node->SimpleItem.Value);
            if (!value.isEmpty())
                return Item {QString::fromLatin1(name), value};
        }
    }
    return {};
}

// The percent sign comes from the value or from the item's name: "45.50" under "cpuusagepercent"
// gives "45.5%", while "120" under "load" gives "120". "120%" gives an empty text, as does
// anything negative or not a number.
QString cpuValue(const Item& item)
{
    QString value = item.value.trimmed();
    const bool percent = value.endsWith(QLatin1Char('%')) || item.name.contains(QLatin1String("percent"));
    if (value.endsWith(QLatin1Char('%')))
        value.chop(1);
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || (percent && number > 100))
        return QString();
    QString out = QString::number(number, 'g', 8);
    if (percent)
        out.append(QLatin1Char('%'));
    return out;
}

// Ignores case. An empty or unlisted value, such as "2", gives StateReported rather than a guess
// at active or inactive.
int reportedState(const QString& value)
{
    const QString folded = value.toCaseFolded();
    static const QStringList active = {"1", "on", "true", "high", "active"};
    static const QStringList inactive = {"0", "off", "low", "false", "cleared", "inactive"};
    if (active.contains(folded))
        return StateActive;
    if (inactive.contains(folded))
        return StateInactive;
    return StateReported;
}

int motionState(const onvif_Message& message)
{
    if (message.PropertyOperationFlag != 0 && message.PropertyOperation == PropertyOperation_Deleted)
        return StateRemoved;
    return reportedState(findStateItem(Motion, message.Data.SimpleItem).value);
}

// The steps run from general to specific: topic and time are set for every event, then a deleted
// property, an Other or a Cpu event returns early, and only the remaining kinds look for a state
// item.
Event decode(const onvif_NotificationMessage& message, const QDateTime& receivedUtc)
{
    Event event;
    const TopicMeaning& meaning = topicMeaning(message.Topic);
    event.topic = meaning.topic;
    event.kind = meaning.kind;
    const onvif_Message& body = message.Message;
    const qint64 utc = static_cast<qint64>(body.UtcTime);
    // A time outside this range is replaced by the receipt time and marked as such, so event.time
    // does not depend on the camera's clock field being filled.
    if (utc >= 1 && utc <= kLastUtcSecond) {
        event.time = QDateTime::fromSecsSinceEpoch(utc, Qt::UTC);
    } else {
        event.time = receivedUtc;
        event.receiptTime = true;
    }
    const bool hasOperation = body.PropertyOperationFlag != 0;
    event.initial = hasOperation && body.PropertyOperation == PropertyOperation_Initialized;
    // Tested before the kind, so a deleted property is StateRemoved whatever its topic, and its
    // data items are not read.
    if (hasOperation && body.PropertyOperation == PropertyOperation_Deleted) {
        event.state = StateRemoved;
        return event;
    }
    if (event.kind == Other)
        return event;
    if (event.kind == Cpu) {
        // Names that contain "percent" come first, so when a message carries both forms the value
        // that gets a percent sign is chosen.
        event.value = cpuValue(findItem(body.Data.SimpleItem,
            {"cpuusagepercent", "cpuloadpercent", "cpupercent", "percentage", "percent", "cpuusage", "cpuload",
                "cpuutilization", "usage", "load", "value", "cpu"}));
        return event;
    }
    event.state = reportedState(findStateItem(event.kind, body.Data.SimpleItem).value);
    return event;
}

// Tells a message that names no channel from one whose hint could not be resolved; channelToken
// returns an empty text for both.
bool hasChannelHint(const onvif_Message& message)
{
    for (auto names : {kSourceHint, kConfigHint, kProfileHint}) {
        if (!findItem(message.Source.SimpleItem, names).value.isEmpty())
            return true;
    }
    for (auto names : {kSourceHint, kConfigHint, kProfileHint}) {
        if (!findItem(message.Key.SimpleItem, names).value.isEmpty())
            return true;
    }
    return false;
}

// A video source hint decides alone: if it is not among sourceTokens the result is empty, and the
// other hints are not tried. Without one, the configuration and profile hints are resolved through
// the device's media configuration.
QString channelToken(const ONVIF_DEVICE& device, const onvif_Message& message, const QList<QString>& sourceTokens)
{
    const QString source = hint(message, kSourceHint);
    if (!source.isEmpty())
        return sourceTokens.contains(source) ? source : QString();
    const QString config = hint(message, kConfigHint);
    const QString profile = hint(message, kProfileHint);
    if (config.isEmpty() && profile.isEmpty())
        return QString();

    QString candidate;
    bool ambiguous = false;
    // Collects the sources that the matches lead to. Unknown sources are ignored and repeats are
    // harmless: two profiles on "V1" give "V1", but one on "V1" and one on "V2" set ambiguous,
    // which stays set and empties the result.
    auto offer = [&](const QString& src) {
        if (ambiguous || !sourceTokens.contains(src))
            return;
        if (candidate.isEmpty() || candidate == src)
            candidate = src;
        else
            ambiguous = true;
    };
    // Entries of the device's own configuration list are matched by configuration token alone and
    // could not be held against a profile hint, so they count only when there is none. The
    // configuration hint cannot be empty here, after the return above.
    if (profile.isEmpty()) {
        for (const _VideoSourceConfigurationList* node = device.VideoSourceConfigurations; node != nullptr;
             node = node->next) {
            if (text(node->VideoSourceConfiguration.token) == config)
                offer(text(node->VideoSourceConfiguration.SourceToken));
        }
    }
    // Each hint that is present must match, so with both given a profile needs the right token and
    // the right configuration.
    for (const ONVIF_PROFILE* p = device.profiles; p != nullptr; p = p->next) {
        const _VideoSourceConfigurationList* vsc = p->VideoSourceConfiguration;
        if (vsc == nullptr)
            continue;
        if (!profile.isEmpty() && text(p->token) != profile)
            continue;
        if (!config.isEmpty() && text(vsc->VideoSourceConfiguration.token) != config)
            continue;
        offer(text(vsc->VideoSourceConfiguration.SourceToken));
    }
    return ambiguous ? QString() : candidate;
}

} // namespace LiveCameraEvents
