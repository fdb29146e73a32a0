// The channel managers: pages, slots and flow; the camera calls are in
// channel_manager_calls, the rows in profile_tree_entries.
#include "ui/profiles/channel_manager.h"

#include "app/text_field.h"
#include "ui/kit/close_button.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_ChannelManager.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidgetItem>

using namespace channels;

namespace {

// Shows a device's profiles as a tree and creates, edits and deletes them through a Calls object
// made for Media or Media2. The stacked widget switches between the tree (page 0), the create form
// (1) and the edit form (2). Camera work goes through call_->start() with a worker function that
// fills a shared result and a completion that updates the widgets and emits callEnded(). The tree
// opens with bare profile items; pending_ maps them to records inside the reply that shown_ keeps
// alive, and fillProfile() turns a record into rows on first expansion. Writes end in
// writeEnded(), which rebuilds the tree from the profiles in their result.
[[maybe_unused]] const char* const kMessages[] = {
    QT_TRANSLATE_NOOP("ChannelManager", "Channel Manager"),
    QT_TRANSLATE_NOOP("ChannelManager", "Key"),
    QT_TRANSLATE_NOOP("ChannelManager", "Details"),
    QT_TRANSLATE_NOOP("ChannelManager", "fixed"),
    QT_TRANSLATE_NOOP("ChannelManager", "Video Source Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "Audio Source Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "Video Encoder Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "Audio Encoder Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "PTZ Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "Video Analytics Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "Metadata Configuration"),
    QT_TRANSLATE_NOOP("ChannelManager", "Create"),
    QT_TRANSLATE_NOOP("ChannelManager", "Create profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("ChannelManager", "Add source configuration failed! reason : %1"),
    QT_TRANSLATE_NOOP("ChannelManager", "Edit"),
    QT_TRANSLATE_NOOP("ChannelManager", "Edit profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("ChannelManager", "Delete"),
    QT_TRANSLATE_NOOP("ChannelManager", "Delete profile failed! reason %1"),
    QT_TRANSLATE_NOOP("ChannelManager", "Delete profile"),
    QT_TRANSLATE_NOOP("ChannelManager", "Delete profile %1 from %2?"),
    QT_TRANSLATE_NOOP("ChannelManager", "Profile %1 is fixed and cannot be deleted."),
    QT_TRANSLATE_NOOP("ChannelManager2", "Channel Manager"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Key"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Details"),
    QT_TRANSLATE_NOOP("ChannelManager2", "fixed"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Create"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Create profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Edit"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Edit profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Delete"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Delete profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Delete profile"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Delete profile %1 from %2?"),
    QT_TRANSLATE_NOOP("ChannelManager2", "Profile %1 is fixed and cannot be deleted."),
};

// A profile's item carries its fixed flag beside its token.
constexpr int kFixedRole = Qt::UserRole + 1;

} // namespace

ChannelManager::ChannelManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : ChannelManager(device, workers, parent, flags, false)
{
}

// Both public constructors end up here. calls_ is made in the initializer list because
// startOpening() copies it at once for its worker.
ChannelManager::ChannelManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2)
    : DeviceDialog(device, workers, parent, flags, media2 ? "ChannelManager2" : "ChannelManager", media2),
      ui(new Ui_ChannelManager), calls_(Calls::make(media2))
{
    // The camera is asked first: its answer travels while the form is built.
    startOpening();
    // The opening read's completion writes to these widgets, so they have to exist before it is
    // delivered. Nothing that processes events belongs between startOpening() and this call.
    ui->setupUi(this);
    addCloseButton(*this);
    setStatusLabel(ui->labStatus);
    initDialog();
    connSignalSlot();
}

ChannelManager::~ChannelManager() = default;

ChannelManager2::ChannelManager2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : ChannelManager(device, workers, parent, flags, true)
{
}

// Made anew for each use and not stored, because it is built from raw pointers into the device
// record, whose lists can be replaced by a later read. Without a record the three lists are null.
ProfileTreeEntries ChannelManager::entries() const
{
    // The stored record's lists, read here on the UI thread; only the device read's
    // completion (also on this thread) replaces them.
    ONVIF_DEVICE_EX* record = call_->record();
    ONVIF_DEVICE* dev = record != nullptr ? &record->onvif_device : nullptr;
    return ProfileTreeEntries(textContext(), dev != nullptr ? dev->VideoSources : nullptr,
        dev != nullptr ? dev->AudioSources : nullptr, dev != nullptr ? dev->PTZNodes : nullptr);
}

// Calls the given ProfileTreeEntries method on a fresh entries() object. Record is deduced from
// both the method and the pointer, so a mismatch between the two does not compile. A null record
// or parent adds nothing.
template <typename Record>
void ChannelManager::forward(void (ProfileTreeEntries::*entry)(const Record&, QTreeWidgetItem*) const,
    const Record* record, QTreeWidgetItem* parent) const
{
    if (record != nullptr && parent != nullptr)
        (entries().*entry)(*record, parent);
}

// This and the wrappers down to addMetadataConfiguration() differ just in the record type and the
// method they name; the null checks are in forward().
void ChannelManager::addVideoSourceConfiguration(const onvif_VideoSourceConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addVideoSourceConfiguration, record, parent);
}

void ChannelManager::addAudioSourceConfiguration(const onvif_AudioSourceConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addAudioSourceConfiguration, record, parent);
}

void ChannelManager::addVideoSource(const onvif_VideoSource* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addVideoSource, record, parent);
}

void ChannelManager::addImagingSettings(const onvif_ImagingSettings* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addImagingSettings, record, parent);
}

void ChannelManager::addExposure(const onvif_Exposure* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addExposure, record, parent);
}

void ChannelManager::addFocus(const onvif_FocusConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addFocus, record, parent);
}

void ChannelManager::addAudioSource(const onvif_AudioSource* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addAudioSource, record, parent);
}

void ChannelManager::addMulticast(const onvif_MulticastConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addMulticast, record, parent);
}

void ChannelManager::addVideoEncoderConfiguration(const onvif_VideoEncoderConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addVideoEncoderConfiguration, record, parent);
}

void ChannelManager::addVideoEncoder2Configuration(const onvif_VideoEncoder2Configuration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addVideoEncoder2Configuration, record, parent);
}

void ChannelManager::addAudioEncoderConfiguration(const onvif_AudioEncoderConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addAudioEncoderConfiguration, record, parent);
}

void ChannelManager::addAudioEncoder2Configuration(const onvif_AudioEncoder2Configuration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addAudioEncoder2Configuration, record, parent);
}

void ChannelManager::addPTZConfiguration(const onvif_PTZConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addPTZConfiguration, record, parent);
}

void ChannelManager::addPTZNode(const onvif_PTZNode* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addPTZNode, record, parent);
}

void ChannelManager::addVideoAnalyticsConfiguration(const onvif_VideoAnalyticsConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addVideoAnalyticsConfiguration, record, parent);
}

void ChannelManager::addMetadataConfiguration(const onvif_MetadataConfiguration* record, QTreeWidgetItem* parent) const
{
    forward(&ProfileTreeEntries::addMetadataConfiguration, record, parent);
}

void ChannelManager::initDialog()
{
    ui->stackedWidget->setCurrentIndex(0);
    setWindowTitle(text("Channel Manager") + QStringLiteral(" - %1").arg(call_->caption()));
    ui->treeWidget->setColumnCount(2);
    ui->treeWidget->setHeaderLabels({text("Key"), text("Details")});
    ui->treeWidget->setColumnWidth(0, 300);
    // Edit's Apply needs a profile that has been read, which cannot be the case yet.
    ui->btnEditApply->setEnabled(false);
    // Normally the opening read is still running here and the buttons start disabled. If it could
    // not start, readDone_ is already true and they start enabled, since no completion will come
    // to enable them.
    setBusy(!readDone_);
}

void ChannelManager::connSignalSlot()
{
    connect(ui->btnCreate, &QPushButton::clicked, this, &ChannelManager::slotCreate);
    connect(ui->btnDelete, &QPushButton::clicked, this, &ChannelManager::slotDelete);
    connect(ui->btnEdit, &QPushButton::clicked, this, &ChannelManager::slotEdit);
    connect(ui->btnCreateApply, &QPushButton::clicked, this, &ChannelManager::slotCreateApply);
    connect(ui->btnCreateCancel, &QPushButton::clicked, this, &ChannelManager::slotCreateCancel);
    connect(ui->btnEditApply, &QPushButton::clicked, this, &ChannelManager::slotEditApply);
    connect(ui->btnEditCancel, &QPushButton::clicked, this, &ChannelManager::slotEditCancel);
    // The signal also comes for headings inside a profile; they are not in pending_, so
    // fillProfile() ignores them.
    connect(ui->treeWidget, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillProfile(item); });
}

// Switches the buttons that start camera work. The Cancel buttons are left out, so the user can
// leave a page while a call runs.
void ChannelManager::setBusy(bool busy)
{
    for (QPushButton* button : {ui->btnCreate, ui->btnDelete, ui->btnEdit, ui->btnCreateApply})
        button->setEnabled(!busy);
    // Being idle is not enough for Apply: after a failed edit read, setBusy(false) enables the
    // four buttons above and leaves this one off.
    ui->btnEditApply->setEnabled(!busy && editRead_);
}

// Reads the profiles and the source lists in one worker call. It runs before the form is set up,
// so outside the completion it must not touch a widget.
void ChannelManager::startOpening()
{
    struct Opening {
        Profiles profiles;
        Sources sources;
    };
    auto read = std::make_shared<Opening>();
    // The worker gets its own reference to the calls object and so needs nothing from the dialog.
    const std::shared_ptr<const Calls> calls = calls_;
    const bool started = call_->start(DeviceCall::Read,
        [read, calls](ONVIF_DEVICE_EX& working) {
            // Neither read depends on the other's outcome, and the function reports true in any
            // case; whether the profiles arrived is told by profiles.ok.
            calls->readProfiles(&working.onvif_device, read->profiles);
            calls->readSources(&working.onvif_device, read->sources);
            return true;
        },
        [this, read](bool, ONVIF_DEVICE_EX&) {
            readDone_ = true;
            setBusy(false);
            // The shared_ptr made here points at the profiles member but shares ownership of the
            // whole Opening, so the records stay alive while the tree still needs them. If the
            // read failed, the tree is left as it is and the source lists are filled all the same.
            if (read->profiles.ok)
                showProfiles(std::shared_ptr<const Profiles>(read, &read->profiles));
            fillCombo(ui->cmbVideoSourceConfig, read->sources.video);
            fillCombo(ui->cmbAudioSourceConfig, read->sources.audio);
            emit callEnded();
        });
    // Only the flag is set, because the widgets do not exist yet; initDialog() acts on it.
    if (!started)
        readDone_ = true;
}

// Shows the name and stores the token as the item's data, where currentData() and findData() look
// for it. Old items go first, so a box can be filled again.
void ChannelManager::fillCombo(QComboBox* box, const QList<NamedToken>& items)
{
    box->clear();
    for (const NamedToken& item : items)
        box->addItem(item.name, item.token);
}

// Makes a profile's item with its first three rows. The token and the fixed flag go into column
// 0's data, where currentProfileToken() and confirmDelete() read them. The item has no parent, so
// it belongs to the caller.
QTreeWidgetItem* ChannelManager::profileItem(
    const ProfileTreeEntries& rows, const QString& name, const QString& token, bool fixed) const
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, name);
    item->setData(0, Qt::UserRole, token);
    item->setData(0, kFixedRole, fixed);
    rows.row(item, QT_TRANSLATE_NOOP("ChannelManager", "name"), name);
    rows.row(item, QT_TRANSLATE_NOOP("ChannelManager", "token"), token);
    rows.row(item, QT_TRANSLATE_NOOP("ChannelManager", "fixed"), ProfileTreeEntries::boolean(fixed));
    return item;
}

// Adds a titled group under the profile and returns it as the parent for a configuration's rows.
// Callers wrap the title in QT_TRANSLATE_NOOP so that it can be extracted, as this function sees
// just a variable.
QTreeWidgetItem* ChannelManager::heading(const ProfileTreeEntries& rows, QTreeWidgetItem* profile, const char* source)
{
    // The profile item is not in the tree yet: attaching the heading before its
    // rows costs nothing and keeps the order.
    QTreeWidgetItem* item = rows.group(source);
    profile->addChild(item);
    return item;
}

// Builds the complete item of a Media profile. A configuration the profile lacks is a null pointer
// and gets no heading; the order of the checks is the order of the headings in the tree.
QTreeWidgetItem* ChannelManager::channelItem(const ProfileTreeEntries& rows, const ONVIF_PROFILE& p) const
{
    QTreeWidgetItem* item = profileItem(rows, textField(p.Name), textField(p.token), p.fixed != 0);
    if (p.VideoSourceConfiguration)
        rows.addVideoSourceConfiguration(p.VideoSourceConfiguration->VideoSourceConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Video Source Configuration")));
    if (p.AudioSourceConfiguration)
        rows.addAudioSourceConfiguration(p.AudioSourceConfiguration->AudioSourceConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Audio Source Configuration")));
    if (p.VideoEncoderConfiguration)
        rows.addVideoEncoderConfiguration(p.VideoEncoderConfiguration->VideoEncoderConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Video Encoder Configuration")));
    if (p.AudioEncoderConfiguration)
        rows.addAudioEncoderConfiguration(p.AudioEncoderConfiguration->AudioEncoderConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Audio Encoder Configuration")));
    if (p.PTZConfiguration)
        rows.addPTZConfiguration(p.PTZConfiguration->PTZConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "PTZ Configuration")));
    if (p.VideoAnalyticsConfiguration)
        rows.addVideoAnalyticsConfiguration(p.VideoAnalyticsConfiguration->VideoAnalyticsConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Video Analytics Configuration")));
    if (p.MetadataConfiguration)
        rows.addMetadataConfiguration(p.MetadataConfiguration->MetadataConfiguration,
            heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Metadata Configuration")));
    return item;
}

// The Media2 counterpart. Here the configurations are embedded in the profile by value, so flags
// and not pointers tell which are present, and the two encoders use the row builders for the
// Media2 record types.
QTreeWidgetItem* ChannelManager::channelItem(const ProfileTreeEntries& rows, const onvif_MediaProfile& p) const
{
    QTreeWidgetItem* item = profileItem(rows, textField(p.Name), textField(p.token), p.fixed != 0);
    const onvif_ConfigurationSet& c = p.Configurations;
    if (c.VideoSourceFlag)
        rows.addVideoSourceConfiguration(
            c.VideoSource, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Video Source Configuration")));
    if (c.AudioSourceFlag)
        rows.addAudioSourceConfiguration(
            c.AudioSource, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Audio Source Configuration")));
    if (c.VideoEncoderFlag)
        rows.addVideoEncoder2Configuration(
            c.VideoEncoder, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Video Encoder Configuration")));
    if (c.AudioEncoderFlag)
        rows.addAudioEncoder2Configuration(
            c.AudioEncoder, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Audio Encoder Configuration")));
    if (c.PTZFlag)
        rows.addPTZConfiguration(c.PTZ, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "PTZ Configuration")));
    if (c.AnalyticsFlag)
        rows.addVideoAnalyticsConfiguration(
            c.Analytics, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Video Analytics Configuration")));
    if (c.MetadataFlag)
        rows.addMetadataConfiguration(
            c.Metadata, heading(rows, item, QT_TRANSLATE_NOOP("ChannelManager", "Metadata Configuration")));
    return item;
}

// Adds a profile with its rows built at once. The item does not enter pending_, so expanding it
// later builds nothing more.
void ChannelManager::addChannel(const ONVIF_PROFILE& profile)
{
    ui->treeWidget->addTopLevelItem(channelItem(entries(), profile));
}

void ChannelManager::addChannel(const onvif_MediaProfile& profile)
{
    ui->treeWidget->addTopLevelItem(channelItem(entries(), profile));
}

void ChannelManager::showProfiles(std::shared_ptr<const Profiles> profiles)
{
    // A profile's rows are built when it is first expanded: the tree opens with one
    // collapsed item per profile, and a camera of many channels has thousands of rows.
    // The reply is kept until every profile has been filled or the tree is read again.
    ui->treeWidget->clear();
    // The call above deleted the items that serve as keys here, and the stored record pointers
    // lead into the reply that shown_ is about to give up.
    pending_.clear();
    QList<QTreeWidgetItem*> items;
    // Both lists are walked, and an entry gets exactly one of its two pointers. fillProfile()
    // tells the record type by which one is set.
    for (const ONVIF_PROFILE* p = profiles->media; p != nullptr; p = p->next) {
        items.append(pendingItem(textField(p->Name), textField(p->token), p->fixed != 0));
        pending_.insert(items.last(), {p, nullptr});
    }
    for (const _MediaProfileList* p = profiles->media2; p != nullptr; p = p->next) {
        items.append(pendingItem(textField(p->MediaProfile.Name), textField(p->MediaProfile.token),
            p->MediaProfile.fixed != 0));
        pending_.insert(items.last(), {nullptr, &p->MediaProfile});
    }
    // Moved after the loops, since they still read through profiles. The old reply can go because
    // pending_ no longer points into it; a reply without profiles is not kept.
    shown_ = pending_.isEmpty() ? nullptr : std::move(profiles);
    // One insertion for the whole list, so the view is not updated once per profile.
    ui->treeWidget->insertTopLevelItems(0, items);
    // With no current item, slotEdit() and slotDelete() do nothing until the user picks a row.
    ui->treeWidget->setCurrentItem(nullptr);
    ui->treeWidget->clearSelection();
    ui->treeWidget->collapseAll();
}

QTreeWidgetItem* ChannelManager::pendingItem(const QString& name, const QString& token, bool fixed)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, name);
    item->setData(0, Qt::UserRole, token);
    item->setData(0, kFixedRole, fixed);
    // The item has no children yet, and without a forced indicator the user would have no arrow to
    // expand it with.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Builds the rows of a profile the first time they are needed. Its map entry is removed on the
// way, so a second call for the same item does nothing.
void ChannelManager::fillProfile(QTreeWidgetItem* item)
{
    const auto found = pending_.constFind(item);
    if (found == pending_.constEnd())
        return;
    // Copied out because erasing the entry invalidates the iterator. The records it points to
    // belong to shown_, which stays until the end of this function.
    const PendingProfile record = found.value();
    pending_.erase(found);
    // Built apart, then moved under the profile's item with one insertion.
    const ProfileTreeEntries rows = entries();
    // channelItem() makes a whole profile item, of which just the children are wanted. The item
    // already in the tree stays, and with it the selection and the expanded state.
    QTreeWidgetItem* built = record.media != nullptr ? channelItem(rows, *record.media) : channelItem(rows, *record.media2);
    item->addChildren(built->takeChildren());
    // Its children have been taken out, so this frees the empty outer item and none of the rows.
    delete built;
    // The arrow now depends on real children, of which there are at least the name, token and
    // fixed rows.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // With three profiles, expanding the third empties the map and releases the reply. This has to
    // follow the building above, which reads from it.
    if (pending_.isEmpty())
        shown_.reset();
}

// Builds the remaining rows without expanding anything; profiles that were filled before are
// skipped by fillProfile().
void ChannelManager::fillAllProfiles()
{
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); i++)
        fillProfile(ui->treeWidget->topLevelItem(i));
}

// Climbs from the current row to its top-level item, so Edit and Delete work from any row of a
// profile. From a row under a heading that takes two steps. Null when nothing is current.
QTreeWidgetItem* ChannelManager::currentProfileItem() const
{
    QTreeWidgetItem* item = ui->treeWidget->currentItem();
    while (item != nullptr && item->parent() != nullptr)
        item = item->parent();
    return item;
}

QString ChannelManager::currentProfileToken() const
{
    const QTreeWidgetItem* item = currentProfileItem();
    return item != nullptr ? item->data(0, Qt::UserRole).toString() : QString();
}

// Returns true only when the user agreed to the deletion. A fixed profile gets a warning in place
// of the question.
bool ChannelManager::confirmDelete(const QTreeWidgetItem& profile)
{
    // The name as the tree shows it; a nameless profile goes by its token.
    QString shown = profile.text(0);
    if (shown.isEmpty())
        shown = profile.data(0, Qt::UserRole).toString();
    if (profile.data(0, kFixedRole).toBool()) {
        warn(text("Delete"), text("Profile %1 is fixed and cannot be deleted.").arg(shown));
        return false;
    }
    // Both values go into a single arg() call, which replaces the markers in one pass. A profile
    // named "Cam %2" therefore keeps its name, where chained calls would put the caption into it.
    return Prompt::confirmDestructive(
        this, text("Delete profile"), text("Delete profile %1 from %2?").arg(shown, call_->caption()));
}

// Common end of create, edit and delete. The title and message come untranslated and are looked up
// here.
void ChannelManager::writeEnded(
    const std::shared_ptr<WriteResult>& result, const char* title, const char* refusedText)
{
    setBusy(false);
    // The shared_ptr keeps the whole write result alive for the rows still to be built. If the
    // profiles could not be read again, the old tree stays.
    if (result->profiles.ok)
        showProfiles(std::shared_ptr<const Profiles>(result, &result->profiles));
    // Set even if parts were refused, because the rest of the request may have changed the camera.
    changed = true;
    if (!result->refused.isEmpty())
        warn(text(title), text(refusedText).arg(result->refused));
    emit callEnded();
}

void ChannelManager::slotCreate()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void ChannelManager::slotCreateCancel()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void ChannelManager::slotEditCancel()
{
    // The read is cancelled before the page changes, and the buttons are enabled here and not left
    // to the completion of a cancelled read. editRead_ is still false if the read had not
    // finished, so Apply stays off.
    call_->cancelRead();
    setBusy(false);
    ui->stackedWidget->setCurrentIndex(0);
}

void ChannelManager::slotCreateApply()
{
    if (call_->busy())
        return;
    // A snapshot of the form, copied into the worker function, so later changes in the widgets do
    // not reach a request under way.
    CreateRequest request;
    request.name = ui->editChannelName->text();
    // A ticked group counts only with an item selected: an empty list has index -1, and the
    // profile is then requested without that source.
    request.video = ui->grpVideo->isChecked() && ui->cmbVideoSourceConfig->currentIndex() >= 0;
    request.videoToken = ui->cmbVideoSourceConfig->currentData().toString();
    request.audio = ui->grpAudio->isChecked() && ui->cmbAudioSourceConfig->currentIndex() >= 0;
    request.audioToken = ui->cmbAudioSourceConfig->currentData().toString();
    auto result = std::make_shared<WriteResult>();
    const std::shared_ptr<const Calls> calls = calls_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Write,
        [calls, request, result](ONVIF_DEVICE_EX& working) {
            calls->create(&working.onvif_device, request, *result);
            return result->accepted;
        },
        [this, result](bool, ONVIF_DEVICE_EX&) {
            // On refusal the create page stays open with its entries, so the user can correct them
            // and try again. The tree and changed are left alone.
            if (!result->accepted) {
                setBusy(false);
                warn(text("Create"), text("Create profile failed! reason : %1").arg(result->reason));
                emit callEnded();
                return;
            }
            // The profile itself was accepted. A source configuration can still have been refused,
            // which writeEnded() reports with the message given here.
            ui->stackedWidget->setCurrentIndex(0);
            writeEnded(result, "Create", "Add source configuration failed! reason : %1");
        });
    // No completion follows a call that did not start, so the buttons have to be enabled here.
    if (!started)
        setBusy(false);
}

void ChannelManager::slotEdit()
{
    if (call_->busy() || ui->treeWidget->currentItem() == nullptr)
        return;
    // Kept for slotEditApply(), which then writes to the profile the page was opened for and does
    // not look at the tree's selection again.
    editToken_ = currentProfileToken();
    // Reset before the new read, so that Apply cannot go out with the previous profile's state
    // while this one is loading.
    editRead_ = false;
    held_ = {};
    // The position in both arrays is the kind index used for read->offered and read->held, and
    // slotEditApply() repeats the same order. A new kind needs an entry in all four arrays, or its
    // last element is a null pointer.
    const std::array<QComboBox*, EditKindCount> boxes = {
        ui->cmbVideoEncoder, ui->cmbAudioEncoder, ui->cmbVideoAnalytics, ui->cmbPTZ, ui->cmbMetadata};
    const std::array<QCheckBox*, EditKindCount> checks = {
        ui->chkVideoEncoder, ui->chkAudioEncoder, ui->chkVideoAnalytics, ui->chkPTZ, ui->chkMetadata};
    // Empties the page first, so nothing of the profile edited before shows during the read or
    // after a failed one.
    for (int kind = 0; kind < EditKindCount; kind++) {
        boxes[kind]->clear();
        checks[kind]->setChecked(false);
    }
    ui->stackedWidget->setCurrentIndex(2);
    auto read = std::make_shared<EditRead>();
    const std::shared_ptr<const Calls> calls = calls_;
    const QString token = editToken_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Read,
        [read, calls, token](ONVIF_DEVICE_EX& working) {
            calls->readEdit(&working.onvif_device, token, *read);
            return read->profileRead;
        },
        [this, read, boxes, checks](bool, ONVIF_DEVICE_EX&) {
            // Apply stays off for a profile the camera did not answer with: it
            // would remove every configuration the page could not show.
            editRead_ = read->profileRead;
            if (editRead_) {
                // What the profile had when it was read; slotEditApply() passes it to applyEdit()
                // together with the new choices.
                held_ = read->held;
                for (int kind = 0; kind < EditKindCount; kind++) {
                    fillCombo(boxes[kind], read->offered[kind]);
                    // An empty token means that the profile holds no configuration of this kind.
                    // The box then keeps its default item and the check stays off.
                    const int found = read->held[kind].isEmpty() ? -1 : boxes[kind]->findData(read->held[kind]);
                    if (found >= 0) {
                        boxes[kind]->setCurrentIndex(found);
                        checks[kind]->setChecked(true);
                    }
                }
                // The encoder controls follow the matching source: a profile without a video
                // source has its video encoder controls disabled, and likewise for audio.
                ui->chkVideoEncoder->setEnabled(read->hasVideoSource);
                ui->cmbVideoEncoder->setEnabled(read->hasVideoSource);
                ui->chkAudioEncoder->setEnabled(read->hasAudioSource);
                ui->cmbAudioEncoder->setEnabled(read->hasAudioSource);
            }
            setBusy(false);
            emit callEnded();
        });
    if (!started)
        setBusy(false);
}

void ChannelManager::slotEditApply()
{
    // Repeats the condition for the button, because the slot can also be called directly.
    if (call_->busy() || !editRead_)
        return;
    std::array<EditChoice, EditKindCount> choice;
    const std::array<QComboBox*, EditKindCount> boxes = {
        ui->cmbVideoEncoder, ui->cmbAudioEncoder, ui->cmbVideoAnalytics, ui->cmbPTZ, ui->cmbMetadata};
    const std::array<QCheckBox*, EditKindCount> checks = {
        ui->chkVideoEncoder, ui->chkAudioEncoder, ui->chkVideoAnalytics, ui->chkPTZ, ui->chkMetadata};
    for (int kind = 0; kind < EditKindCount; kind++) {
        // Both values are taken for every kind, ticked or not. The token is that of the item now
        // shown, and empty if the box has no items.
        choice[kind].checked = checks[kind]->isChecked();
        choice[kind].token = boxes[kind]->currentData().toString();
    }
    auto result = std::make_shared<WriteResult>();
    const std::shared_ptr<const Calls> calls = calls_;
    // The token and the held configurations are copied for the worker, so a later slotEdit() that
    // resets the members does not affect this write.
    const QString token = editToken_;
    const auto held = held_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Write,
        [calls, token, choice, held, result](ONVIF_DEVICE_EX& working) {
            // The outcome travels in result, and the true returned after this does not mean that
            // every part was taken; refused parts appear in result->refused.
            calls->applyEdit(&working.onvif_device, token, choice, held, *result);
            return true;
        },
        [this, result](bool, ONVIF_DEVICE_EX&) {
            // Unlike create, an edit returns to the tree in any case, and writeEnded() reports
            // what was refused.
            ui->stackedWidget->setCurrentIndex(0);
            writeEnded(result, "Edit", "Edit profile failed! reason : %1");
        });
    if (!started)
        setBusy(false);
}

void ChannelManager::slotDelete()
{
    const QTreeWidgetItem* profile = currentProfileItem();
    if (call_->busy() || profile == nullptr)
        return;
    // Taken before the question is asked. Once it is answered, the code works with this copy and
    // no longer with the tree item, which may have been replaced meanwhile.
    const QString token = currentProfileToken();
    // Asked first; a fixed profile is refused here, with nothing sent.
    if (!confirmDelete(*profile)) {
        // Emitted although nothing was sent, so whoever waits for callEnded() also learns of a
        // declined or refused deletion.
        emit callEnded();
        return;
    }
    auto result = std::make_shared<WriteResult>();
    const std::shared_ptr<const Calls> calls = calls_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Write,
        [calls, token, result](ONVIF_DEVICE_EX& working) {
            calls->remove(&working.onvif_device, token, *result);
            return result->accepted;
        },
        [this, result](bool, ONVIF_DEVICE_EX&) {
            // A refused deletion leaves the tree and changed as they were and shows the camera
            // call's reason.
            if (!result->accepted) {
                setBusy(false);
                // The two services' messages differ in the colon after "reason"; each has to match
                // its entry in kMessages to be translated.
                warn(text("Delete"),
                    (media2_ ? text("Delete profile failed! reason : %1") : text("Delete profile failed! reason %1"))
                        .arg(result->reason));
                emit callEnded();
                return;
            }
            writeEnded(result, "Delete", "");
        });
    if (!started)
        setBusy(false);
}
