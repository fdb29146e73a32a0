// vx-devices --recordings and --receivers: Recording control and the receiver
// manager run offscreen on a device, their tables printed tab-separated.
#pragma once

#include "app/onvif_device_ex.h"

#include <string>

// Prints "recording:" rows (11 cells), each followed by its "track:" rows, then
// "job:" rows. With startJob or stopJob, presses Start or Stop on that job's row
// and prints the jobs again. 1 (with the reason on stderr) when a read failed or
// the job is not listed.
int printRecorderTables(ONVIF_DEVICE_EX* device, const std::string& startJob, const std::string& stopJob);

// Prints the receiver manager's "receiver:" rows (5 cells). 1 when it read nothing.
int printReceiverRows(ONVIF_DEVICE_EX* device);
