// Looks an analytics message up in the installed translation.
#include "analytics/analytics_text.h"

#include <QCoreApplication>

namespace VextoraAnalytics {

QString analyticsMessageText(const std::string& english)
{
    if (english.empty())
        return QString();
    return QCoreApplication::translate("VextoraAnalytics", english.c_str());
}

} // namespace VextoraAnalytics
