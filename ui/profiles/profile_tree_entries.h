// The rows a profile tree shows under each configuration a media profile holds:
// one builder for both channel managers, which differ only in the translation
// context of the labels and in their encoder records. Source and PTZ node
// look-ups read the device lists given at construction (the stored record's,
// on the UI thread); nothing here sends a request or keeps a row. One builder is
// meant for one fill: it keeps the labels it translated.
#pragma once

#include "onvif/model/onvif_list.h"

#include <QHash>
#include <QString>

class QTreeWidgetItem;

class ProfileTreeEntries {
public:
    ProfileTreeEntries(const char* context, _VideoSourceList* videoSources,
        _AudioSourceList* audioSources, _PTZNodeList* ptzNodes);

    void addVideoSourceConfiguration(const onvif_VideoSourceConfiguration& cfg, QTreeWidgetItem* parent) const;
    void addAudioSourceConfiguration(const onvif_AudioSourceConfiguration& cfg, QTreeWidgetItem* parent) const;
    void addVideoSource(const onvif_VideoSource& source, QTreeWidgetItem* parent) const;
    void addImagingSettings(const onvif_ImagingSettings& imaging, QTreeWidgetItem* parent) const;
    void addExposure(const onvif_Exposure& exposure, QTreeWidgetItem* parent) const;
    void addFocus(const onvif_FocusConfiguration& focus, QTreeWidgetItem* parent) const;
    void addAudioSource(const onvif_AudioSource& source, QTreeWidgetItem* parent) const;
    void addMulticast(const onvif_MulticastConfiguration& multicast, QTreeWidgetItem* parent) const;

    void addVideoEncoderConfiguration(const onvif_VideoEncoderConfiguration& cfg, QTreeWidgetItem* parent) const;
    void addVideoEncoder2Configuration(const onvif_VideoEncoder2Configuration& cfg, QTreeWidgetItem* parent) const;
    void addAudioEncoderConfiguration(const onvif_AudioEncoderConfiguration& cfg, QTreeWidgetItem* parent) const;
    void addAudioEncoder2Configuration(const onvif_AudioEncoder2Configuration& cfg, QTreeWidgetItem* parent) const;
    void addPTZConfiguration(const onvif_PTZConfiguration& cfg, QTreeWidgetItem* parent) const;
    void addPTZNode(const onvif_PTZNode& node, QTreeWidgetItem* parent) const;
    void addVideoAnalyticsConfiguration(const onvif_VideoAnalyticsConfiguration& cfg, QTreeWidgetItem* parent) const;
    void addMetadataConfiguration(const onvif_MetadataConfiguration& cfg, QTreeWidgetItem* parent) const;

    // Value texts as the rows show them: C locale, six significant digits.
    static QString number(double value);
    static QString number(int value);
    static QString boolean(bool value);

    // A translated label in this builder's context.
    QString label(const char* source) const;
    // Appends a value row (label, value) under parent.
    void row(QTreeWidgetItem* parent, const char* source, const QString& value) const;
    // A group row, not yet attached: fill it, then attach it.
    QTreeWidgetItem* group(const char* source) const;

private:
    void addNameTokenUse(const QString& name, const QString& token, int useCount, QTreeWidgetItem* parent) const;

    const char* context_;
    _VideoSourceList* videoSources_;
    _AudioSourceList* audioSources_;
    _PTZNodeList* ptzNodes_;
    // The labels translated so far, by their source literal (UI thread only).
    mutable QHash<const char*, QString> labels_;
};
