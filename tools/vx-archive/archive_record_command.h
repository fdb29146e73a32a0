// vx-archive record: records a stream address into the managed archive as a tile does.
#pragma once

#include <QStringList>

int runRecordCommand(const QStringList& args);
