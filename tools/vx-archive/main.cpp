// vx-archive: the local recording archive from a shell: list the finished
// recordings, record a stream address into the managed archive, run the FIFO
// reclaim, delete finished recordings, export a recorded range as a clip and
// write the picture the Local Playback player shows at a time.
#include "tools/vx-archive/archive_delete_command.h"
#include "tools/vx-archive/archive_export_command.h"
#include "tools/vx-archive/archive_frame_command.h"
#include "tools/vx-archive/archive_list_command.h"
#include "tools/vx-archive/archive_reclaim_command.h"
#include "tools/vx-archive/archive_record_command.h"

#include "base/kit_startup.h"
#include "ui/archive/media_backend.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList& args);
};

// The frame command plays through the window's player: it needs a widget
// application (offscreen without a display) and the archive's media back-end.
int runFrame(const QStringList& args)
{
    selectArchiveMediaBackend();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static char name[] = "vx-archive";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    return runFrameCommand(args);
}

// One line per command.
const Command kCommands[] = {
    {"list", runListCommand},
    {"record", runRecordCommand},
    {"reclaim", runReclaimCommand},
    {"delete", runDeleteCommand},
    {"export", runExportCommand},
    {"frame", runFrame},
};

int usage()
{
    fprintf(stderr,
            "usage: vx-archive list [--root DIR]... [--camera KEY] [--day YYYY-MM-DD]\n"
            "       vx-archive record URL --root DIR [-u USER] [-p PASSWORD] [-t tcp|udp] [-s SECONDS]\n"
            "                         [--segment-seconds N] [--name NAME]\n"
            "       vx-archive reclaim --root DIR [--max-used PERCENT]\n"
            "       vx-archive delete [--root DIR]... [--yes]\n"
            "       vx-archive export --camera KEY --from T --to T -o FILE.mkv [--root DIR]...\n"
            "       vx-archive frame --camera KEY --at T -o PNG [--root DIR]...\n"
            "  T: UTC milliseconds or local yyyy-MM-ddTHH:mm:ss[.zzz]\n"
            "  without --root: the application's recording folders\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    // The application's settings name its recording folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("VMS"));
    if (argc < 2)
        return usage();
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (const Command& command : kCommands) {
        if (strcmp(argv[1], command.name) == 0)
            return command.run(args);
    }
    return usage();
}
