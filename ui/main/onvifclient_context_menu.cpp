// The device tree's context menu. Not built yet: a right click says so.
#include "ui/main/onvifclient.h"

#include <QAction>

void OnvifClient::slotDevContextMenu(QPoint)
{
    reportNotAvailable(tr("The device menu"));
}

void OnvifClient::slotChannelSelected(QAction*)
{
    logNotAvailableOnce("slotChannelSelected");
}
