// vx-archive reclaim: FIFO passes over a root until it is done.
#pragma once

#include <QStringList>

int runReclaimCommand(const QStringList& args);
