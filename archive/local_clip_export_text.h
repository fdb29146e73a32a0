// Texts and names around a clip export, shared by the playback window and vx-archive.
#pragma once

#include "archive/local_clip_export.h"

#include <QString>

namespace LocalClipExport {

// The status line for an outcome, translated (context LocalClipExport).
QString statusText(const Result& result);

// The chosen file name with ".mkv" appended unless it already ends so, in any case.
QString withClipSuffix(const QString& chosen);

} // namespace LocalClipExport
