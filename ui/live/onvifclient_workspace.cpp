// The live workspace panel: the Cameras, Views and Groups tabs over the device
// panel, the camera filter row, the views and groups list with its menu, the
// startup view choice, the missing-channels notice bar above the wall, the name
// prompt and the one place the stored maps change; also renaming a camera or
// channel and setting its location.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "ui/devices/camera_filter_row.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_group_editor.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QStyle>

namespace {

// Settings key for the location grouping switch, read once while the panel is built and written on
// each successful toggle. Changing the text makes stored choices unreadable, and grouping then
// starts switched off.
const char* const kGroupByLocationKey = "liveWorkspace/v1/groupByLocation";
constexpr int kMaxNameLength = 80;

// Gives a strict order, as std::stable_sort requires: names equal apart from case compare as not
// less in both directions.
bool lessIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// QVariantMap hands out its keys in case-sensitive order, so "Gate" comes before "alley"; the sort
// turns that into alley, Gate. Being stable, it leaves names that differ only in case in their key
// order, so the list does not shuffle between refreshes.
QStringList sortedNames(const QVariantMap& items)
{
    QStringList names = items.keys();
    std::stable_sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

// A text the operator typed as a name: blanks simplified, at most 80 characters.
QString cleanName(const QString& text)
{
    // Blanks are collapsed before the cut, so padding does not use up the 80 characters: "  Front
    // door " becomes "Front door".
    return text.simplified().left(kMaxNameLength);
}

// Runs a text prompt through the prompt seam; empty optional when cancelled.
std::optional<QString> promptText(QWidget* parent, const QString& title, const QString& label, const QString& initial)
{
    // An accepted but empty text comes back as an empty string, not as an empty optional.
    // renameLiveChannel depends on the difference: blank restores the default name, while
    // cancelling changes nothing.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(initial);
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void warn(QWidget* parent, const QString& title, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = title;
    request.text = text;
    Prompt::message(parent, request);
}

} // namespace

// Builds the panel once. The stored maps are read first because the startup choice is filled from
// them further down, and live_ must already exist.
void OnvifClient::initWorkspacePanel()
{
    OnvifClientLive& live = *live_;
    live.views = LiveWorkspace::read(QStringLiteral("views"));
    live.groups = LiveWorkspace::read(QStringLiteral("groups"));

    // The notice bar above the wall.
    auto* bar = new QWidget(ui->mainWidget);
    bar->setObjectName(QStringLiteral("savedViewSummary"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 3, 10, 3);
    live.noticeLabel = new QLabel(bar);
    live.noticeLabel->setTextFormat(Qt::PlainText);
    live.noticeLabel->setWordWrap(true);
    barLayout->addWidget(live.noticeLabel, 1);
    auto* details = new QPushButton(tr("Details\u2026"), bar);
    live.noticeRetry = new QPushButton(tr("Retry available channels"), bar);
    barLayout->addWidget(details);
    barLayout->addWidget(live.noticeRetry);
    ui->mainLayout->insertWidget(0, bar);
    bar->hide();
    live.noticeBar = bar;
    connect(details, &QPushButton::clicked, this, &OnvifClient::showMissingViewChannels);
    connect(live.noticeRetry, &QPushButton::clicked, this, &OnvifClient::retryMissingViewChannels);
    // The two timers are only connected here, not started.
    connect(&live.noticeTimer, &QTimer::timeout, this, &OnvifClient::refreshMissingViewChannels);
    connect(&live.startupTimer, &QTimer::timeout, this, &OnvifClient::tryOpenStartupView);

    QVBoxLayout* panel = ui->leftPanelLayout;
    auto* tabs = new QTabBar(ui->leftWidget);
    tabs->setObjectName(QStringLiteral("liveWorkspaceTabs"));
    tabs->setAccessibleName(tr("Live workspace sections"));
    tabs->setDrawBase(false);
    tabs->setExpanding(true);
    // The tab positions are used as plain numbers elsewhere: 0 is Cameras, 1 Views, 2 Groups.
    // Reordering the tabs means changing slotWorkspaceTabChanged, refreshWorkspaceList,
    // openWorkspaceItem, workspaceListMenu and the new button's handler together.
    tabs->addTab(tr("Cameras"));
    tabs->addTab(tr("Views"));
    tabs->addTab(tr("Groups"));
    // Inserting at the filter box's own index puts the tabs directly above it; the filter row goes
    // to that index plus one, directly below.
    panel->insertWidget(panel->indexOf(ui->editDeviceFilter), tabs);
    live.tabs = tabs;
    ui->editDeviceFilter->setPlaceholderText(tr("Search cameras, channels or locations\u2026"));

    auto* filterRow = new QWidget(ui->leftWidget);
    auto* filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(6);
    filterRow->setStyleSheet(QStringLiteral("QCheckBox { spacing: 4px; }"));
    auto* grouping = new MacCameraFilterRow::CheckBox(tr("Group by location"), filterRow);
    grouping->setObjectName(QStringLiteral("groupCamerasByLocation"));
    grouping->setToolTip(
        tr("Use / between levels, for example Building A / Floor 2. Click a folder arrow to expand or collapse it."));
    auto* maker = new MacCameraFilterRow::CheckBox(tr("Vextora"), filterRow);
    maker->setObjectName(QStringLiteral("filterVextoraDevices"));
    maker->setToolTip(tr("Show only devices that identify as Vextora. This does not change playback or recording."));
    auto* ipv6 = new MacCameraFilterRow::CheckBox(tr("IPv6"), filterRow);
    ipv6->setObjectName(QStringLiteral("filterIpv6Devices"));
    ipv6->setAccessibleName(tr("Show only IPv6 cameras"));
    ipv6->setToolTip(tr("Show LAN cameras with an IPv6 address. This filter does not change the playback address."));
    MacCameraFilterRow::configure(*filterLayout, *filterRow, {grouping, maker, ipv6});
    panel->insertWidget(panel->indexOf(ui->editDeviceFilter) + 1, filterRow);
    live.filterRow = filterRow;
    setCameraFilterControls(maker, ipv6, tabs);
    connect(maker, &QCheckBox::toggled, this, [this] { slotDeviceFilterChanged(ui->editDeviceFilter->text()); });
    connect(ipv6, &QCheckBox::toggled, this, [this] { slotDeviceFilterChanged(ui->editDeviceFilter->text()); });
    connect(ui->devTree, &DeviceTree::cameraFilterResultsChanged, deviceList_, &DeviceListController::updateCameraFilterHint);
    // If the tree refuses the new grouping the handler stops, so the setting is stored only for a
    // mode that took effect. Otherwise the columns are laid out again and the current search text
    // is applied to the changed tree.
    connect(grouping, &QCheckBox::toggled, this, [this](bool on) {
        if (!ui->devTree->setLocationGrouping(on))
            return;
        deviceList_->configureDeviceTreeColumns();
        QSettings().setValue(QLatin1String(kGroupByLocationKey), on);
        slotDeviceFilterChanged(ui->editDeviceFilter->text());
    });
    // Must follow the connect above: a stored true flips the box, and the resulting signal is what
    // applies the grouping to the tree. A stored false matches the box's initial state and emits
    // nothing. live.list is not set yet at this point, so code reached from the handler has to
    // cope with that, as refreshWorkspaceList does.
    grouping->setChecked(QSettings().value(QLatin1String(kGroupByLocationKey), false).toBool());

    auto* list = new QListWidget(ui->leftWidget);
    list->setObjectName(QStringLiteral("liveWorkspaceList"));
    // Without this policy the list would not emit customContextMenuRequested, and the menu
    // connected below would not open.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setAlternatingRowColors(true);
    list->setUniformItemSizes(true);
    // The list takes the place right after the camera tree; slotWorkspaceTabChanged shows one or
    // the other, so they seem to share one area.
    panel->insertWidget(panel->indexOf(ui->devTree) + 1, list, 1);
    list->hide();
    live.list = list;

    auto* startupRow = new QWidget(ui->leftWidget);
    auto* startupLayout = new QHBoxLayout(startupRow);
    startupLayout->setContentsMargins(0, 0, 0, 0);
    auto* startupLabel = new QLabel(tr("On startup:"), startupRow);
    auto* startupChoice = new QComboBox(startupRow);
    startupChoice->setObjectName(QStringLiteral("startupViewChoice"));
    // Sizes the box for eight characters instead of its longest entry, since a view name of up to
    // 80 characters could otherwise force the side panel wider.
    startupChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    startupChoice->setMinimumContentsLength(8);
    startupLabel->setBuddy(startupChoice);
    startupLayout->addWidget(startupLabel);
    startupLayout->addWidget(startupChoice, 1);
    panel->insertWidget(panel->indexOf(list), startupRow);
    startupRow->hide();
    live.startupRow = startupRow;
    live.startupChoice = startupChoice;
    refreshStartupViewChoice();
    // activated fires only when the user picks an entry, so filling the box from code does not
    // write a startup choice back to the settings.
    connect(startupChoice, &QComboBox::activated, this, &OnvifClient::slotStartupViewChosen);

    live.openButton = new QPushButton(tr("Open"), ui->leftWidget);
    live.openButton->setObjectName(QStringLiteral("btnOpenWorkspaceItem"));
    live.newButton = new QPushButton(tr("Save view\u2026"), ui->leftWidget);
    live.newButton->setObjectName(QStringLiteral("btnNewWorkspaceItem"));
    ui->deviceActionsLayout->addWidget(live.openButton);
    ui->deviceActionsLayout->addWidget(live.newButton);
    // The Cameras tab became current when it was added, before currentChanged is connected, so
    // slotWorkspaceTabChanged does not run for it. Whatever belongs to the other tabs is therefore
    // hidden by hand during setup.
    live.openButton->hide();
    live.newButton->hide();

    auto* rename = new QShortcut(QKeySequence(Qt::Key_F2), ui->devTree);
    // WidgetShortcut limits F2 to the moments when the tree itself has the focus, so pressing it
    // in the search box or in the list does not rename a camera.
    rename->setContext(Qt::WidgetShortcut);
    connect(rename, &QShortcut::activated, this,
        [this] { renameLiveChannel(QPersistentModelIndex(ui->devTree->currentDeviceIndex())); });

    connect(tabs, &QTabBar::currentChanged, this, &OnvifClient::slotWorkspaceTabChanged);
    connect(live.openButton, &QPushButton::clicked, this, &OnvifClient::openWorkspaceItem);
    connect(list, &QListWidget::itemActivated, this, &OnvifClient::openWorkspaceItem);
    // Keeps the Open button in step with the selection. refreshWorkspaceList relies on this: it
    // disables the button and lets selecting a row enable it again.
    connect(list, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current) { live_->openButton->setEnabled(current != nullptr); });
    // An empty name stands for a new item; the context menu calls the same two methods with the
    // name of the clicked row.
    connect(live.newButton, &QPushButton::clicked, this, [this] {
        if (live_->tabs->currentIndex() == 2)
            editLiveGroup(QString());
        else
            saveLiveView(QString());
    });
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // the list. exec blocks until the menu closes, so deleting it afterwards is in order; as a
    // child of the main window it would otherwise stay until the window goes.
    connect(list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = workspaceListMenu(pos)) {
            menu->exec(live_->list->viewport()->mapToGlobal(pos));
            delete menu;
        }
    });
}

// Views and Groups share one list, one pair of buttons and one search box, so a switch has to
// relabel them, drop the old search text and have the content filtered afresh.
void OnvifClient::slotWorkspaceTabChanged(int index)
{
    OnvifClientLive& live = *live_;
    const bool cameras = index == 0;
    live.filterRow->setVisible(cameras);
    ui->devTree->setVisible(cameras);
    ui->btnAddDevice->setVisible(cameras);
    ui->btnRefresh->setVisible(cameras);
    ui->labelDeviceSummary->setVisible(cameras);
    live.startupRow->setVisible(index == 1);
    live.list->setVisible(!cameras);
    live.newButton->setVisible(!cameras);
    live.openButton->setVisible(!cameras);
    ui->labelDevices->setText(index == 0 ? tr("Cameras and devices")
            : index == 1                 ? tr("Saved views")
                                         : tr("Camera groups"));
    live.newButton->setText(index == 2 ? tr("New group\u2026") : tr("Save view\u2026"));
    live.list->setAccessibleName(index == 2 ? tr("Camera groups") : tr("Saved views"));
    ui->editDeviceFilter->setPlaceholderText(
        cameras ? tr("Search cameras, channels or locations\u2026") : tr("Filter by name\u2026"));
    // Clearing with signals blocked leaves the explicit call below as the single filter pass of
    // the switch. That call is also needed when the box was already empty, because clear would
    // then emit nothing. The earlier blocking state is put back, not simply set to false.
    const bool blocked = ui->editDeviceFilter->blockSignals(true);
    ui->editDeviceFilter->clear();
    ui->editDeviceFilter->blockSignals(blocked);
    slotDeviceFilterChanged(QString());
}

// Rebuilds the box from the views in memory. Entry 0 carries an empty name and means no startup
// view; with views "alley" and "Gate" and "Gate" chosen, findData returns 2. A name that is not
// found gives -1 and falls back to entry 0.
void OnvifClient::refreshStartupViewChoice()
{
    QComboBox* box = live_->startupChoice;
    if (box == nullptr)
        return;
    // Clearing and refilling moves the current index several times; listeners should not see those
    // passing states.
    const bool blocked = box->blockSignals(true);
    box->clear();
    box->addItem(tr("Do not open a view"), QString());
    for (const QString& name : sortedNames(live_->views))
        box->addItem(name, name);
    const int index = box->findData(LiveWorkspace::startupViewName(live_->views));
    box->setCurrentIndex(index >= 0 ? index : 0);
    box->setEnabled(!live_->views.isEmpty());
    box->blockSignals(blocked);
}

// The choice is kept inside the views map, so changing it means saving that whole map. Picking the
// entry already in force yields an equal map and writes nothing.
void OnvifClient::slotStartupViewChosen(int index)
{
    const QString name = live_->startupChoice->itemData(index).toString();
    const QVariantMap changed = LiveWorkspace::viewsWithStartup(live_->views, name);
    // After a failed save live_->views is unchanged, so the refresh puts the box back on the
    // stored choice. A successful save has already refreshed it.
    if (changed != live_->views && !saveWorkspaceItems(false, changed))
        refreshStartupViewChoice();
}

// Rebuilds the list for the current tab. A non-empty select names the row to make current; an
// empty one keeps the present row, matched by name because the items themselves are replaced.
void OnvifClient::refreshWorkspaceList(const QString& select)
{
    if (!live_ || live_->list.isNull())
        return;
    OnvifClientLive& live = *live_;
    const int tab = workspaceTabs_ != nullptr ? workspaceTabs_->currentIndex() : live.tabs->currentIndex();
    const bool groups = tab == 2;
    const QVariantMap& items = groups ? live.groups : live.views;
    // Left empty for groups, so a group that happens to share the startup view's name is not
    // marked.
    const QString startup = groups ? QString() : LiveWorkspace::startupViewName(live.views);
    const QString filter = ui->editDeviceFilter->text().trimmed();
    QString keep = select;
    // Has to be read before the clear below, which deletes the items.
    if (keep.isEmpty() && live.list->currentItem() != nullptr)
        keep = live.list->currentItem()->text();
    live.list->clear();
    // Stays off unless a row becomes current again, for instance when the kept name no longer
    // exists or the search hides it.
    live.openButton->setEnabled(false);
    for (const QString& name : sortedNames(items)) {
        if (!name.contains(filter, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(name, live.list);
        // A group is stored as a list of channels and a view as a map with a "tiles" list. A
        // missing or differently typed value converts to an empty list and counts as 0.
        const QString detail = groups
            ? tr("%n channel(s)", nullptr, int(items.value(name).toList().size()))
            : tr("%n tile(s)", nullptr, int(items.value(name).toMap().value(QStringLiteral("tiles")).toList().size()));
        if (!startup.isEmpty() && name == startup) {
            item->setIcon(QIcon::fromTheme(QStringLiteral("starred"), style()->standardIcon(QStyle::SP_ArrowForward)));
            QFont font = item->font();
            font.setWeight(QFont::Bold);
            item->setFont(font);
            // The icon and bold type mean nothing to a screen reader, so the same fact is given in
            // words.
            item->setData(Qt::AccessibleDescriptionRole, tr("Opens on startup"));
            item->setToolTip(tr("Opens on startup \u00B7 %1").arg(detail));
        } else {
            item->setToolTip(detail);
        }
        if (name == keep)
            live.list->setCurrentItem(item);
    }
    QString hint;
    // The order matters: rows present, then rows hidden by the search, then nothing stored. Only
    // in the last case does the hint explain how to create an item.
    if (live.list->count() > 0)
        hint = tr("Double-click to open. Right-click to manage.");
    else if (!filter.isEmpty())
        hint = tr("No items match your search.");
    else if (groups)
        hint = tr("Create a group to open related channels together.");
    else
        hint = tr("Arrange LAN channels in the live grid, then save the view here.");
    ui->labelDeviceHint->setText(hint);
}

// Shared by the Open button, activating a row and the menu's Open, and so works on the current
// row. Without a row, or while workspaceBusy reports true, the request is dropped, not queued.
void OnvifClient::openWorkspaceItem()
{
    QListWidgetItem* item = live_->list->currentItem();
    if (item == nullptr || workspaceBusy())
        return;
    // An operator's own choice ends the startup view retries, so that a late retry does not
    // replace what was just opened.
    stopStartupViewRetries();
    const QString name = item->text();
    if (live_->tabs->currentIndex() == 2)
        openLiveGroup(live_->groups.value(name).toList());
    else
        openLiveView(LiveWorkspace::View::fromMap(live_->views.value(name).toMap()), false);
}

// Returns null for a click on the empty part of the list; otherwise the caller has to delete the
// menu.
QMenu* OnvifClient::workspaceListMenu(const QPoint& pos)
{
    QListWidgetItem* item = live_->list->itemAt(pos);
    if (item == nullptr)
        return nullptr;
    // openWorkspaceItem looks at the current row, not at the click position, so the clicked row is
    // made current first.
    live_->list->setCurrentItem(item);
    const QString name = item->text();
    const bool groups = live_->tabs->currentIndex() == 2;
    auto* menu = new QMenu(this);
    connect(menu->addAction(tr("Open")), &QAction::triggered, this, &OnvifClient::openWorkspaceItem);
    // The handlers capture the name and kind by value. Saving rebuilds the list and deletes its
    // items, so a captured item pointer would be left dangling.
    connect(menu->addAction(tr("Rename\u2026")), &QAction::triggered, this,
        [this, name, groups] { renameWorkspaceItem(groups, name); });
    if (groups) {
        connect(menu->addAction(tr("Edit channels\u2026")), &QAction::triggered, this,
            [this, name] { editLiveGroup(name); });
    } else {
        connect(menu->addAction(tr("Update from live grid\u2026")), &QAction::triggered, this,
            [this, name] { saveLiveView(name); });
        connect(menu->addAction(tr("Save as\u2026")), &QAction::triggered, this,
            [this, name] { duplicateLiveView(name); });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Remove\u2026")), &QAction::triggered, this,
        [this, name, groups] { removeWorkspaceItem(groups, name); });
    return menu;
}

void OnvifClient::renameWorkspaceItem(bool groups, const QString& name)
{
    QVariantMap copy = groups ? live_->groups : live_->views;
    // Taking the entry out of the copy first keeps the old name from clashing with itself, so
    // changing "gate" to "Gate" is accepted. If the prompt is cancelled only the copy is lost.
    const QVariant value = copy.take(name);
    const QString newName = availableWorkspaceName(copy, tr("Rename"), name);
    if (newName.isEmpty() || newName == name)
        return;
    copy.insert(newName, value);
    // saveWorkspaceItems has refreshed the list already, but the old name it tried to keep is
    // gone; this second pass selects the renamed row.
    if (saveWorkspaceItems(groups, copy))
        refreshWorkspaceList(newName);
}

void OnvifClient::removeWorkspaceItem(bool groups, const QString& name)
{
    PromptRequest request;
    request.icon = QMessageBox::Question;
    request.title = tr("Remove saved item");
    request.text = tr("Remove \u201C%1\u201D from this list? Cameras and recordings will not be deleted.").arg(name);
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    // Pressing Enter without reading keeps the item.
    request.defaultButton = QMessageBox::Cancel;
    if (Prompt::message(this, request) != QMessageBox::Yes)
        return;
    // Copied after the answer, so the removal is applied to the map as it stands then, not as it
    // was when the question appeared.
    QVariantMap copy = groups ? live_->groups : live_->views;
    copy.remove(name);
    saveWorkspaceItems(groups, copy);
}

// An empty result means cancelled, blank or already taken, and callers just stop; only the taken
// name gets a message. An item being renamed must be left out of items beforehand.
QString OnvifClient::availableWorkspaceName(const QVariantMap& items, const QString& title, const QString& initial)
{
    const std::optional<QString> answer = promptText(this, title, tr("Name:"), initial);
    if (!answer)
        return QString();
    const QString name = cleanName(*answer);
    if (name.isEmpty())
        return QString();
    // A map lookup is case-sensitive and would let "Gate" in beside "gate", so the keys are
    // compared one by one.
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            PromptRequest request;
            request.icon = QMessageBox::Information;
            request.title = title;
            request.text = tr("That name already exists.");
            Prompt::message(this, request);
            return QString();
        }
    }
    return name;
}

// Writes to the settings first and replaces the map in memory only on success, so a failed write
// leaves both as they were. The warning is shown here; callers need only act on the result.
bool OnvifClient::saveWorkspaceItems(bool groups, const QVariantMap& map)
{
    if (!LiveWorkspace::write(groups ? QStringLiteral("groups") : QStringLiteral("views"), map)) {
        warn(this, tr("Live workspace"), tr("Could not save the workspace settings."));
        return false;
    }
    if (groups) {
        live_->groups = map;
    } else {
        live_->views = map;
        // A retry still under way would be working from the earlier views.
        stopStartupViewRetries();
        refreshStartupViewChoice();
    }
    // The empty argument keeps the current row selected if its name survived the change.
    refreshWorkspaceList(QString());
    return true;
}

// The reference shows the live map, whose content changes with the next successful save. Take a
// copy to edit and hand it to saveWorkspaceItems; the same goes for workspaceGroups.
const QVariantMap& OnvifClient::workspaceViews() const
{
    return live_->views;
}

const QVariantMap& OnvifClient::workspaceGroups() const
{
    return live_->groups;
}

// The prompt runs its own event loop, during which the device list can change. The persistent
// index follows its row and turns invalid when the row is removed, which is why it is tested again
// after the prompt.
void OnvifClient::renameLiveChannel(const QPersistentModelIndex& row)
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || !row.isValid())
        return;
    // An empty token stands for the device itself, not one of its channels, and decides the title
    // here and the tile matching below.
    const QString source = model->videoSourceToken(row);
    const LiveWorkspace::Channel channel = DeviceModel::displayChannelFor(model->getOrgData(row), source);
    if (!channel.isValid())
        return;
    const QString title = source.isEmpty() ? tr("Rename device") : tr("Rename channel");
    const std::optional<QString> answer =
        promptText(this, title, tr("Name (leave blank to restore the default):"), model->channelAlias(channel));
    if (!answer || !row.isValid())
        return;
    if (!model->setChannelAlias(channel, cleanName(*answer))) {
        warn(this, title, tr("Could not save the name."));
        return;
    }
    WidgetManager* wall = ui->widgetManager;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        // For a device rename the source is cleared in this local copy, so tiles showing any
        // channel of that device have the same key as the device and are refreshed too. For a
        // channel rename only tiles with that very channel match.
        LiveWorkspace::Channel shown = tile->displayChannel();
        if (source.isEmpty())
            shown.source.clear();
        if (shown.key() == channel.key())
            tile->refreshLiveChannelName();
    }
    // The new name may start or stop matching the search text, so the filter is run again.
    slotDeviceFilterChanged(ui->editDeviceFilter->text());
}

void OnvifClient::editLiveLocation(const QPersistentModelIndex& row)
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || !row.isValid())
        return;
    const QString source = model->videoSourceToken(row);
    // Built with channelFor, while renameLiveChannel uses displayChannelFor; do not swap one for
    // the other without checking which keys the model stores locations under.
    const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(model->getOrgData(row), source);
    if (!channel.isValid())
        return;
    const QString label = source.isEmpty()
        ? tr("Location (use / for levels, leave blank to remove):")
        : tr("Location (use / for levels, leave blank to inherit from the device):");
    const std::optional<QString> answer =
        promptText(this, tr("Set location"), label, model->channelLocation(channel, false));
    if (!answer || !row.isValid())
        return;
    // The text is passed on as typed, without cleanName, so the 80-character cut does not apply to
    // locations.
    if (!model->setChannelLocation(channel, *answer)) {
        warn(this, tr("Set location"), tr("Could not save the location."));
        return;
    }
    slotDeviceFilterChanged(ui->editDeviceFilter->text());
}

// An empty name comes from the New group button, an existing one from the menu. The call blocks
// until the dialog closes, and its result is not used here.
void OnvifClient::editLiveGroup(const QString& name)
{
    LiveGroupEditor editor(this, deviceModel(), name);
    Prompt::exec(editor);
}
