// The analytics loaders report failures as one English sentence (they run on worker
// threads, away from any translator); the interface shows that sentence in the
// operator's language through this one lookup.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>

// Loader messages are marked QT_TRANSLATE_NOOP("VextoraAnalytics", ...) where they are
// written (lupdate reads that macro only when it is spelled out).

namespace VextoraAnalytics {

// The message in the installed translation; a text without one comes back as it is.
QString analyticsMessageText(const std::string& english);

} // namespace VextoraAnalytics
