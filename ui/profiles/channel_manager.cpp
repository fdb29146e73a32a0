// The channel managers: pages, slots and flow; the camera calls are in
// channel_manager_calls, the rows in profile_tree_entries.
#include "ui/profiles/channel_manager.h"

#include "app/text_field.h"
#include "ui/config/device_call.h"
#include "ui/main/prompt.h"
#include "ui_ChannelManager.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include <functional>

using namespace channels;

namespace {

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
};

} // namespace

ChannelManager::ChannelManager(ONVIF_DEVICE_EX* device, QWidget* parent, Qt::WindowFlags flags)
    : ChannelManager(device, parent, flags, false)
{
}

ChannelManager::ChannelManager(ONVIF_DEVICE_EX* device, QWidget* parent, Qt::WindowFlags flags, bool media2)
    : DialogTitleBar(parent, flags), ui(new Ui_ChannelManager), calls_(Calls::make(media2)), media2_(media2),
      context_(media2 ? "ChannelManager2" : "ChannelManager")
{
    ui->setupUi(this);
    call_ = std::make_unique<DeviceCall>(device, this, ui->labStatus);
    initDialog();
    connSignalSlot();
}

ChannelManager::~ChannelManager() = default;

ChannelManager2::ChannelManager2(ONVIF_DEVICE_EX* device, QWidget* parent, Qt::WindowFlags flags)
    : ChannelManager(device, parent, flags, true)
{
}

QString ChannelManager::text(const char* source) const
{
    return QCoreApplication::translate(context_, source);
}

bool ChannelManager::isIdle() const
{
    return opened_ && !call_->busy();
}

ProfileTreeEntries ChannelManager::entries() const
{
    // The stored record's lists, read here on the UI thread; only the device read's
    // completion (also on this thread) replaces them.
    ONVIF_DEVICE_EX* record = call_->record();
    ONVIF_DEVICE* dev = record != nullptr ? &record->onvif_device : nullptr;
    return ProfileTreeEntries(context_, dev != nullptr ? dev->VideoSources : nullptr,
        dev != nullptr ? dev->AudioSources : nullptr, dev != nullptr ? dev->PTZNodes : nullptr);
}

template <typename Record>
void ChannelManager::forward(void (ProfileTreeEntries::*entry)(const Record&, QTreeWidgetItem*) const,
    const Record* record, QTreeWidgetItem* parent) const
{
    if (record != nullptr && parent != nullptr)
        (entries().*entry)(*record, parent);
}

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

void ChannelManager::warn(const QString& title, const QString& message)
{
    PromptRequest request;
    request.title = title;
    request.text = message;
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

void ChannelManager::initDialog()
{
    ui->stackedWidget->setCurrentIndex(0);
    setWindowTitle(text("Channel Manager") + QStringLiteral(" - %1").arg(call_->host().left(128)));
    ui->treeWidget->setColumnCount(2);
    ui->treeWidget->setHeaderLabels({text("Key"), text("Details")});
    ui->treeWidget->setColumnWidth(0, 300);
    ui->btnEditApply->setEnabled(false);
    startOpening();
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
}

void ChannelManager::setBusy(bool busy)
{
    for (QPushButton* button : {ui->btnCreate, ui->btnDelete, ui->btnEdit, ui->btnCreateApply})
        button->setEnabled(!busy);
    ui->btnEditApply->setEnabled(!busy && editRead_);
}

void ChannelManager::startOpening()
{
    struct Opening {
        Profiles profiles;
        Sources sources;
    };
    auto read = std::make_shared<Opening>();
    const std::shared_ptr<const Calls> calls = calls_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Read,
        [read, calls](ONVIF_DEVICE_EX& working) {
            calls->readProfiles(&working.onvif_device, read->profiles);
            calls->readSources(&working.onvif_device, read->sources);
            return true;
        },
        [this, read](bool, ONVIF_DEVICE_EX&) {
            opened_ = true;
            setBusy(false);
            if (read->profiles.ok)
                showProfiles(read->profiles);
            fillCombo(ui->cmbVideoSourceConfig, read->sources.video);
            fillCombo(ui->cmbAudioSourceConfig, read->sources.audio);
            emit callEnded();
        });
    if (!started) {
        opened_ = true;
        setBusy(false);
    }
}

void ChannelManager::fillCombo(QComboBox* box, const QList<NamedToken>& items)
{
    box->clear();
    for (const NamedToken& item : items)
        box->addItem(item.name, item.token);
}

QTreeWidgetItem* ChannelManager::profileItem(const QString& name, const QString& token, bool fixed)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, name);
    item->setData(0, Qt::UserRole, token);
    const ProfileTreeEntries rows = entries();
    rows.row(item, QT_TRANSLATE_NOOP("ChannelManager", "name"), name);
    rows.row(item, QT_TRANSLATE_NOOP("ChannelManager", "token"), token);
    rows.row(item, QT_TRANSLATE_NOOP("ChannelManager", "fixed"), ProfileTreeEntries::boolean(fixed));
    return item;
}

void ChannelManager::heading(
    QTreeWidgetItem* profile, const char* source, const std::function<void(QTreeWidgetItem*)>& fill)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, text(source));
    fill(item);
    profile->addChild(item);
}

void ChannelManager::addChannel(const ONVIF_PROFILE& p)
{
    QTreeWidgetItem* item = profileItem(textField(p.Name), textField(p.token), p.fixed != 0);
    if (p.VideoSourceConfiguration)
        heading(item, "Video Source Configuration",
            [&](QTreeWidgetItem* h) { addVideoSourceConfiguration(&p.VideoSourceConfiguration->VideoSourceConfiguration, h); });
    if (p.AudioSourceConfiguration)
        heading(item, "Audio Source Configuration",
            [&](QTreeWidgetItem* h) { addAudioSourceConfiguration(&p.AudioSourceConfiguration->AudioSourceConfiguration, h); });
    if (p.VideoEncoderConfiguration)
        heading(item, "Video Encoder Configuration",
            [&](QTreeWidgetItem* h) { addVideoEncoderConfiguration(&p.VideoEncoderConfiguration->VideoEncoderConfiguration, h); });
    if (p.AudioEncoderConfiguration)
        heading(item, "Audio Encoder Configuration",
            [&](QTreeWidgetItem* h) { addAudioEncoderConfiguration(&p.AudioEncoderConfiguration->AudioEncoderConfiguration, h); });
    if (p.PTZConfiguration)
        heading(item, "PTZ Configuration",
            [&](QTreeWidgetItem* h) { addPTZConfiguration(&p.PTZConfiguration->PTZConfiguration, h); });
    if (p.VideoAnalyticsConfiguration)
        heading(item, "Video Analytics Configuration", [&](QTreeWidgetItem* h) {
            addVideoAnalyticsConfiguration(&p.VideoAnalyticsConfiguration->VideoAnalyticsConfiguration, h);
        });
    if (p.MetadataConfiguration)
        heading(item, "Metadata Configuration",
            [&](QTreeWidgetItem* h) { addMetadataConfiguration(&p.MetadataConfiguration->MetadataConfiguration, h); });
    ui->treeWidget->addTopLevelItem(item);
}

void ChannelManager::addChannel(const onvif_MediaProfile& p)
{
    QTreeWidgetItem* item = profileItem(textField(p.Name), textField(p.token), p.fixed != 0);
    const onvif_ConfigurationSet& c = p.Configurations;
    if (c.VideoSourceFlag)
        heading(item, "Video Source Configuration", [&](QTreeWidgetItem* h) { addVideoSourceConfiguration(&c.VideoSource, h); });
    if (c.AudioSourceFlag)
        heading(item, "Audio Source Configuration", [&](QTreeWidgetItem* h) { addAudioSourceConfiguration(&c.AudioSource, h); });
    if (c.VideoEncoderFlag)
        heading(item, "Video Encoder Configuration", [&](QTreeWidgetItem* h) { addVideoEncoder2Configuration(&c.VideoEncoder, h); });
    if (c.AudioEncoderFlag)
        heading(item, "Audio Encoder Configuration", [&](QTreeWidgetItem* h) { addAudioEncoder2Configuration(&c.AudioEncoder, h); });
    if (c.PTZFlag)
        heading(item, "PTZ Configuration", [&](QTreeWidgetItem* h) { addPTZConfiguration(&c.PTZ, h); });
    if (c.AnalyticsFlag)
        heading(item, "Video Analytics Configuration", [&](QTreeWidgetItem* h) { addVideoAnalyticsConfiguration(&c.Analytics, h); });
    if (c.MetadataFlag)
        heading(item, "Metadata Configuration", [&](QTreeWidgetItem* h) { addMetadataConfiguration(&c.Metadata, h); });
    ui->treeWidget->addTopLevelItem(item);
}

void ChannelManager::showProfiles(const Profiles& profiles)
{
    ui->treeWidget->clear();
    for (const ONVIF_PROFILE* p = profiles.media; p != nullptr; p = p->next)
        addChannel(*p);
    for (const _MediaProfileList* p = profiles.media2; p != nullptr; p = p->next)
        addChannel(p->MediaProfile);
    ui->treeWidget->setCurrentItem(nullptr);
    ui->treeWidget->clearSelection();
    ui->treeWidget->collapseAll();
}

QString ChannelManager::currentProfileToken() const
{
    QTreeWidgetItem* item = ui->treeWidget->currentItem();
    if (item == nullptr)
        return QString();
    while (item->parent() != nullptr)
        item = item->parent();
    return item->data(0, Qt::UserRole).toString();
}

void ChannelManager::writeEnded(WriteResult& result, const char* title, const char* refusedText)
{
    setBusy(false);
    if (result.profiles.ok)
        showProfiles(result.profiles);
    changed = true;
    if (!result.refused.isEmpty())
        warn(text(title), text(refusedText).arg(result.refused));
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
    call_->cancelRead();
    setBusy(false);
    ui->stackedWidget->setCurrentIndex(0);
}

void ChannelManager::slotCreateApply()
{
    if (call_->busy())
        return;
    CreateRequest request;
    request.name = ui->editChannelName->text();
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
            if (!result->accepted) {
                setBusy(false);
                warn(text("Create"), text("Create profile failed! reason : %1").arg(result->reason));
                emit callEnded();
                return;
            }
            ui->stackedWidget->setCurrentIndex(0);
            writeEnded(*result, "Create", "Add source configuration failed! reason : %1");
        });
    if (!started)
        setBusy(false);
}

void ChannelManager::slotEdit()
{
    if (call_->busy() || ui->treeWidget->currentItem() == nullptr)
        return;
    editToken_ = currentProfileToken();
    editRead_ = false;
    held_ = {};
    const std::array<QComboBox*, EditKindCount> boxes = {
        ui->cmbVideoEncoder, ui->cmbAudioEncoder, ui->cmbVideoAnalytics, ui->cmbPTZ, ui->cmbMetadata};
    const std::array<QCheckBox*, EditKindCount> checks = {
        ui->chkVideoEncoder, ui->chkAudioEncoder, ui->chkVideoAnalytics, ui->chkPTZ, ui->chkMetadata};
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
                held_ = read->held;
                for (int kind = 0; kind < EditKindCount; kind++) {
                    fillCombo(boxes[kind], read->offered[kind]);
                    const int found = read->held[kind].isEmpty() ? -1 : boxes[kind]->findData(read->held[kind]);
                    if (found >= 0) {
                        boxes[kind]->setCurrentIndex(found);
                        checks[kind]->setChecked(true);
                    }
                }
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
    if (call_->busy() || !editRead_)
        return;
    std::array<EditChoice, EditKindCount> choice;
    const std::array<QComboBox*, EditKindCount> boxes = {
        ui->cmbVideoEncoder, ui->cmbAudioEncoder, ui->cmbVideoAnalytics, ui->cmbPTZ, ui->cmbMetadata};
    const std::array<QCheckBox*, EditKindCount> checks = {
        ui->chkVideoEncoder, ui->chkAudioEncoder, ui->chkVideoAnalytics, ui->chkPTZ, ui->chkMetadata};
    for (int kind = 0; kind < EditKindCount; kind++) {
        choice[kind].checked = checks[kind]->isChecked();
        choice[kind].token = boxes[kind]->currentData().toString();
    }
    auto result = std::make_shared<WriteResult>();
    const std::shared_ptr<const Calls> calls = calls_;
    const QString token = editToken_;
    const auto held = held_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Write,
        [calls, token, choice, held, result](ONVIF_DEVICE_EX& working) {
            calls->applyEdit(&working.onvif_device, token, choice, held, *result);
            return true;
        },
        [this, result](bool, ONVIF_DEVICE_EX&) {
            ui->stackedWidget->setCurrentIndex(0);
            writeEnded(*result, "Edit", "Edit profile failed! reason : %1");
        });
    if (!started)
        setBusy(false);
}

void ChannelManager::slotDelete()
{
    if (call_->busy() || ui->treeWidget->currentItem() == nullptr)
        return;
    const QString token = currentProfileToken();
    auto result = std::make_shared<WriteResult>();
    const std::shared_ptr<const Calls> calls = calls_;
    setBusy(true);
    const bool started = call_->start(DeviceCall::Write,
        [calls, token, result](ONVIF_DEVICE_EX& working) {
            calls->remove(&working.onvif_device, token, *result);
            return result->accepted;
        },
        [this, result](bool, ONVIF_DEVICE_EX&) {
            if (!result->accepted) {
                setBusy(false);
                warn(text("Delete"),
                    (media2_ ? text("Delete profile failed! reason : %1") : text("Delete profile failed! reason %1"))
                        .arg(result->reason));
                emit callEnded();
                return;
            }
            writeEnded(*result, "Delete", "");
        });
    if (!started)
        setBusy(false);
}
