// vx-archive export: one camera's recorded range as a Matroska clip from a shell.
//   export --camera KEY --from T --to T -o FILE.mkv [--root DIR]...
// T is UTC milliseconds or local "yyyy-MM-ddTHH:mm:ss[.zzz]"; KEY is a camera key or
// a unique prefix of 8 or more characters. Progress goes to stderr, the outcome's
// status text to stdout; the exit code is the export's status (2 for bad options).
// SIGINT cancels the export.
#pragma once

#include <QStringList>

int runExportCommand(const QStringList& args);
