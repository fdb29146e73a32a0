// A save-file prompt that does not ask before replacing a file: for callers that
// refuse an existing name themselves. Goes through the same file-dialog seam.
#pragma once

#include "ui/kit/prompt.h"

namespace Prompt {

QString newFileName(QWidget* parent, const FileRequest& request);

} // namespace Prompt
