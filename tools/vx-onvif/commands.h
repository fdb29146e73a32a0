// The commands of vx-onvif; each takes the arguments after its name and
// returns the exit status.
#pragma once

// vx-onvif discover [--seconds N] [--interface ADDR]
int cmd_discover(int argc, char** argv);
