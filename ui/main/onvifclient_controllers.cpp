// The concern controllers: each is made here with what it needs handed in, and
// wired to the window and to the others. The window keeps no concern's state.
#include "ui/main/onvifclient.h"

#include "ui_OnvifClient.h"

void OnvifClient::makeControllers()
{
    // Camera events: intake, actions, motion arming (CameraEventIntake).

    // Live opening: double-click, drop, queue, Play all, LAN open (LiveOpener).

    // Views, groups and the workspace panel (LiveWorkspacePanel).

    // Wall layouts, layout files and the tour (WallLayoutControls).

    // Local recording controls (LiveRecordingControls).

    // Status bar, reachability and discovery (StatusBar).

    // Device list, tree, edit and read (DeviceListController).

}
