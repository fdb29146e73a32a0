// vx-devices: reads a camera over the ONVIF Media service into a device store and
// prints what the device panel shows of it: each row's compact and full name,
// category and status, and per channel the main and the sub stream. --png writes
// a picture of the device tree (offscreen when there is no display); --menu prints
// the context menu of the device row and of each channel row as the window builds it.
// --encoder video|audio opens the encoder dialog on the first profile (--media 1|2
// chooses the service), prints its fields, sets each --set FIELD=VALUE and presses
// Apply; --osds prints the rows of the OSD list (--add-osd TEXT adds a plain-text
// OSD through the editor first). --recordings prints Recording control's tables
// (--start JOB or --stop JOB presses that button on the job's row first and prints
// the jobs again); --receivers prints the receiver manager's rows; --profiles prints
// the channel manager's tree (--create NAME, --delete TOKEN go through its pages first).
#include "app/device_data.h"
#include "app/device_labels.h"
#include "app/device_model.h"
#include "app/live_stream_select.h"
#include "base/kit_startup.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "onvif/onvif_startup.h"
#include "ui/devices/device_context_menu.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/device_tree_columns.h"
#include "tools/vx-devices/encoder_dialog.h"
#include "tools/vx-devices/profiles_dialog.h"
#include "tools/vx-devices/recorder_tables.h"
#include "ui/devices/device_actions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed to stderr after a parse_args error, before exit status 2. An option added to parse_args
// has to be added here by hand.
const char kUsage[] = "usage: vx-devices --host H --port P --user U --password W [--png FILE] [--menu]\n"
                      "       [--media 1|2] [--encoder video|audio [--set FIELD=VALUE]...] [--osds [--add-osd TEXT]] [--css FILE]\n"
                      "       [--recordings [--start JOB | --stop JOB]] [--receivers]\n"
                      "       [--profiles [--create NAME] [--delete TOKEN]]\n";

// The command line as parse_args leaves it. The initial values are what main sees when an option
// is omitted, and an empty string means that the option was not given.
struct Args {
    std::string host;
    int port = 80;
    std::string user;
    std::string password;
    std::string png;
    bool menu = false;
    // parse_args lets only 1 or 2 through. main turns 2 into MediaChoice::Media2 for the read and
    // into the media2 flag of the dialog runs.
    int media = 1;
    std::string encoder; // "video", "audio" or empty
    std::vector<std::string> sets;
    // Also set by --add-osd, which therefore works without --osds.
    bool osds = false;
    std::string addOsd;
    std::string css; // the console's style sheet for the pictures
    bool recordings = false;
    bool receivers = false;
    std::string startJob;
    std::string stopJob;
    bool profiles = false;
    std::string create; // --create NAME
    // Not called after its option because delete is a C++ keyword.
    std::string remove; // --delete TOKEN
};

// The arguments, or an error text.
std::string parse_args(int argc, char** argv, Args* a)
{
    // Options without a value are handled first and continue the loop; whatever gets past them
    // consumes the next argument. A new flag without a value must therefore be tested above the
    // point where the value is taken.
    for (int i = 1; i < argc; i++) {
        const char* name = argv[i];
        if (strcmp(name, "--menu") == 0) {
            a->menu = true;
            continue;
        }
        if (strcmp(name, "--osds") == 0) {
            a->osds = true;
            continue;
        }
        if (strcmp(name, "--recordings") == 0) {
            a->recordings = true;
            continue;
        }
        if (strcmp(name, "--receivers") == 0) {
            a->receivers = true;
            continue;
        }
        if (strcmp(name, "--profiles") == 0) {
            a->profiles = true;
            continue;
        }
        // Comes before the name is checked, so an unknown option in last place is also reported as
        // missing its value.
        if (i + 1 >= argc)
            return std::string("missing value after ") + name;
        // Taken as it stands, even if it looks like an option: "--user --menu" sets the user to
        // "--menu" and prints no menu.
        const char* value = argv[++i];
        if (strcmp(name, "--host") == 0) {
            a->host = value;
        } else if (strcmp(name, "--port") == 0) {
            char* end = nullptr;
            long port = strtol(value, &end, 10);
            // end == value rejects text without digits, and *end rejects a tail as in "80x". A
            // number too large for long is saturated by strtol and then fails the range test.
            if (end == value || *end != '\0' || port < 1 || port > 65535)
                return "--port takes 1 to 65535";
            a->port = int(port);
        } else if (strcmp(name, "--user") == 0) {
            a->user = value;
        } else if (strcmp(name, "--password") == 0) {
            a->password = value;
        } else if (strcmp(name, "--png") == 0) {
            a->png = value;
        } else if (strcmp(name, "--media") == 0) {
            if (strcmp(value, "1") != 0 && strcmp(value, "2") != 0)
                return "--media takes 1 or 2";
            // The text is exactly "1" or "2" here, so subtracting '0' gives 1 or 2.
            a->media = value[0] - '0';
        } else if (strcmp(name, "--encoder") == 0) {
            if (strcmp(value, "video") != 0 && strcmp(value, "audio") != 0)
                return "--encoder takes video or audio";
            a->encoder = value;
        } else if (strcmp(name, "--css") == 0) {
            a->css = value;
        } else if (strcmp(name, "--add-osd") == 0) {
            a->addOsd = value;
            a->osds = true;
        } else if (strcmp(name, "--start") == 0) {
            a->startJob = value;
        } else if (strcmp(name, "--stop") == 0) {
            a->stopJob = value;
        } else if (strcmp(name, "--create") == 0) {
            a->create = value;
        } else if (strcmp(name, "--delete") == 0) {
            a->remove = value;
        } else if (strcmp(name, "--set") == 0) {
            // Repeated --set options add up and keep their order. Other options that take a value
            // keep the last one given.
            a->sets.push_back(value);
        } else {
            return std::string("unknown option ") + name;
        }
    }
    // Checks between options wait until the loop has ended, so their order on the command line
    // does not matter: "--set" may stand before "--encoder".
    if (a->host.empty())
        return "--host is required";
    if (!a->sets.empty() && a->encoder.empty())
        return "--set needs --encoder";
    if ((!a->startJob.empty() || !a->stopJob.empty()) && !a->recordings)
        return "--start and --stop need --recordings";
    if (!a->startJob.empty() && !a->stopJob.empty())
        return "--start and --stop exclude each other";
    if ((!a->create.empty() || !a->remove.empty()) && !a->profiles)
        return "--create and --delete need --profiles";
    // Bounds the text that main hands to onvif_initDevice: 127 is accepted, 128 is refused. size()
    // counts bytes, so a non-ASCII character uses up more than one.
    if (a->host.size() > 127)
        return "--host takes at most 127 characters";
    if (a->user.size() > 31 || a->password.size() > 31)
        return "--user and --password take at most 31 characters";
    return "";
}

// One line of a multi-line text.
std::string oneLine(const QString& text)
{
    // QString::replace changes its object, so it works on a copy of the const argument.
    // "Door\nMain" comes out as "Door | Main", which keeps one row on one output line.
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral(" | ")).toStdString();
}

// Prints one line for the main and one for the sub stream of a channel. token names the video
// source; printRows passes an empty one for a device without channel rows. A kind without a URI
// still gets its line, with "(none)".
void printStreams(const ONVIF_DEVICE_EX* device, const QString& token)
{
    const DeviceFacts facts(device);
    for (StreamKind kind : {StreamKind::Main, StreamKind::Sub}) {
        const OnvifLiveStream s = selectOnvifLiveStream(facts, token, kind);
        printf("    %s: %s profile=%s hasAlternative=%s sharedUri=%s\n", kind == StreamKind::Main ? "main" : "sub",
            s.uri.isEmpty() ? "(none)" : s.uri.toStdString().c_str(), s.profileToken.toStdString().c_str(),
            s.hasAlternative ? "yes" : "no", s.sharedUri ? "yes" : "no");
    }
}

// Walks the two levels of the model: top-level rows are devices, their children are channels.
// Printed numbers start at 1 while model rows start at 0.
void printRows(DeviceModel* model)
{
    for (int r = 0; r < model->rowCount(); r++) {
        const QModelIndex row = model->index(r, 0);
        const ONVIF_DEVICE_EX* device = model->getOrgData(row);
        printf("device %d: %s\n", r + 1, oneLine(model->getDisplayData(row, false).toString()).c_str());
        printf("  full name: %s\n", oneLine(model->getDisplayData(row, true).toString()).c_str());
        printf("  category: %s\n",
            deviceCategoryToText(detectDeviceCategory(DeviceFacts(device))).toStdString().c_str());
        // Column 9 holds the status; main writes to the same column after a successful read,
        // before this listing runs.
        printf("  status: %s\n", model->getDisplayData(row.siblingAtColumn(9), false).toString().toStdString().c_str());
        const int channels = model->rowCount(row);
        // A device without child rows stands for its own single channel, so the streams are
        // printed from the device row. The loop below then runs zero times.
        if (channels == 0) {
            printf("  channel 1 (the device's only channel): %s\n", oneLine(model->deviceRowName(row)).c_str());
            printStreams(device, QString());
        }
        for (int h = 0; h < channels; h++) {
            const QModelIndex channel = model->index(h, 0, row);
            const QString token = model->videoSourceToken(channel);
            printf("  channel %d (%s): %s\n", h + 1, token.toStdString().c_str(),
                oneLine(model->deviceRowName(channel)).c_str());
            printStreams(device, token);
        }
    }
}

// The window's side of the menu as far as a listing needs it: the shared actions as
// the window makes them, no tiles, no remote read; no entry is ever triggered.
class ListingMenuHost : public DeviceMenuHost {
public:
    // The actions are made without a parent, so this object owns them and the destructor deletes
    // them.
    explicit ListingMenuHost(DeviceModel* model) : model(model), actions(makeDeviceActions(nullptr)) {}
    ~ListingMenuHost() override { qDeleteAll(actions); }
    DeviceModel* deviceModel() const override { return model; }
    // The enum value is the index into the list, so the order of makeDeviceActions has to match
    // DeviceAction. QList::value gives a null pointer for an index outside the list.
    QAction* sharedAction(DeviceAction action) const override { return actions.value(int(action)); }
    QList<VideoWidget*> liveTiles() const override { return {}; }
    VideoWidget* selectedTile() const override { return nullptr; }
    bool remoteReadInFlight(const QModelIndex&) const override { return false; }
    void readRemoteOnvif(const QPersistentModelIndex&, bool) override {}
    void syncEventActions(ONVIF_DEVICE_EX*) override {}
    void openRow(const QPersistentModelIndex&) override {}
    void showAllChannels(const QPersistentModelIndex&) override {}
    void renameRow(const QPersistentModelIndex&) override {}
    void editLocation(const QPersistentModelIndex&) override {}
    void inspectSource(const QPersistentModelIndex&) override {}
    void openArchive(const QPersistentModelIndex&) override {}
    void showLanAddresses(const QPersistentModelIndex&) override {}
    void openImageSettings(const QPersistentModelIndex&) override {}
    void playStreamUrl(const QPersistentModelIndex&) override {}
    void channelSelected(QAction*) override {}

private:
    DeviceModel* model;
    QList<QAction*> actions;
};

void printMenu(const char* title, DeviceTree& tree, DeviceMenuHost& host, const QModelIndex& row)
{
    printf("%s\n", title);
    // The menu belongs to this call and is gone before the next row's menu is built. When none is
    // built, the title stands alone in the output.
    const std::unique_ptr<QMenu> menu = DeviceContextMenu::build(tree, host, row, nullptr);
    if (menu == nullptr)
        return;
    for (const QString& line : DeviceContextMenu::describe(*menu))
        printf("%s\n", line.toStdString().c_str());
}

// One tree and one host serve all rows. Both outlive each menu, which printMenu destroys before it
// returns. The tree is never shown; it only gives the menu builder a view on the model.
void printMenus(DeviceModel* model)
{
    DeviceTree tree;
    tree.setModel(model);
    ListingMenuHost host(model);
    for (int r = 0; r < model->rowCount(); r++) {
        const QModelIndex row = model->index(r, 0);
        printMenu(QStringLiteral("menu of device %1:").arg(r + 1).toUtf8().constData(), tree, host, row);
        for (int h = 0; h < model->rowCount(row); h++) {
            const QModelIndex channel = model->index(h, 0, row);
            // The number is filled in first and the token last, so a token that itself contains
            // something like "%1" is not expanded again.
            const QString title = QStringLiteral("menu of channel %1 (%2):").arg(h + 1).arg(model->videoSourceToken(channel));
            printMenu(title.toUtf8().constData(), tree, host, channel);
        }
    }
}

// Draws the model in a view of its own with a fixed size, so the picture does not depend on a
// screen. Returns false when the file cannot be saved.
bool writeTreePicture(DeviceModel* model, const std::string& path)
{
    DeviceTree tree;
    tree.setModel(model);
    // Follows setModel because a view has no columns before it has a model.
    configureDeviceTreeColumns(tree);
    tree.resize(420, 360);
    tree.expandAll();
    tree.show();
    // Lets pending layout and show events run, so that the grab sees the expanded tree.
    QApplication::processEvents();
    return tree.grab().save(QString::fromStdString(path), "PNG");
}

} // namespace

// Parses the arguments, starts Qt and the protocol kit, puts one device into a local store, reads
// the camera into it and then runs one output mode. Exit status 2 stands for a bad command line or
// an unreadable style sheet, 1 for a failed start, read or picture; the dialog and table functions
// supply their own status, which is passed on.
int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    // Writing to a connection that the peer has closed then fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    Args args;
    // Runs before QApplication sees argv, so Qt's own options, such as "-platform", are refused as
    // unknown.
    const std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-devices: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // Has to happen before QApplication is constructed, since that is when the platform plugin is
    // chosen. A QT_QPA_PLATFORM that is already set is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!args.css.empty()) {
        QFile sheet(QString::fromStdString(args.css));
        if (!sheet.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "vx-devices: cannot read %s\n", args.css.c_str());
            return 2;
        }
        // Set on the application before the first widget exists, so the dialogs and the tree are
        // all drawn with it.
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    if (!onvif_startup()) {
        fprintf(stderr, "vx-devices: the protocol kit did not start\n");
        return 1;
    }

    // The store lives on main's stack while the global points at it. Each return below this point
    // therefore clears the devices first, with the pointer still set, and then resets it; a new
    // early return must do the same.
    DeviceData store;
    g_pDevData = &store;
    DeviceModel* model = store.deviceModel;
    model->useCompactRows();

    ONVIF_DEVICE_EX record;
    // Starts every field at zero or null; only flag is set before the record goes to the store.
    // From then on the code works on the pointer that addDevice returns, not on this record.
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = store.addDevice(&record);
    int status = 0;
    if (device == nullptr) {
        fprintf(stderr, "vx-devices: the device store took no device\n");
        status = 1;
    } else {
        ONVIF_DEVICE* onvif = &device->onvif_device;
        // Address, credentials and authentication method must be in place before run_device_read
        // contacts the camera.
        onvif_initDevice(onvif, args.host.c_str(), args.port, 0);
        onvif_SetAuthInfo(onvif, args.user.c_str(), args.password.c_str());
        onvif_SetAuthMethod(onvif, 1);
        const DeviceReadResult read = run_device_read(onvif, args.media == 2 ? MediaChoice::Media2 : MediaChoice::Media1);
        if (!read.ok) {
            fprintf(stderr, "vx-devices: %s\n", read.error.c_str());
            status = 1;
        } else {
            read_device_scopes(onvif);
            // As the window keeps it after a first read: the first profile is current.
            if (onvif->curProfile == nullptr)
                onvif->curProfile = onvif->profiles;
            device->state = 1;
            // The reachability check is over: the row shows the device's state.
            model->setData(model->index(0, 9), QVariant(), Qt::EditRole);
            // Comes after the read and before any listing, because printRows and printMenus take
            // the channels from the device's child rows.
            model->syncVideoChannels(device);
            // The modes are tested in a fixed order and each one returns: recordings and
            // receivers, then profiles, then encoder and OSDs, then the plain listing. With both
            // --recordings and --profiles, only the recorder tables are printed.
            if (args.recordings || args.receivers) {
                if (args.recordings)
                    status = printRecorderTables(device, args.startJob, args.stopJob);
                // Receivers follow only when the recorder tables succeeded, so their status cannot
                // hide an earlier failure.
                if (status == 0 && args.receivers)
                    status = printReceiverRows(device);
                store.clearDevices();
                g_pDevData = nullptr;
                return status;
            }
            if (args.profiles) {
                ProfilesRun run;
                run.media2 = args.media == 2;
                run.create = args.create;
                run.remove = args.remove;
                run.png = args.png;
                status = runProfilesDialog(device, run);
                store.clearDevices();
                g_pDevData = nullptr;
                return status;
            }
            if (!args.encoder.empty() || args.osds) {
                EncoderRun run;
                run.media2 = args.media == 2;
                // With --osds alone this is false and has no effect, because the encoder dialog is
                // not run.
                run.audio = args.encoder == "audio";
                run.sets = args.sets;
                run.png = args.png;
                if (!args.encoder.empty())
                    status = runEncoderDialog(device, run);
                // The list is printed only if the encoder run ended with 0. When both are asked
                // for, --png belongs to the encoder dialog, and the list gets an empty path so
                // that it does not overwrite that picture.
                if (status == 0 && args.osds)
                    status = printOsdRows(device, run.media2, args.addOsd, args.encoder.empty() ? args.png : "");
                store.clearDevices();
                g_pDevData = nullptr;
                return status;
            }
            printRows(model);
            if (args.menu)
                printMenus(model);
            // The text is printed before the picture is tried, so a path that cannot be written
            // still leaves the full listing on stdout.
            if (!args.png.empty() && !writeTreePicture(model, args.png)) {
                fprintf(stderr, "vx-devices: cannot write %s\n", args.png.c_str());
                status = 1;
            }
        }
    }
    store.clearDevices();
    g_pDevData = nullptr;
    return status;
}
