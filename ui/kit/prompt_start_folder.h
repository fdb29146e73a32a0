// Where file dialogs start: never the working folder or the application's own
// (build) folder, but the user's documents, pictures, videos or downloads folder as
// fits the file. The prompt seam settles every file request's folder with
// startFolder(DocumentsLocation, ...) before its handler, its log line ("file",
// open, save or folder, the caption, the start folder) or the dialog sees it.
#pragma once

#include "ui/kit/prompt.h"

#include <QStandardPaths>

namespace Prompt {

// asked as the folder (or file in a folder) to start at. Empty, ".", relative,
// missing or inside the application's folder: the user's place instead (the home
// folder when place has none), with asked's file name kept for a file.
QString startFolder(QStandardPaths::StandardLocation place, const QString& asked, FileRequest::Kind kind);

} // namespace Prompt
