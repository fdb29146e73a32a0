// vx-archive delete: plans the deletion of finished recordings and, with --yes, does it.
#pragma once

#include <QStringList>

int runDeleteCommand(const QStringList& args);
