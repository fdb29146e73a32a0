// The device tree's context menu: folder, channel and device menus built from the
// clicked row, its record and the window's host. Shared actions are the window's;
// entries made here carry their row as a persistent index and die with the menu.
#include "ui/devices/device_context_menu.h"

#include "app/device_model.h"
#include "app/live_workspace.h"
#include "ui/devices/device_tree.h"
#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/video_widget.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <cstring>

namespace {

// Texts of the menu's own entries, in the window's translation context.
struct MenuText {
    // Gives this plain struct a static tr() bound to the context OnvifClient. Another context name
    // here would leave the entries without their existing translations.
    Q_DECLARE_TR_FUNCTIONS(OnvifClient)
};

// Reads a fixed-size record field as UTF-8. The strnlen bound means a field filled to its last
// byte without a terminator is still read only to its end: four bytes "abcd" with size 4 give four
// characters, and a leading zero byte gives an empty string.
QString text(const char* field, size_t size)
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

// Takes the bound from the array type, so it accepts real array members only. A char pointer does
// not match and needs the overload with an explicit size.
template <size_t N> QString text(const char (&field)[N])
{
    return text(field, N);
}

// Null counts as not remote, so code that wants a direct device has to test for null as well.
bool isRemote(const ONVIF_DEVICE_EX* device)
{
    return device != nullptr && device->is_p2p != 0;
}

// Only the state value 1 counts as online. Null gives false, so a true result also proves that the
// pointer can be followed.
bool isOnline(const ONVIF_DEVICE_EX* device)
{
    return device != nullptr && device->state == 1;
}

bool hasVideoSourceToken(const ONVIF_PROFILE* profile)
{
    return profile != nullptr && profile->VideoSourceConfiguration != nullptr
        && profile->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken[0] != '\0';
}

// Finds the Media2 profile whose token equals that of the given profile. The comparison stops at
// the terminator or at the size of the ONVIF_PROFILE token field. The result points into the
// device's own list, so it is valid only as long as that list is; null means no profile or no
// match.
const onvif_MediaProfile* media2ProfileFor(const ONVIF_DEVICE& onvif, const ONVIF_PROFILE* profile)
{
    if (profile == nullptr)
        return nullptr;
    for (const _MediaProfileList* p = onvif.MediaProfiles; p != nullptr; p = p->next)
        if (strncmp(p->MediaProfile.token, profile->token, sizeof(profile->token)) == 0)
            return &p->MediaProfile;
    return nullptr;
}

// Whether the current profile has a video (or audio) encoder: the Media2 profile of
// the same token decides when there is one.
bool currentHasEncoder(const ONVIF_DEVICE& onvif, bool video)
{
    const ONVIF_PROFILE* current = onvif.curProfile;
    // A matching Media2 profile settles the answer even when its flag is 0. Example:
    // VideoEncoderFlag 0 gives false although the same profile has a VideoEncoderConfiguration.
    // The older profile's pointers count only when no token matches.
    if (const onvif_MediaProfile* m2 = media2ProfileFor(onvif, current))
        return video ? m2->Configurations.VideoEncoderFlag != 0 : m2->Configurations.AudioEncoderFlag != 0;
    if (current == nullptr)
        return false;
    return video ? current->VideoEncoderConfiguration != nullptr : current->AudioEncoderConfiguration != nullptr;
}

// Holds references only and is a local of build(), so it is gone before the finished menu is used.
// Handlers of menu entries therefore copy host pointers and persistent indexes and must not
// capture this. Entries come in two kinds: add() puts in a shared action as it is, addEntry()
// creates one that belongs to the menu.
class Builder {
public:
    Builder(DeviceTree& tree, DeviceMenuHost& host, DeviceModel& model) : tree(tree), host(host), model(model) {}

    std::unique_ptr<QMenu> folderMenu(const QModelIndex& row, QWidget* window);
    std::unique_ptr<QMenu> channelMenu(const QModelIndex& row, const QModelIndex& deviceRow, QWidget* window);
    std::unique_ptr<QMenu> deviceMenu(const QModelIndex& row);

private:
    // The menu shows the shared action without owning it, so deleting the menu leaves the action
    // alive. Text, check mark and enabled state are the shared ones, and a change to them shows
    // wherever the action is used.
    QAction* add(QMenu& menu, DeviceAction action) const
    {
        QAction* shared = host.sharedAction(action);
        menu.addAction(shared);
        return shared;
    }
    // QMenu::addAction(label) makes the menu the owner of the new action. The menu is also the
    // context object of the connection, so the handler is dropped together with the menu.
    template <typename Fn> QAction* addEntry(QMenu& menu, const QString& label, Fn&& fn) const
    {
        QAction* entry = menu.addAction(label);
        QObject::connect(entry, &QAction::triggered, &menu, std::forward<Fn>(fn));
        return entry;
    }
    // A greyed line that only tells why something is not offered; it has no handler.
    void addDisabled(QMenu& menu, const QString& label) const { menu.addAction(label)->setEnabled(false); }
    void addAudioEntry(QMenu& menu, const ONVIF_DEVICE_EX* device, const QString& source) const;
    void addGuarded(QMenu& menu, DeviceAction action, const QPersistentModelIndex& deviceRow) const;
    bool guardHolds(const QPersistentModelIndex& deviceRow) const;
    void addRemoteSettings(QMenu& menu, ONVIF_DEVICE_EX* device, const QPersistentModelIndex& deviceRow) const;
    void addRemoteProfiles(QMenu& menu, ONVIF_DEVICE_EX* device, const QPersistentModelIndex& deviceRow) const;
    void addDirectSettings(QMenu& menu, ONVIF_DEVICE_EX* device) const;
    void addDirectProfiles(QMenu& menu, ONVIF_DEVICE_EX* device) const;

    DeviceTree& tree;
    DeviceMenuHost& host;
    DeviceModel& model;
};

std::unique_ptr<QMenu> Builder::folderMenu(const QModelIndex& row, QWidget* window)
{
    auto menu = std::make_unique<QMenu>(window);
    // Read once, so that label and effect agree: a folder that was open gets "Collapse location"
    // and a click sets it to closed, even if it was toggled in between.
    const bool expanded = tree.isExpanded(row);
    const QPersistentModelIndex folder(row);
    // The click comes after this function has returned, so both the tree and the folder row are
    // checked again then.
    QPointer<DeviceTree> guardedTree(&tree);
    addEntry(*menu, expanded ? MenuText::tr("Collapse location") : MenuText::tr("Expand location"),
        [folder, guardedTree, expanded] {
            if (guardedTree != nullptr && folder.isValid())
                guardedTree->setExpanded(folder, !expanded);
        });
    return menu;
}

// Works with two indexes of the same click: row belongs to the tree's own model and serves
// openRow, deviceRow belongs to the device model and serves the other commands. A direct device's
// channel gets the full list and returns early. Any other gets "Open channel" and, if it has a
// valid display channel, the entries that also work remotely. The tree's current row is left
// unchanged.
std::unique_ptr<QMenu> Builder::channelMenu(const QModelIndex& row, const QModelIndex& deviceRow, QWidget* window)
{
    auto menu = std::make_unique<QMenu>(window);
    DeviceMenuHost* h = &host;
    const QPersistentModelIndex treeRow(row);
    const QPersistentModelIndex channel(deviceRow);
    // Network addresses and remote reads concern the whole device, which is the parent of the
    // channel row.
    const QPersistentModelIndex parentRow(deviceRow.parent());
    ONVIF_DEVICE_EX* device = model.getOrgData(deviceRow);
    const QString source = model.videoSourceToken(deviceRow);

    addEntry(*menu, MenuText::tr("Open channel"), [h, treeRow] { h->openRow(treeRow); });
    if (device != nullptr && !isRemote(device)) {
        addAudioEntry(*menu, device, source);
        addEntry(*menu, MenuText::tr("Local Playback\u2026"), [h, channel] { h->openArchive(channel); });
        addEntry(*menu, MenuText::tr("Rename channel\u2026"), [h, channel] { h->renameRow(channel); });
        addEntry(*menu, MenuText::tr("Set location\u2026"), [h, channel] { h->editLocation(channel); });
        addEntry(*menu, MenuText::tr("Check source for VMS\u2026"), [h, channel] { h->inspectSource(channel); });
        addEntry(*menu, MenuText::tr("Network addresses\u2026"), [h, parentRow] { h->showLanAddresses(parentRow); });
        return menu;
    }
    if (!DeviceModel::displayChannelFor(device, source).isValid())
        return menu;
    addEntry(*menu, MenuText::tr("Rename channel\u2026"), [h, channel] { h->renameRow(channel); });
    // isOnline comes first because it is false for null, which keeps the following accesses from
    // running on a missing record.
    if (isOnline(device) && device->login_required == 0 && device->onvif_device.Capabilities.Imaging.support
        && !host.remoteReadInFlight(parentRow)) {
        // Borrows only the text of the shared action. The shared action works on the tree's
        // current device, which this menu has not set, while this entry passes the clicked channel
        // itself.
        addEntry(*menu, host.sharedAction(DeviceAction::ImageSetting)->text(),
            [h, channel] { h->openImageSettings(channel); });
    }
    if (device != nullptr) {
        // Stops at the first tile that shows the channel, so the menu has at most one details
        // entry even when several tiles show it.
        for (VideoWidget* tile : host.liveTiles()) {
            if (tile != nullptr && tile->isShowingOnvifChannel(device, source)) {
                // The tile may be closed while the menu is open; the click then does nothing.
                QPointer<VideoWidget> shown(tile);
                addEntry(*menu, MenuText::tr("Stream details\u2026"), [shown] {
                    if (shown != nullptr)
                        shown->mediaDialogs().showStreamDetails();
                });
                break;
            }
        }
    }
    return menu;
}

// Listening needs a tile that already plays the channel: that tile adds the audio action itself.
// Without one the menu shows a disabled hint. An empty source asks for a tile showing the device,
// whichever source it plays.
void Builder::addAudioEntry(QMenu& menu, const ONVIF_DEVICE_EX* device, const QString& source) const
{
    if (VideoWidget* tile = DeviceContextMenu::tileShowingChannel(host.liveTiles(), device, source))
        tile->audio().addCameraAudioAction(menu);
    else
        addDisabled(menu, MenuText::tr("Open camera to listen"));
}

// Repeats at click time the conditions under which a remote entry was offered, since the menu may
// have been open while the device went offline, lost its login or began another read. The row has
// to be the tree's current one because the shared action works on the current device, not on the
// row kept in the menu.
bool Builder::guardHolds(const QPersistentModelIndex& deviceRow) const
{
    // Index equality includes the column, so the current index is brought to column 0 first: a
    // current cell at row 3, column 2 is compared as row 3, column 0.
    if (!deviceRow.isValid() || QModelIndex(deviceRow) != tree.currentDeviceIndex().siblingAtColumn(0)
        || host.remoteReadInFlight(deviceRow))
        return false;
    const ONVIF_DEVICE_EX* device = model.getOrgData(deviceRow);
    // isRemote is false for null, so the later accesses run only with a record.
    return isRemote(device) && isOnline(device) && device->onvif_device.curProfile != nullptr
        && device->login_required == 0;
}

// Wraps a shared action in an entry of the menu's own with the same text. A click triggers the
// shared action only if guardHolds() agrees at that moment; otherwise nothing happens. The shared
// action is held weakly, as it does not belong to this menu.
void Builder::addGuarded(QMenu& menu, DeviceAction action, const QPersistentModelIndex& deviceRow) const
{
    QAction* shared = host.sharedAction(action);
    QPointer<QAction> target(shared);
    // The builder lives only while the menu is built: the guard gets its own.
    DeviceTree* t = &tree;
    DeviceMenuHost* h = &host;
    DeviceModel* m = &model;
    addEntry(menu, shared->text(), [t, h, m, deviceRow, target] {
        if (target != nullptr && Builder(*t, *h, *m).guardHolds(deviceRow))
            target->trigger();
    });
}

// Lists the profiles of a remote device; choosing one only moves curProfile in the record and
// calls no host command. The handler keeps the token instead of the profile pointer, because a
// read may replace the list between building the menu and the click.
void Builder::addRemoteProfiles(QMenu& menu, ONVIF_DEVICE_EX* device, const QPersistentModelIndex& deviceRow) const
{
    QMenu* profiles = menu.addMenu(MenuText::tr("Media profiles (configuration)"));
    DeviceTree* t = &tree;
    DeviceMenuHost* h = &host;
    DeviceModel* m = &model;
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next) {
        const QString token = text(p->token);
        // The token is what finds the profile again on a click, so a profile without one is not
        // listed.
        if (token.isEmpty())
            continue;
        const QString name = text(p->Name);
        QAction* entry = profiles->addAction(name.isEmpty() ? token : name);
        entry->setCheckable(true);
        // The mark shows the current profile at the time of building. The entries form no
        // exclusive group, so a click does not clear the mark of the others in this menu.
        entry->setChecked(p == device->onvif_device.curProfile);
        QObject::connect(entry, &QAction::triggered, profiles, [t, h, m, deviceRow, token] {
            // Same row and read checks as in guardHolds(), but without asking for a current
            // profile, since choosing one here is what sets it.
            if (!deviceRow.isValid() || QModelIndex(deviceRow) != t->currentDeviceIndex().siblingAtColumn(0)
                || h->remoteReadInFlight(deviceRow))
                return;
            // The record is fetched anew by row, and isRemote also turns away a null one.
            ONVIF_DEVICE_EX* record = m->getOrgData(deviceRow);
            if (!isRemote(record))
                return;
            const QByteArray wanted = token.toUtf8();
            for (ONVIF_PROFILE* q = record->onvif_device.profiles; q != nullptr; q = q->next) {
                // The list's token goes through the same text conversion as the stored one, so
                // both sides are cut and decoded alike. If no token matches any more, the current
                // profile stays as it was.
                if (text(q->token).toUtf8() == wanted) {
                    record->onvif_device.curProfile = q;
                    return;
                }
            }
        });
    }
}

// Expects a remote device that deviceMenu() found readable. Its commands go through addGuarded(),
// so each is checked again on click; the profile submenu brings its own check.
void Builder::addRemoteSettings(QMenu& menu, ONVIF_DEVICE_EX* device, const QPersistentModelIndex& deviceRow) const
{
    const ONVIF_DEVICE& onvif = device->onvif_device;
    const onvif_Capabilities& caps = onvif.Capabilities;
    addGuarded(menu, DeviceAction::TimeSetting, deviceRow);
    if (caps.Imaging.support && hasVideoSourceToken(onvif.curProfile))
        addGuarded(menu, DeviceAction::ImageSetting, deviceRow);
    // The presence of Media2 profiles picks the one capability that counts. Example: with such
    // profiles, Media2.OSD 0 and Media.OSD 1, no OSD entry appears.
    if (onvif.MediaProfiles != nullptr ? caps.Media2.OSD != 0 : caps.Media.OSD != 0)
        addGuarded(menu, DeviceAction::OsdSetting, deviceRow);
    addRemoteProfiles(menu, device, deviceRow);
    if (currentHasEncoder(onvif, true))
        addGuarded(menu, DeviceAction::VideoEncoding, deviceRow);
    if (currentHasEncoder(onvif, false))
        addGuarded(menu, DeviceAction::AudioEncoding, deviceRow);
    // Support by the device is not enough: the current profile needs a PTZ configuration too.
    if (caps.PTZ.support && onvif.curProfile != nullptr && onvif.curProfile->PTZConfiguration != nullptr)
        addGuarded(menu, DeviceAction::PresetManager, deviceRow);
    if (caps.Recording.support)
        addGuarded(menu, DeviceAction::RecordingControl, deviceRow);
    // Recordings have to be found before they can be played, so both services are required.
    if (caps.Search.support && caps.Replay.support)
        addGuarded(menu, DeviceAction::RecordingReplay, deviceRow);
    if (caps.Device.SystemLogging)
        addGuarded(menu, DeviceAction::SystemLog, deviceRow);
}

// Lists the profiles of a direct device and marks those on screen as live. Unlike the remote list
// it keeps profiles without a token and leaves the choice to the host.
void Builder::addDirectProfiles(QMenu& menu, ONVIF_DEVICE_EX* device) const
{
    // The selected tile takes precedence. If it plays this device, only its token is marked live;
    // if it is empty or shows another camera, the tokens of all visible tiles are collected.
    // Example: tiles play tokens A and B of this device; with the A tile selected only A is
    // marked, with neither selected both are.
    QStringList liveTokens;
    if (VideoWidget* selected = host.selectedTile()) {
        const QString token = selected->liveOnvifProfileToken(device);
        if (!token.isEmpty())
            liveTokens.append(token);
    }
    if (liveTokens.isEmpty()) {
        for (VideoWidget* tile : host.liveTiles()) {
            const QString token = tile != nullptr ? tile->liveOnvifProfileToken(device) : QString();
            if (!token.isEmpty() && !liveTokens.contains(token))
                liveTokens.append(token);
        }
    }
    QMenu* profiles = menu.addMenu(MenuText::tr("Media profiles (configuration)"));
    // QMenu does not show the tooltips of its entries unless told to.
    profiles->setToolTipsVisible(true);
    int number = 0;
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next) {
        // Counts named profiles too, so the number is the position in the list: with "Main" first
        // and an unnamed one second, the second reads "Profile 2".
        number++;
        const QString name = text(p->Name);
        const QString token = text(p->token);
        QString label = name.isEmpty() ? MenuText::tr("Profile %1").arg(number) : name;
        if (!token.isEmpty() && liveTokens.contains(token))
            label = MenuText::tr("%1 (Live)").arg(label);
        QAction* entry = profiles->addAction(label);
        entry->setCheckable(true);
        entry->setChecked(p == device->onvif_device.curProfile);
        // channelSelected receives nothing but the action, so the token travels in its data. It
        // may be empty.
        entry->setData(token);
        entry->setToolTip(MenuText::tr("Select the profile to configure. This does not switch the live video."));
    }
    DeviceMenuHost* h = &host;
    // One connection on the submenu serves all its entries, as QMenu::triggered passes the action
    // that was chosen.
    QObject::connect(profiles, &QMenu::triggered, profiles, [h](QAction* entry) { h->channelSelected(entry); });
}

// Adds shared actions without a guard, which relies on deviceMenu() having made this row the
// current one. The device must not be null. Each entry depends on a capability the device
// reported, apart from time, network and most of the maintenance group.
void Builder::addDirectSettings(QMenu& menu, ONVIF_DEVICE_EX* device) const
{
    const ONVIF_DEVICE& onvif = device->onvif_device;
    const onvif_Capabilities& caps = onvif.Capabilities;
    const bool current = onvif.curProfile != nullptr;
    const bool media = caps.Media.support || caps.Media2.support;
    add(menu, DeviceAction::TimeSetting);
    add(menu, DeviceAction::NetworkSetting);
    // Without profiles the whole media block is left out. With profiles but no current one, the
    // profile submenu and, given a media service, the channel manager still appear, so a profile
    // can be chosen; image, snapshot and encoder entries wait until there is one.
    if (onvif.profiles != nullptr) {
        if (caps.Imaging.support && current)
            add(menu, DeviceAction::ImageSetting);
        if (caps.Media.SnapshotUri && current)
            add(menu, DeviceAction::CaptureSnapshot);
        // Either media service is enough here, whereas the remote menu looks at only one of them.
        if (caps.Media.OSD || caps.Media2.OSD)
            add(menu, DeviceAction::OsdSetting);
        if (media)
            add(menu, DeviceAction::ChannelManager);
        addDirectProfiles(menu, device);
        if (media && current) {
            add(menu, DeviceAction::VideoEncoding);
            add(menu, DeviceAction::AudioEncoding);
        }
    }
    if (caps.PTZ.support)
        add(menu, DeviceAction::PresetManager);
    if (caps.Recording.support)
        add(menu, DeviceAction::RecordingControl);
    if (caps.Search.support && caps.Replay.support)
        add(menu, DeviceAction::RecordingReplay);
    if (caps.Events.support) {
        // The two checkable event actions are shared between devices, so their state is set for
        // this device before they appear in the menu.
        host.syncEventActions(device);
        QMenu* events = menu.addMenu(MenuText::tr("Event"));
        add(*events, DeviceAction::EventSubscribe);
        // Polling needs at least one pull point; support reported with a maximum of 0 adds no
        // entry.
        if (caps.Events.WSPullPointSupport && caps.Events.MaxPullPoints >= 1)
            add(*events, DeviceAction::EventPoll);
        add(*events, DeviceAction::EventViewer);
        add(*events, DeviceAction::EventActionSetting);
    }
    if (caps.Analytics.support && caps.Media2.support)
        add(menu, DeviceAction::AnalyticsSetting);
    if (caps.DeviceIO.support && caps.DeviceIO.RelayOutputs >= 1)
        add(menu, DeviceAction::RelayOutputSetting);
    if (caps.Device.SystemLogging)
        add(menu, DeviceAction::SystemLog);
    if (caps.Receiver.support)
        add(menu, DeviceAction::ReceiverManager);
    menu.addSeparator();
    QMenu* maintain = menu.addMenu(MenuText::tr("Maintain"));
    for (DeviceAction action : {DeviceAction::Reboot, DeviceAction::SoftReset, DeviceAction::HardReset,
             DeviceAction::SystemBackup, DeviceAction::SystemRestore})
        add(*maintain, action);
    if (caps.Device.FirmwareUpgrade)
        add(*maintain, DeviceAction::FirmwareUpgrade);
}

// Serves a click on empty space, on a direct or remote device, and on a row without a record. The
// row first becomes current, then the opening entries, the list commands and the settings follow
// in that order. For an online remote device a read may start halfway through, which decides what
// the rest of the menu can offer.
std::unique_ptr<QMenu> Builder::deviceMenu(const QModelIndex& row)
{
    auto menu = std::make_unique<QMenu>();
    DeviceMenuHost* h = &host;
    if (!row.isValid()) {
        add(*menu, DeviceAction::AddDevice);
        // Clearing and exporting need at least one device in the list; adding and importing do
        // not.
        if (model.rowCount() > 0) {
            add(*menu, DeviceAction::ClearDevices);
            add(*menu, DeviceAction::ExportDeviceList);
        }
        add(*menu, DeviceAction::ImportDeviceList);
        return menu;
    }
    // The shared actions act on the tree's current device.
    tree.setCurrentIndex(row);
    const QPersistentModelIndex treeRow(row);
    // The clicked row is translated into the device model, at column 0. treeRow and deviceRow are
    // indexes of different models and cannot be swapped.
    const QPersistentModelIndex deviceRow(tree.deviceIndex(row).siblingAtColumn(0));
    ONVIF_DEVICE_EX* device = model.getOrgData(deviceRow);
    const bool remote = isRemote(device);
    // A row without a record is neither remote nor direct, so it skips both kinds of entries and
    // still gets the list commands.
    const bool direct = device != nullptr && !remote;
    const bool online = isOnline(device);
    const bool hasChannels = deviceRow.isValid() && model.rowCount(deviceRow) > 0;
    // An empty source asks for the channel of the device as a whole. If there is none, opening,
    // renaming and setting a location are not offered for the device row.
    const bool deviceChannelValid = direct && LiveWorkspace::channelFor(device, QString()).isValid();

    if (direct && hasChannels) {
        addEntry(*menu, MenuText::tr("Open all channels"), [h, deviceRow] { h->showAllChannels(deviceRow); });
    } else if (direct) {
        if (deviceChannelValid)
            addEntry(*menu, MenuText::tr("Open camera"), [h, treeRow] { h->openRow(treeRow); });
    } else if (remote && !hasChannels) {
        // A remote device without channel rows is opened through its own stream address, so it has
        // to be online and have one.
        if (online && device->rtsp[0] != '\0')
            addEntry(*menu, MenuText::tr("Open camera"), [h, treeRow] { h->openRow(treeRow); });
        add(*menu, DeviceAction::AddDevice);
    } else {
        // Reached by a remote device with channels or a row without a record. "Add device" stands
        // in each branch of its own; for a direct device it follows further down.
        add(*menu, DeviceAction::AddDevice);
        if (hasChannels) {
            addEntry(*menu, MenuText::tr("Open all channels"), [h, deviceRow] { h->showAllChannels(deviceRow); });
            menu->addSeparator();
        }
    }

    if (direct) {
        // With several channels the device row does not say which one to hear, so listening is
        // then offered on the channel rows.
        if (!hasChannels)
            addAudioEntry(*menu, device, QString());
        add(*menu, DeviceAction::SetLoginUser);
        add(*menu, DeviceAction::AddDevice);
        menu->addSeparator();
        addEntry(*menu, MenuText::tr("Local Playback\u2026"), [h, deviceRow] { h->openArchive(deviceRow); });
        addEntry(*menu, MenuText::tr("Check source for VMS\u2026"), [h, deviceRow] { h->inspectSource(deviceRow); });
        if (deviceChannelValid) {
            addEntry(*menu, MenuText::tr("Rename device\u2026"), [h, deviceRow] { h->renameRow(deviceRow); });
            addEntry(*menu, MenuText::tr("Set location\u2026"), [h, deviceRow] { h->editLocation(deviceRow); });
        }
        addEntry(*menu, MenuText::tr("Play stream URL\u2026"), [h, deviceRow] { h->playStreamUrl(deviceRow); });
    }

    for (DeviceAction action : {DeviceAction::ModifyDevice, DeviceAction::DeleteDevice, DeviceAction::ClearDevices,
             DeviceAction::ExportDeviceList, DeviceAction::ImportDeviceList})
        add(*menu, action);
    menu->addSeparator();
    // A direct device already got this action above.
    if (!direct)
        add(*menu, DeviceAction::SetLoginUser);

    bool readable = false;
    if (remote && online) {
        // Has to run before the entries that depend on remote settings. The call returns at once,
        // so if it starts a read, remoteReadInFlight is true just below, readable stays false and
        // the menu shows "Reading camera settings…" instead of the settings.
        host.readRemoteOnvif(deviceRow, true);
        // Device may have changed while the read started; look again.
        device = model.getOrgData(deviceRow);
        readable = device != nullptr && device->onvif_device.curProfile != nullptr && device->login_required == 0
            && !host.remoteReadInFlight(deviceRow);
    }
    // The same command in two forms: as the plain shared action for a direct device, and guarded
    // for a remote one, whose state may change while the menu is open.
    if (direct && online)
        add(*menu, DeviceAction::UserManager);
    else if (remote && readable)
        addGuarded(*menu, DeviceAction::UserManager, deviceRow);
    menu->addSeparator();
    add(*menu, DeviceAction::DeviceInformation);
    if (direct)
        addEntry(*menu, MenuText::tr("Network addresses\u2026"), [h, deviceRow] { h->showLanAddresses(deviceRow); });

    // The record is tested again because it was fetched anew after the read call and may be gone.
    if (remote && online && device != nullptr) {
        if (!readable) {
            // Tells a running read from one that left nothing to use, such as a required login or
            // no current profile.
            addDisabled(*menu, host.remoteReadInFlight(deviceRow) ? MenuText::tr("Reading camera settings\u2026")
                                                                 : MenuText::tr("Camera settings unavailable"));
        } else {
            addRemoteSettings(*menu, device, deviceRow);
        }
    }
    if (direct && online)
        addDirectSettings(*menu, device);
    return menu;
}

} // namespace

namespace DeviceContextMenu {

// Finds a tile in one of two ways. With a token the tile has to show exactly that source of the
// device. Without one, a tile that shows the device counts, whatever its source. The first match
// in list order wins, and null entries are skipped.
VideoWidget* tileShowingChannel(const QList<VideoWidget*>& tiles, const ONVIF_DEVICE_EX* device,
    const QString& sourceToken)
{
    if (device == nullptr)
        return nullptr;
    for (VideoWidget* tile : tiles) {
        if (tile == nullptr)
            continue;
        if (!sourceToken.isEmpty()) {
            if (tile->isShowingOnvifChannel(device, sourceToken))
                return tile;
            // A tile that shows another source must not fall through to the looser comparison
            // below.
            continue;
        }
        const LiveWorkspace::Channel shown = tile->workspaceChannel();
        // Builds the channel this device would have with the tile's own source and compares keys,
        // so the source part agrees by construction and only the device decides.
        if (shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, shown.source).key())
            return tile;
    }
    return nullptr;
}

// Chooses the menu by kind of row: location folder first, then a channel, and a device or empty
// space last. The folder is tested on the tree's own index, before it is translated into the
// device model.
std::unique_ptr<QMenu> build(DeviceTree& tree, DeviceMenuHost& host, const QModelIndex& clicked, QWidget* window)
{
    DeviceModel* model = host.deviceModel();
    if (model == nullptr)
        return nullptr;
    Builder builder(tree, host, *model);
    // The sibling is taken from the clicked index's own model, so the result still belongs to the
    // tree. A click on row 4, column 3 becomes row 4, column 0; an invalid click stays invalid and
    // ends in deviceMenu().
    const QModelIndex row =
        clicked.isValid() ? clicked.model()->sibling(clicked.row(), 0, clicked) : QModelIndex();
    if (row.isValid() && tree.isLocationFolder(row))
        return builder.folderMenu(row, window);
    const QModelIndex deviceRow = tree.deviceIndex(row).siblingAtColumn(0);
    // A video source token is what makes a row a channel; a row without one gets the device menu.
    if (deviceRow.isValid() && !model->videoSourceToken(deviceRow).isEmpty())
        return builder.channelMenu(row, deviceRow, window);
    return builder.deviceMenu(row);
}

namespace {

// Walks the menu depth first and appends to one shared list, so a submenu's lines directly follow
// its title. Example: "Maintain" is followed by "  Reboot". The entries of a disabled submenu are
// listed as well, with only the title in brackets.
void describeInto(const QMenu& menu, const QString& indent, QStringList* out)
{
    for (QAction* action : menu.actions()) {
        // Tested first, because a separator has no useful text and would otherwise appear as an
        // empty line.
        if (action->isSeparator()) {
            out->append(indent + QStringLiteral("--"));
            continue;
        }
        const QString label = action->text();
        out->append(indent + (action->isEnabled() ? label : QStringLiteral("[%1]").arg(label)));
        if (const QMenu* sub = action->menu())
            describeInto(*sub, indent + QStringLiteral("  "), out);
    }
}

} // namespace

QStringList describe(const QMenu& menu)
{
    QStringList out;
    describeInto(menu, QString(), &out);
    return out;
}

} // namespace DeviceContextMenu
