// Shared helpers of the vx-archive commands: option reading and output.
#pragma once

#include <QString>
#include <QHash>
#include <QStringList>

#include <cstdio>

namespace ArchiveTool {

// Values of a repeatable option ("--root DIR --root DIR2"); false with a message
// when an option lacks its value or is not one of known (options without a value
// are listed in flags).
struct Options {
    QStringList positional;
    QHash<QString, QStringList> values;
    QStringList flags;
    QString value(const QString& name, const QString& fallback = QString()) const
    {
        const QStringList list = values.value(name);
        return list.isEmpty() ? fallback : list.last();
    }
};
bool parseOptions(const QStringList& args, const QStringList& withValue, const QStringList& flags, Options* out,
                  QString* error);

void out(const QString& line);
void err(const QString& line);

// The roots of --root, else the folders the application browses.
QStringList rootsOf(const Options& options);

} // namespace ArchiveTool
