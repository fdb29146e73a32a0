// vx-devices --profiles: the channel manager offscreen on a device read into the
// store; its tree printed, a profile created or deleted through its pages.
#pragma once

#include "app/onvif_device_ex.h"

#include <string>

struct ProfilesRun {
    bool media2 = false;
    std::string create; // a name: created from the first video and audio source configurations
    std::string remove; // a token: deleted
    std::string png; // the tree; <png without .png>-create.png and -edit.png the pages
};

// Prints the tree, two spaces per level; after --create or --delete the tree
// again. 1 with the message box's text when the camera refused, or when the
// profiles cannot be read or the token is not listed.
int runProfilesDialog(ONVIF_DEVICE_EX* device, const ProfilesRun& run);
