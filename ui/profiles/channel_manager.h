// ChannelManager: a camera's media profiles as a tree of their configurations,
// with pages to create a profile from a video and an audio source, to choose the
// encoders, analytics, PTZ and metadata a profile holds, and to delete one. One
// implementation over Media; ChannelManager2 is its Media2 twin on the same form.
// Every camera call is one worker step (buttons disabled meanwhile); a write ends
// with the profiles read again.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"
#include "app/channel_manager_calls.h"
#include "ui/profiles/profile_tree_entries.h"

#include <QHash>
#include <QString>

#include <array>
#include <memory>

class QComboBox;
class QTreeWidgetItem;
class Ui_ChannelManager;

class ChannelManager : public DeviceDialog {
    Q_OBJECT

public:
    ChannelManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~ChannelManager() override;

    // Set once a create, delete or edit apply reached the camera; never cleared.
    bool changed = false;

    // The opening read has ended and no camera call runs.
    // The edit page holds a profile the camera answered with.
    bool editPageRead() const { return editRead_; }
    // Builds the rows of every profile not expanded yet (a profile's rows are made
    // when it is first expanded), as a listing of the whole tree needs them.
    void fillAllProfiles();

signals:
    // A camera step ended and what it brought is shown (messages included); also
    // a delete the operator declined or that was refused before any call.
    void callEnded();

public slots:
    void slotCreate();
    void slotDelete();
    void slotEdit();
    void slotCreateApply();
    void slotCreateCancel();
    void slotEditApply();
    void slotEditCancel();

protected:
    ChannelManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2);

    void addChannel(const ONVIF_PROFILE& profile);
    void addChannel(const onvif_MediaProfile& profile);
    // The tree entries, read against the stored record's source and PTZ node lists.
    ProfileTreeEntries entries() const;

public:
    // The dialog's tree entries: each hangs one record's rows under parent (a row the
    // caller made and attaches), labelled in this dialog's translation context. All
    // forward to entries(), the one builder both variants share.
    void addVideoSourceConfiguration(const onvif_VideoSourceConfiguration* cfg, QTreeWidgetItem* parent) const;
    void addAudioSourceConfiguration(const onvif_AudioSourceConfiguration* cfg, QTreeWidgetItem* parent) const;
    void addVideoSource(const onvif_VideoSource* source, QTreeWidgetItem* parent) const;
    void addImagingSettings(const onvif_ImagingSettings* imaging, QTreeWidgetItem* parent) const;
    void addExposure(const onvif_Exposure* exposure, QTreeWidgetItem* parent) const;
    void addFocus(const onvif_FocusConfiguration* focus, QTreeWidgetItem* parent) const;
    void addAudioSource(const onvif_AudioSource* source, QTreeWidgetItem* parent) const;
    void addMulticast(const onvif_MulticastConfiguration* multicast, QTreeWidgetItem* parent) const;
    void addVideoEncoderConfiguration(const onvif_VideoEncoderConfiguration* cfg, QTreeWidgetItem* parent) const;
    void addAudioEncoderConfiguration(const onvif_AudioEncoderConfiguration* cfg, QTreeWidgetItem* parent) const;
    void addPTZConfiguration(const onvif_PTZConfiguration* cfg, QTreeWidgetItem* parent) const;
    void addPTZNode(const onvif_PTZNode* node, QTreeWidgetItem* parent) const;
    void addVideoAnalyticsConfiguration(const onvif_VideoAnalyticsConfiguration* cfg, QTreeWidgetItem* parent) const;
    void addMetadataConfiguration(const onvif_MetadataConfiguration* cfg, QTreeWidgetItem* parent) const;

protected:
    // The Media2 encoder entries; public in ChannelManager2, whose records they are.
    void addVideoEncoder2Configuration(const onvif_VideoEncoder2Configuration* cfg, QTreeWidgetItem* parent) const;
    void addAudioEncoder2Configuration(const onvif_AudioEncoder2Configuration* cfg, QTreeWidgetItem* parent) const;

private:
    void initDialog();
    void connSignalSlot();
    // Starts the opening read; touches no widget (the form is built after it).
    void startOpening();
    // Replaces the tree with one collapsed item per profile of profiles, kept until
    // each is filled.
    void showProfiles(std::shared_ptr<const channels::Profiles> profiles);
    static QTreeWidgetItem* pendingItem(const QString& name, const QString& token, bool fixed);
    // Builds the rows of a profile item still waiting for them; anything else is left.
    void fillProfile(QTreeWidgetItem* item);
    void writeEnded(const std::shared_ptr<channels::WriteResult>& result, const char* title, const char* refusedText);
    // A profile's item with all its rows, built apart from the tree (not owned by it yet).
    QTreeWidgetItem* channelItem(const ProfileTreeEntries& rows, const ONVIF_PROFILE& profile) const;
    QTreeWidgetItem* channelItem(const ProfileTreeEntries& rows, const onvif_MediaProfile& profile) const;
    QTreeWidgetItem* profileItem(const ProfileTreeEntries& rows, const QString& name, const QString& token, bool fixed) const;
    // A heading under profile, attached; its rows go under the returned item.
    static QTreeWidgetItem* heading(const ProfileTreeEntries& rows, QTreeWidgetItem* profile, const char* source);
    void fillCombo(QComboBox* box, const QList<channels::NamedToken>& items);
    // The top-level item above the current one (null without a current item).
    QTreeWidgetItem* currentProfileItem() const;
    QString currentProfileToken() const;
    // Asks before a delete (default No); a fixed profile is refused with a box.
    bool confirmDelete(const QTreeWidgetItem& profile);
    void setBusy(bool busy);
    // One entry of the shared builder, filled from record under parent.
    template <typename Record>
    void forward(void (ProfileTreeEntries::*entry)(const Record&, QTreeWidgetItem*) const, const Record* record,
        QTreeWidgetItem* parent) const;

    std::unique_ptr<Ui_ChannelManager> ui;
    // Shared with the steps: a cut read may still run after the dialog is gone.
    std::shared_ptr<const channels::Calls> calls_;
    // The profiles of the last read whose rows are not built yet, by their item, and
    // the reply they point into.
    struct PendingProfile {
        const ONVIF_PROFILE* media = nullptr;
        const onvif_MediaProfile* media2 = nullptr;
    };
    QHash<QTreeWidgetItem*, PendingProfile> pending_;
    std::shared_ptr<const channels::Profiles> shown_;
    bool editRead_ = false;
    QString editToken_;
    std::array<QString, channels::EditKindCount> held_;
};

class ChannelManager2 : public ChannelManager {
    Q_OBJECT

public:
    ChannelManager2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);

    using ChannelManager::addAudioEncoder2Configuration;
    using ChannelManager::addVideoEncoder2Configuration;
};
