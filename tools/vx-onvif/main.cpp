// vx-onvif: command-line access to cameras through the protocol kit.
#include "base/kit_startup.h"
#include "onvif/onvif_startup.h"
#include "tools/vx-onvif/commands.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Picks the command named by the first argument and runs it. main prepares the process, starts the
// protocol kit, answers requests for help and then searches kCommands; arguments that begin with
// "--" and match no command go to the read. The same table drives the lookup and the help text, so
// a new entry reaches both. What the command returns becomes the exit status of the program.
struct Command {
    // Compared with the whole first argument, so abbreviations do not match.
    const char* name;
    // Gets the arguments after the command word: argv[0] is the first option, not the program
    // name, and argc may be 0.
    int (*run)(int argc, char** argv);
    // usage() indents the first line and adds the last newline; the lines in between must bring
    // their own indentation.
    const char* usage;
};

// The help lists the commands in this order. cmd_time and cmd_users also hold a usage text of
// their own, printed for wrong options, so a change to their options has to be made in both
// places.
const Command kCommands[] = {
    {"discover", cmd_discover,
        "discover [--seconds N] [--interface ADDR]\n"
        "    probe the local networks and print one line per device that answered:\n"
        "    endpoint reference, addresses, types and scopes, separated by tabs"},
    {"read", cmd_read,
        "read --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
        "     [--media 1|2|auto] [--timeout MS] [--snapshot-out FILE]\n"
        "    read the camera as the application does (clock, identity, capabilities,\n"
        "    services, sources, PTZ, configurations, profiles, stream addresses,\n"
        "    snapshot) and print what it learned, one \"key: value\" line per fact;\n"
        "    --auth auto (default) and wsse send a WS-Security UsernameToken, digest\n"
        "    sends none; a camera's 401 is answered with HTTP Digest either way;\n"
        "    --media auto reads over Media2 when the camera offers it; the snapshot\n"
        "    image is downloaded only for --snapshot-out (else its address is printed);\n"
        "    \"vx-onvif --host H ...\" is the same command"},
    {"recordings", cmd_recordings,
        "recordings --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
        "           [--timeout MS] [--poll-ms MS]\n"
        "    list what a recorder holds: the recording summary, the recordings one\n"
        "    search finds (polled every --poll-ms, default 750, until it completes,\n"
        "    16 recordings or 15 s) with source, times, status and tracks, and the\n"
        "    replay address of each (RTP unicast over RTSP); exit 1 when the device\n"
        "    offers no search service or refuses the account"},
    {"events", cmd_events,
        "events --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
        "       [--timeout MS] [--seconds N] [--pull] [--listen ADDR] [--listen-port PORT]\n"
        "    subscribe to the camera's events, pushed to a receiver on ADDR (default: the\n"
        "    address facing the camera; a free port unless given) or pulled (--pull), and\n"
        "    print \"subscribed: push|pull\", then one line per message:\n"
        "    event, time, topic, operation, source, key, data (items Name=Value joined by\n"
        "    ';', control characters escaped), tab separated; after N seconds (default 30)\n"
        "    or a signal, unsubscribe and print \"events: <count>\""},
    {"time", cmd_time,
        "time --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto] [--timeout MS]\n"
        "     [--set computer|ntp|\"YYYY-MM-DD HH:MM:SS\"] [--tz TZ]\n"
        "    print the camera's clock (mode, tz, dst, clock); --set and --tz change it\n"
        "    first with the request the date and time dialog sends (a manual time is\n"
        "    the computer's local time); exit 1 on the camera's error"},
    {"users", cmd_users,
        "users --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto] [--timeout MS]\n"
        "      [--add NAME --level L | --set NAME [--level L] | --delete NAME]\n"
        "    print one \"user: NAME<TAB>LEVEL\" line per account, after adding, changing or\n"
        "    deleting one; the new password is one line of standard input (empty with\n"
        "    --set keeps the camera's); exit 1 on the camera's error"},
    {"imaging", cmd_imaging,
        "imaging --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto] [--timeout MS]\n"
        "        [--source TOKEN] [--set NAME=VALUE]...\n"
        "    print \"NAME: VALUE\" per imaging element of the source (the first one by\n"
        "    default) and \"NAME range: MIN..MAX\" per range; --set changes elements\n"
        "    (Brightness, Exposure.Mode, WhiteBalance.CrGain ...) with the request of the\n"
        "    image settings dialog and prints the read-back; exit 2 for an element the\n"
        "    camera did not report, 1 on the camera's error"},
};

// The caller picks the stream: help that was asked for goes to standard output, where it can be
// piped, and help after a mistake goes to standard error.
void usage(FILE* out)
{
    fprintf(out, "usage: vx-onvif <command> [options]\n\ncommands:\n");
    for (const Command& c : kCommands)
        fprintf(out, "  %s\n", c.usage);
}

} // namespace

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    // By default, writing to a socket or pipe whose other end has closed ends the process. With
    // the signal ignored the write fails with an error, which the calling code can handle.
    signal(SIGPIPE, SIG_IGN);
    // Comes ahead of every command because they work through the kit. It also comes ahead of the
    // help, so --help too needs a successful start.
    if (!onvif_startup()) {
        fprintf(stderr, "vx-onvif: the protocol kit did not start\n");
        return 1;
    }
    // argc is tested first because argv[1] is null when no argument was given, and strcmp must not
    // get that.
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        // A call without arguments counts as a mistake: standard error and status 2. Asked-for
        // help goes to standard output with status 0.
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // The program name and the command word are dropped: "vx-onvif time --host H" has argc 4, and
    // cmd_time gets 2 with "--host" first. The read without a command word drops just the program
    // name, so "vx-onvif --host H" also hands over 2.
    for (const Command& c : kCommands) {
        if (strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    }
    // Options without a command word: the read.
    if (strncmp(argv[1], "--", 2) == 0)
        return cmd_read(argc - 1, argv + 1);
    // "foo" and "-x" end here, while "--bogus" has already gone to the read, which starts with two
    // dashes.
    fprintf(stderr, "vx-onvif: unknown command \"%s\"\n", argv[1]);
    usage(stderr);
    return 2;
}
