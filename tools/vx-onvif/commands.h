// The commands of vx-onvif; each takes the arguments after its name and
// returns the exit status.
#pragma once

// vx-onvif discover [--seconds N] [--interface ADDR]
int cmd_discover(int argc, char** argv);

// vx-onvif read --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]
//                [--media 1|2|auto] [--timeout MS] [--snapshot-out FILE]
int cmd_read(int argc, char** argv);

// vx-onvif recordings --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]
//                      [--timeout MS] [--poll-ms MS]
int cmd_recordings(int argc, char** argv);

// vx-onvif events --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]
//                  [--timeout MS] [--seconds N] [--pull] [--listen ADDR] [--listen-port PORT]
int cmd_events(int argc, char** argv);

// vx-onvif time [device options] [--set computer|ntp|"YYYY-MM-DD HH:MM:SS"] [--tz TZ]
int cmd_time(int argc, char** argv);

// vx-onvif users [device options] [--add NAME --level L | --set NAME [--level L] | --delete NAME]
int cmd_users(int argc, char** argv);

// vx-onvif imaging [device options] [--source TOKEN] [--set NAME=VALUE]...
int cmd_imaging(int argc, char** argv);
