// vx-archive list: the finished recordings under the roots, by start.
#pragma once

#include <QStringList>

int runListCommand(const QStringList& args);
