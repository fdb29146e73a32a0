// Control characters in the texts of a camera's record.
#include "app/device_text_check.h"

#include "app/text_field.h"

#include <algorithm>

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The order of the tests decides which name is returned when several fields qualify: host, user
// name and password come first, then the rules in list order.
QString deviceFieldWithControlCharacter(const ONVIF_DEVICE_EX& device)
{
    const ONVIF_DEVICE& onvif = device.onvif_device;
    if (hasControlCharacter(textField(onvif.binfo.XAddr.host)))
        return QStringLiteral("host");
    if (hasControlCharacter(textField(onvif.username)))
        return QStringLiteral("user");
    if (hasControlCharacter(textField(onvif.password)))
        return QStringLiteral("pass");
    for (const EventAction& rule : device.event_actions) {
        // Texts left in a rule that is not in use are ignored, so they cannot get an otherwise
        // acceptable device refused.
        if (!rule.used)
            continue;
        if (hasControlCharacter(textField(rule.name)))
            return QStringLiteral("name");
        if (hasControlCharacter(textField(rule.data)))
            return QStringLiteral("data");
        if (hasControlCharacter(textField(rule.device)))
            return QStringLiteral("device");
    }
    // The null string means no field was found; callers test it with isEmpty().
    return QString();
}
