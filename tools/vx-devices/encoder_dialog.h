// vx-devices --encoder and --osds: the encoder dialogs and the OSD list run
// offscreen on the first profile of a device read into the store.
#pragma once

#include "app/onvif_device_ex.h"

#include <string>
#include <vector>

struct EncoderRun {
    bool media2 = false;
    bool audio = false;
    std::vector<std::string> sets; // FIELD=VALUE
    std::string png;
};

// Prints a line per field, sets each FIELD, presses Apply and prints what
// happened. 0 after Apply sent or had nothing to send; 1 on a failed read or a
// write the camera refused; 2 on a FIELD or VALUE that the dialog does not offer.
int runEncoderDialog(ONVIF_DEVICE_EX* device, const EncoderRun& run);

// With addText, first adds a plain-text OSD through the editor (its picture in
// "<png without .png>-editor.png"); then prints one "osd:" line per row of the
// OSD list (its picture in png). 1 when the list cannot be read or the OSD added.
int printOsdRows(ONVIF_DEVICE_EX* device, bool media2, const std::string& addText, const std::string& png);
