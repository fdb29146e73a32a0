// The live workspace panel: the Cameras, Views and Groups tabs over the device
// panel, the camera filter row, the views and groups list with its menu, the
// startup view choice, the missing-channels notice bar above the wall, the name
// prompt and the one place the stored maps change; also renaming a camera or
// channel and setting its location.
#include "ui/live/live_workspace_panel.h"

#include "app/device_model.h"
#include "ui/devices/camera_filter_row.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_group_editor.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>

namespace {

const char* const kGroupByLocationKey = "liveWorkspace/v1/groupByLocation";
constexpr int kMaxNameLength = 80;

bool lessIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The map returns its keys in case-sensitive order, so "Beta" comes before "alpha"; sorting
// without case puts "alpha" first. The stable sort keeps the map's order for names that differ
// only in case.
QStringList sortedNames(const QVariantMap& items)
{
    QStringList names = items.keys();
    std::stable_sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

// A text the operator typed as a name: blanks simplified, at most 80 characters.
QString cleanName(const QString& text)
{
    // For example, "  Front   door " becomes "Front door". Text made only of blanks becomes empty,
    // which callers have to handle.
    return text.simplified().left(kMaxNameLength);
}

// Runs a text prompt through the prompt seam; empty optional when cancelled.
std::optional<QString> promptText(QWidget* parent, const QString& title, const QString& label, const QString& initial)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(initial);
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The text is returned as typed and may be empty. An accepted empty answer differs from a
    // cancel: the rename and location prompts use it to restore a default.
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

// Only stores the collaborators and connects signals; the widgets come from init(). queue, layouts
// and deviceList are dereferenced here, so they must not be null and must outlive the panel.
LiveWorkspacePanel::LiveWorkspacePanel(const Form& form, WidgetManager* wall, LiveOpenQueue* queue,
    WallLayoutControls* layouts, DeviceListController* deviceList, Hooks hooks, QObject* parent)
    : QObject(parent), form_(form), wall_(wall), queue_(*queue), layouts_(*layouts), deviceList_(*deviceList),
      hooks_(std::move(hooks))
{
    connect(queue, &LiveOpenQueue::workspaceJobDue, this, &LiveWorkspacePanel::playNextWorkspaceChannel);
    connect(queue, &LiveOpenQueue::startupViewPreempted, this, &LiveWorkspacePanel::stopStartupViewRetries);
    connect(queue, &LiveOpenQueue::viewRetriesVoided, this, &LiveWorkspacePanel::invalidateViewRetries);
    // A new layout ends the startup view's wait and voids the view's retries.
    connect(wall, &WidgetManager::layoutChanged, this, &LiveWorkspacePanel::stopStartupViewRetries);
    connect(wall, &WidgetManager::layoutChanged, this, &LiveWorkspacePanel::invalidateViewRetries);
}

LiveWorkspacePanel::~LiveWorkspacePanel() = default;

// Builds the panel's widgets inside the form's existing layouts and must run before the tab, list
// and startup methods that use them. The stored maps are read first, because the startup choice is
// filled from views_ further down.
void LiveWorkspacePanel::init()
{
    views_ = LiveWorkspace::read(QStringLiteral("views"));
    groups_ = LiveWorkspace::read(QStringLiteral("groups"));

    // The notice bar above the wall.
    auto* bar = new QWidget(form_.mainWidget);
    bar->setObjectName(QStringLiteral("savedViewSummary"));
    // A plain QWidget paints a style sheet background only with this attribute.
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 3, 10, 3);
    noticeLabel_ = new QLabel(bar);
    // Plain text keeps markup characters in a message from being rendered as rich text.
    noticeLabel_->setTextFormat(Qt::PlainText);
    noticeLabel_->setWordWrap(true);
    barLayout->addWidget(noticeLabel_, 1);
    auto* details = new QPushButton(tr("Details\u2026"), bar);
    noticeRetry_ = new QPushButton(tr("Retry available channels"), bar);
    barLayout->addWidget(details);
    barLayout->addWidget(noticeRetry_);
    form_.mainLayout->insertWidget(0, bar);
    bar->hide();
    noticeBar_ = bar;
    connect(details, &QPushButton::clicked, this, &LiveWorkspacePanel::showMissingViewChannels);
    connect(noticeRetry_, &QPushButton::clicked, this, &LiveWorkspacePanel::retryMissingViewChannels);
    // The two timers are only connected here, not started.
    connect(&noticeTimer_, &QTimer::timeout, this, &LiveWorkspacePanel::refreshMissingViewChannels);
    connect(&startupTimer_, &QTimer::timeout, this, &LiveWorkspacePanel::tryOpenStartupView);

    QBoxLayout* panel = form_.leftPanelLayout;
    auto* tabs = new QTabBar(form_.leftWidget);
    tabs->setObjectName(QStringLiteral("liveWorkspaceTabs"));
    tabs->setAccessibleName(tr("Live workspace sections"));
    tabs->setDrawBase(false);
    tabs->setExpanding(true);
    tabs->addTab(tr("Cameras"));
    tabs->addTab(tr("Views"));
    tabs->addTab(tr("Groups"));
    // Positions are looked up next to known widgets instead of being fixed. With the filter box at
    // index 2, the tabs take 2, the box moves to 3 and the filter row below is inserted at 4.
    panel->insertWidget(panel->indexOf(form_.deviceFilter), tabs);
    tabs_ = tabs;
    form_.deviceFilter->setPlaceholderText(tr("Search cameras, channels or locations\u2026"));

    auto* filterRow = new QWidget(form_.leftWidget);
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
    panel->insertWidget(panel->indexOf(form_.deviceFilter) + 1, filterRow);
    filterRow_ = filterRow;
    // The controls are handed over before their toggles are connected and before the stored
    // grouping is restored, since both can apply the device filter.
    hooks_.setFilterControls(maker, ipv6, tabs);
    // The search text is read at the time of each toggle, so the check boxes and the search work
    // together.
    connect(maker, &QCheckBox::toggled, this, [this] { deviceList_.applyDeviceFilter(form_.deviceFilter->text()); });
    connect(ipv6, &QCheckBox::toggled, this, [this] { deviceList_.applyDeviceFilter(form_.deviceFilter->text()); });
    connect(form_.devTree, &DeviceTree::cameraFilterResultsChanged, this,
        [this](int count) { deviceList_.updateCameraFilterHint(count); });
    connect(grouping, &QCheckBox::toggled, this, [this](bool on) {
        // If the tree does not take the new grouping, the columns, the stored setting and the
        // filter are left alone.
        if (!form_.devTree->setLocationGrouping(on))
            return;
        deviceList_.configureDeviceTreeColumns();
        QSettings().setValue(QLatin1String(kGroupByLocationKey), on);
        deviceList_.applyDeviceFilter(form_.deviceFilter->text());
    });
    // Set after the connection on purpose: a stored true toggles the box and so runs the handler
    // above, which groups the tree. A stored false changes nothing and emits no signal.
    grouping->setChecked(QSettings().value(QLatin1String(kGroupByLocationKey), false).toBool());

    auto* list = new QListWidget(form_.leftWidget);
    list->setObjectName(QStringLiteral("liveWorkspaceList"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setAlternatingRowColors(true);
    list->setUniformItemSizes(true);
    panel->insertWidget(panel->indexOf(form_.devTree) + 1, list, 1);
    list->hide();
    list_ = list;

    auto* startupRow = new QWidget(form_.leftWidget);
    auto* startupLayout = new QHBoxLayout(startupRow);
    startupLayout->setContentsMargins(0, 0, 0, 0);
    auto* startupLabel = new QLabel(tr("On startup:"), startupRow);
    auto* startupChoice = new QComboBox(startupRow);
    startupChoice->setObjectName(QStringLiteral("startupViewChoice"));
    startupChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    startupChoice->setMinimumContentsLength(8);
    startupLabel->setBuddy(startupChoice);
    startupLayout->addWidget(startupLabel);
    startupLayout->addWidget(startupChoice, 1);
    // Inserted at the list's own index, which places the row between the device tree and the list.
    panel->insertWidget(panel->indexOf(list), startupRow);
    startupRow->hide();
    startupRow_ = startupRow;
    startupChoice_ = startupChoice;
    refreshStartupViewChoice();
    // activated is emitted for the operator's choice only, so filling the box or setting its index
    // from code does not save anything.
    connect(startupChoice, &QComboBox::activated, this, &LiveWorkspacePanel::slotStartupViewChosen);

    openButton_ = new QPushButton(tr("Open"), form_.leftWidget);
    openButton_->setObjectName(QStringLiteral("btnOpenWorkspaceItem"));
    newButton_ = new QPushButton(tr("Save view\u2026"), form_.leftWidget);
    newButton_->setObjectName(QStringLiteral("btnNewWorkspaceItem"));
    form_.deviceActionsLayout->addWidget(openButton_);
    form_.deviceActionsLayout->addWidget(newButton_);
    // The hidden widgets match the Cameras tab, which is current from the start. This state is set
    // by hand because the tab signal is connected only further down.
    openButton_->hide();
    newButton_->hide();

    auto* rename = new QShortcut(QKeySequence(Qt::Key_F2), form_.devTree);
    // F2 works only while the device tree itself has the focus, so it does not react while the
    // operator types in the search box.
    rename->setContext(Qt::WidgetShortcut);
    // The row is passed as a persistent index, because the model may change while the name prompt
    // is open.
    connect(rename, &QShortcut::activated, this,
        [this] { renameLiveChannel(QPersistentModelIndex(form_.devTree->currentDeviceIndex())); });

    // Connected once the widgets exist: the slot uses the list, the startup row and both buttons,
    // while adding the first tab already emits currentChanged.
    connect(tabs, &QTabBar::currentChanged, this, &LiveWorkspacePanel::slotWorkspaceTabChanged);
    connect(openButton_, &QPushButton::clicked, this, &LiveWorkspacePanel::openWorkspaceItem);
    connect(list, &QListWidget::itemActivated, this, &LiveWorkspacePanel::openWorkspaceItem);
    // Clearing the list or losing the current row disables Open; making a row current enables it.
    connect(list, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current) { openButton_->setEnabled(current != nullptr); });
    connect(newButton_, &QPushButton::clicked, this, [this] {
        // Tab 2 is Groups. The empty name asks for a new item; the context menu calls the same
        // methods with the name of an existing one.
        if (tabs_->currentIndex() == 2)
            editLiveGroup(QString());
        else
            saveLiveView(QString());
    });
    connect(list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // There is no menu when the click hits no item. The menu's parent is the window, so
        // without the delete each one would stay in memory until the window goes.
        if (QMenu* menu = workspaceListMenu(pos)) {
            menu->exec(list_->viewport()->mapToGlobal(pos));
            delete menu;
        }
    });
}

// Index 0 is Cameras, 1 is Views and 2 is Groups. The device widgets and the list exclude each
// other, and the startup row belongs to Views alone.
void LiveWorkspacePanel::slotWorkspaceTabChanged(int index)
{
    const bool cameras = index == 0;
    filterRow_->setVisible(cameras);
    form_.devTree->setVisible(cameras);
    form_.addDeviceButton->setVisible(cameras);
    form_.refreshButton->setVisible(cameras);
    form_.deviceSummary->setVisible(cameras);
    startupRow_->setVisible(index == 1);
    list_->setVisible(!cameras);
    newButton_->setVisible(!cameras);
    openButton_->setVisible(!cameras);
    form_.devicesLabel->setText(index == 0 ? tr("Cameras and devices")
            : index == 1                       ? tr("Saved views")
                                               : tr("Camera groups"));
    newButton_->setText(index == 2 ? tr("New group\u2026") : tr("Save view\u2026"));
    list_->setAccessibleName(index == 2 ? tr("Camera groups") : tr("Saved views"));
    form_.deviceFilter->setPlaceholderText(
        cameras ? tr("Search cameras, channels or locations\u2026") : tr("Filter by name\u2026"));
    // The search text of one tab is not carried over to another. Signals are blocked while
    // clearing, and the empty filter is then applied once explicitly, also when the box was
    // already empty and would have signalled nothing.
    const bool blocked = form_.deviceFilter->blockSignals(true);
    form_.deviceFilter->clear();
    form_.deviceFilter->blockSignals(blocked);
    deviceList_.applyDeviceFilter(QString());
}

void LiveWorkspacePanel::refreshStartupViewChoice()
{
    QComboBox* box = startupChoice_;
    // The box does not exist until init() has created it.
    if (box == nullptr)
        return;
    // Clearing and refilling move the current index several times; with signals blocked nobody
    // sees these steps.
    const bool blocked = box->blockSignals(true);
    box->clear();
    box->addItem(tr("Do not open a view"), QString());
    for (const QString& name : sortedNames(views_))
        box->addItem(name, name);
    // findData returns -1 when no entry matches the startup name; the box then falls back to row
    // 0, "Do not open a view".
    const int index = box->findData(LiveWorkspace::startupViewName(views_));
    box->setCurrentIndex(index >= 0 ? index : 0);
    box->setEnabled(!views_.isEmpty());
    box->blockSignals(blocked);
}

void LiveWorkspacePanel::slotStartupViewChosen(int index)
{
    const QString name = startupChoice_->itemData(index).toString();
    const QVariantMap changed = LiveWorkspace::viewsWithStartup(views_, name);
    // An unchanged choice is not written again. If the write fails, the box is put back to the
    // stored choice; on success saveWorkspaceItems has already refreshed it.
    if (changed != views_ && !saveWorkspaceItems(false, changed))
        refreshStartupViewChoice();
}

// Rebuilds the list for the current tab from the maps and the search text. select names the row to
// make current; when it is empty, the row that was current stays so, if it is still listed.
void LiveWorkspacePanel::refreshWorkspaceList(const QString& select)
{
    if (list_.isNull())
        return;
    QTabBar* handed = hooks_.handedTabs();
    // Tabs supplied through the hook take precedence over the panel's own tab bar.
    const int tab = handed != nullptr ? handed->currentIndex() : tabs_->currentIndex();
    const bool groups = tab == 2;
    const QVariantMap& items = groups ? groups_ : views_;
    const QString startup = groups ? QString() : LiveWorkspace::startupViewName(views_);
    const QString filter = form_.deviceFilter->text().trimmed();
    QString keep = select;
    // The text must be read before clear(), which deletes the items.
    if (keep.isEmpty() && list_->currentItem() != nullptr)
        keep = list_->currentItem()->text();
    list_->clear();
    // Stays disabled unless the kept name is found below, where setCurrentItem enables it again
    // through currentItemChanged.
    openButton_->setEnabled(false);
    for (const QString& name : sortedNames(items)) {
        // An empty filter is contained in every name, so it lists everything.
        if (!name.contains(filter, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(name, list_);
        // A group is stored as the list of its channels, a view as a map whose "tiles" entry holds
        // the list; the count comes from one or the other.
        const QString detail = groups
            ? tr("%n channel(s)", nullptr, int(items.value(name).toList().size()))
            : tr("%n tile(s)", nullptr, int(items.value(name).toMap().value(QStringLiteral("tiles")).toList().size()));
        // For groups the startup name is empty, so none of them is marked.
        if (!startup.isEmpty() && name == startup) {
            item->setIcon(QIcon::fromTheme(QStringLiteral("starred"),
                form_.window->style()->standardIcon(QStyle::SP_ArrowForward)));
            QFont font = item->font();
            font.setWeight(QFont::Bold);
            item->setFont(font);
            item->setData(Qt::AccessibleDescriptionRole, tr("Opens on startup"));
            item->setToolTip(tr("Opens on startup \u00B7 %1").arg(detail));
        } else {
            item->setToolTip(detail);
        }
        if (name == keep)
            list_->setCurrentItem(item);
    }
    // The order of the cases matters: an empty list is first put down to the search text, and only
    // without one does the hint explain how to create an item.
    QString hint;
    if (list_->count() > 0)
        hint = tr("Double-click to open. Right-click to manage.");
    else if (!filter.isEmpty())
        hint = tr("No items match your search.");
    else if (groups)
        hint = tr("Create a group to open related channels together.");
    else
        hint = tr("Arrange LAN channels in the live grid, then save the view here.");
    form_.deviceHint->setText(hint);
}

void LiveWorkspacePanel::openWorkspaceItem()
{
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || workspaceBusy())
        return;
    // Opening an item by hand ends the wait for the startup view, so that it cannot replace the
    // chosen item later.
    stopStartupViewRetries();
    const QString name = item->text();
    if (tabs_->currentIndex() == 2)
        openLiveGroup(groups_.value(name).toList());
    else
        openLiveView(LiveWorkspace::View::fromMap(views_.value(name).toMap()), false);
}

// Returns null when there is no item at pos. The caller deletes the menu after showing it.
QMenu* LiveWorkspacePanel::workspaceListMenu(const QPoint& pos)
{
    QListWidgetItem* item = list_->itemAt(pos);
    if (item == nullptr)
        return nullptr;
    // Open works on the current item, so the clicked row has to become current first. The other
    // actions carry the name instead.
    list_->setCurrentItem(item);
    // The actions capture the name by value and not the item, because a list refresh deletes the
    // items.
    const QString name = item->text();
    const bool groups = tabs_->currentIndex() == 2;
    auto* menu = new QMenu(form_.window);
    connect(menu->addAction(tr("Open")), &QAction::triggered, this, &LiveWorkspacePanel::openWorkspaceItem);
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

void LiveWorkspacePanel::renameWorkspaceItem(bool groups, const QString& name)
{
    QVariantMap copy = groups ? groups_ : views_;
    // The entry is taken out before the name check, so it does not collide with itself: "lobby"
    // can be renamed to "Lobby". The value is put back under the new name.
    const QVariant value = copy.take(name);
    const QString newName = availableWorkspaceName(copy, tr("Rename"), name);
    if (newName.isEmpty() || newName == name)
        return;
    copy.insert(newName, value);
    // Saving already refreshes the list, but it looks for the old name; the second refresh selects
    // the renamed item.
    if (saveWorkspaceItems(groups, copy))
        refreshWorkspaceList(newName);
}

void LiveWorkspacePanel::removeWorkspaceItem(bool groups, const QString& name)
{
    PromptRequest request;
    request.icon = QMessageBox::Question;
    request.title = tr("Remove saved item");
    request.text = tr("Remove \u201C%1\u201D from this list? Cameras and recordings will not be deleted.").arg(name);
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    if (Prompt::message(form_.window, request) != QMessageBox::Yes)
        return;
    // The change is made on a copy. If saving fails, the operator is warned and the panel's map
    // still holds the item.
    QVariantMap copy = groups ? groups_ : views_;
    copy.remove(name);
    saveWorkspaceItems(groups, copy);
}

// Returns the cleaned name, or an empty string when the prompt was cancelled, the name is blank or
// it is taken. Callers treat these cases alike and stop.
QString LiveWorkspacePanel::availableWorkspaceName(const QVariantMap& items, const QString& title,
    const QString& initial)
{
    const std::optional<QString> answer = promptText(form_.window, title, tr("Name:"), initial);
    if (!answer)
        return QString();
    const QString name = cleanName(*answer);
    if (name.isEmpty())
        return QString();
    for (auto it = items.begin(); it != items.end(); ++it) {
        // The map itself would accept names that differ only in case, so the comparison is done by
        // hand: with "Lobby" present, "lobby" is refused.
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            PromptRequest request;
            request.icon = QMessageBox::Information;
            request.title = title;
            request.text = tr("That name already exists.");
            Prompt::message(form_.window, request);
            return QString();
        }
    }
    return name;
}

// The single way to change views_ or groups_ after init(). The settings are written first and the
// map is replaced only on success, so a failed write leaves memory as it was.
bool LiveWorkspacePanel::saveWorkspaceItems(bool groups, const QVariantMap& map)
{
    if (!LiveWorkspace::write(groups ? QStringLiteral("groups") : QStringLiteral("views"), map)) {
        warn(form_.window, tr("Live workspace"), tr("Could not save the workspace settings."));
        return false;
    }
    if (groups) {
        groups_ = map;
    } else {
        views_ = map;
        // A change to the saved views ends a pending startup view, and the startup choice is
        // rebuilt because its entries are the view names.
        stopStartupViewRetries();
        refreshStartupViewChoice();
    }
    refreshWorkspaceList(QString());
    return true;
}

// The reference follows later saves; a caller that needs the present state must copy it.
const QVariantMap& LiveWorkspacePanel::workspaceViews() const
{
    return views_;
}

const QVariantMap& LiveWorkspacePanel::workspaceGroups() const
{
    return groups_;
}

// Renames a device or one of its channels: a row without a video source token stands for the
// device, and a name set on it concerns the tiles of each of its channels.
void LiveWorkspacePanel::renameLiveChannel(const QPersistentModelIndex& row)
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || !row.isValid())
        return;
    const QString source = model->videoSourceToken(row);
    const LiveWorkspace::Channel channel = DeviceModel::displayChannelFor(model->getOrgData(row), source);
    if (!channel.isValid())
        return;
    const QString title = source.isEmpty() ? tr("Rename device") : tr("Rename channel");
    const std::optional<QString> answer =
        promptText(form_.window, title, tr("Name (leave blank to restore the default):"), model->channelAlias(channel));
    // The row is checked again because it may have disappeared from the model while the prompt was
    // open.
    if (!answer || !row.isValid())
        return;
    // Unlike the names of views and groups, a blank name is allowed here and restores the default.
    if (!model->setChannelAlias(channel, cleanName(*answer))) {
        warn(form_.window, title, tr("Could not save the name."));
        return;
    }
    WidgetManager* wall = wall_;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        LiveWorkspace::Channel shown = tile->displayChannel();
        // For a device the tile's source is dropped before comparing, so tiles 1 and 3 showing two
        // channels of that device both refresh. For a channel the source stays and only tiles of
        // that channel match.
        if (source.isEmpty())
            shown.source.clear();
        if (shown.key() == channel.key())
            tile->refreshLiveChannelName();
    }
    // Reapplied with the current search text, as the new name may change which rows match.
    deviceList_.applyDeviceFilter(form_.deviceFilter->text());
}

// Follows the same steps as renameLiveChannel, including the second check of the row after the
// prompt, but no tile is refreshed.
void LiveWorkspacePanel::editLiveLocation(const QPersistentModelIndex& row)
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || !row.isValid())
        return;
    const QString source = model->videoSourceToken(row);
    const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(model->getOrgData(row), source);
    if (!channel.isValid())
        return;
    const QString label = source.isEmpty()
        ? tr("Location (use / for levels, leave blank to remove):")
        : tr("Location (use / for levels, leave blank to inherit from the device):");
    const std::optional<QString> answer =
        promptText(form_.window, tr("Set location"), label, model->channelLocation(channel, false));
    if (!answer || !row.isValid())
        return;
    // The text goes to the model as typed; the trimming and the 80-character limit of cleanName
    // are not applied here.
    if (!model->setChannelLocation(channel, *answer)) {
        warn(form_.window, tr("Set location"), tr("Could not save the location."));
        return;
    }
    deviceList_.applyDeviceFilter(form_.deviceFilter->text());
}

// An empty name opens the editor for a new group. The dialog result is not used, so this method
// itself saves nothing.
void LiveWorkspacePanel::editLiveGroup(const QString& name)
{
    LiveGroupEditor editor(this, deviceModel(), name);
    Prompt::exec(editor);
}
