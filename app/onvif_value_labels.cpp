// The table of ONVIF values and the operator words shown for them.
#include "app/onvif_value_labels.h"

#include <QCoreApplication>

#include <cstring>
#include <strings.h>

namespace {

// Maps ONVIF value words to translated labels by a scan of a small table that ignores case, and
// falls back to the camera's own text when no entry matches.
struct ValueLabel {
    const char* value;
    const char* label;
};

// QT_TRANSLATE_NOOP only marks the text for extraction. The lookup happens at call time, so its
// context must stay the same as in the translate call below.
constexpr ValueLabel kLabels[] = {
    {"auto", QT_TRANSLATE_NOOP("OnvifValueLabel", "Automatic")},
    {"manual", QT_TRANSLATE_NOOP("OnvifValueLabel", "Manual")},
    {"on", QT_TRANSLATE_NOOP("OnvifValueLabel", "On")},
    {"off", QT_TRANSLATE_NOOP("OnvifValueLabel", "Off")},
    {"none", QT_TRANSLATE_NOOP("OnvifValueLabel", "None")},
    {"lownoise", QT_TRANSLATE_NOOP("OnvifValueLabel", "Low noise")},
    {"framerate", QT_TRANSLATE_NOOP("OnvifValueLabel", "Frame rate")},
    {"NoUpdate", QT_TRANSLATE_NOOP("OnvifValueLabel", "No update")},
    {"ClientUpdates", QT_TRANSLATE_NOOP("OnvifValueLabel", "Updated by the camera")},
    {"ServerUpdates", QT_TRANSLATE_NOOP("OnvifValueLabel", "Updated by the DHCP server")},
    {"Discoverable", QT_TRANSLATE_NOOP("OnvifValueLabel", "Discoverable")},
    {"NonDiscoverable", QT_TRANSLATE_NOOP("OnvifValueLabel", "Not discoverable")},
};

// Longer words are not labels of ours: a camera's own text, cut for the box.
constexpr int kMaxShownLength = 64;

} // namespace

QString onvifValueLabel(const char* value)
{
    if (value == nullptr)
        return QString();
    for (const ValueLabel& entry : kLabels) {
        if (strcasecmp(entry.value, value) == 0)
            return QCoreApplication::translate("OnvifValueLabel", entry.label);
    }
    // strnlen stops at the limit, so no more than 64 bytes are read even from a longer text. The
    // limit counts bytes, not characters.
    return QString::fromUtf8(value, int(strnlen(value, kMaxShownLength)));
}
