// Where file dialogs start. Each kind of file has its place: the folder a dialog of
// that kind was last answered in (remembered in the settings), else where its files
// live (the snapshot or recording folder setting, the user's documents, downloads,
// pictures or videos folder, home when the place has none). Never the working folder
// or the application's own (build) folder. The prompt seam settles every file
// request's folder with startFolder() before its handler, its log line ("file",
// open, save or folder, the caption, the start folder) or the dialog sees it, and
// remembers every answer with rememberFolder().
#pragma once

#include "ui/kit/prompt.h"

namespace Prompt {

// The folder a request of this kind starts in, without the caller's asking. A save
// makes a configured folder that is missing while its parent exists.
QString placeOf(FileKind files, FileRequest::Kind kind);

// asked as the folder (or file in a folder) to start at. Empty, ".", relative,
// missing or inside the application's folder: placeOf(files) instead, with asked's
// file name kept for a file. A folder the caller names and that exists is kept.
QString startFolder(FileKind files, const QString& asked, FileRequest::Kind kind);

// The answer chosen (a file, or a folder for a folder request) becomes the place of
// its kind; an empty answer changes nothing.
void rememberFolder(FileKind files, const QString& chosen, FileRequest::Kind kind);

} // namespace Prompt
